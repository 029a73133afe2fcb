#pragma once
// What a DXGI format is in OpenGL: storage, how its bytes are uploaded and read back, and its block size.
#include "platform/win32/DxgiFormat.h"
#include "platform/win32/Types.h"

namespace D3D11Layer {

struct GlFormat {
  DXGI_FORMAT format;
  UINT internalFormat;  // GL sized internal format
  UINT dataFormat;      // GL pixel-transfer format (GL_RGBA, GL_BGRA, ...); 0 for block-compressed
  UINT dataType;        // GL pixel-transfer type
  UINT blockBytes;      // bytes per pixel, or per 4x4 block when compressed
  bool compressed;
  bool depth;
  bool alphaOne;  // X8 formats: alpha reads as 1
  bool alphaOnly;  // A8: the value is alpha, colour reads 0

  UINT RowPitch(UINT width) const;
  UINT Rows(UINT height) const;
};

// Null for a format this layer does not store. `depthUse` picks the depth storage of a typeless format.
const GlFormat* FindGlFormat(DXGI_FORMAT format, bool depthUse = false);

// The vertex-attribute shape of a DXGI format: component count, GL type, normalised, integer.
struct GlVertexFormat {
  int components;
  UINT type;
  bool normalised;
  bool integer;
};
bool FindGlVertexFormat(DXGI_FORMAT format, GlVertexFormat* out);

}  // namespace D3D11Layer
