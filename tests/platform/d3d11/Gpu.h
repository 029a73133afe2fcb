#pragma once
// One headless device for the whole test program (making a context costs a third of a second),
// and the few steps every rendering test repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/D3DCompiler.h"
#include "support/ComRef.h"

struct Gpu {
  static Gpu& Get();
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
};

inline ID3D11Device* Device() { return Gpu::Get().device; }
inline ID3D11DeviceContext* Context() { return Gpu::Get().context; }

// The context's state as a new device has it, for a test that sets its own.
void ResetState();

// A dynamic constant buffer holding the bytes, rounded up to whole registers; the caller's.
Ref<ID3D11Buffer>* MakeConstants(const void* data, UINT size);

// Compiles or fails the test; the blob is the caller's.
ID3DBlob* Compile(const std::string& source, const char* entry, const char* profile,
                  const D3D_SHADER_MACRO* defines = nullptr);

// The stages of one source from their usual entry points VS, GS (when asked for) and PS, compiled
// and created; `made` says all of them were.
struct Stages {
  Stages(const std::string& source, bool geometry);
  Ref<ID3DBlob> vsCode, gsCode, psCode;
  Ref<ID3D11VertexShader> vs;
  Ref<ID3D11GeometryShader> gs;
  Ref<ID3D11PixelShader> ps;
  bool made = false;
};

// Views of the elements [first, first + count) of a buffer; DXGI_FORMAT_UNKNOWN for a structured one.
HRESULT CreateBufferView(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT first, UINT count,
                         ID3D11UnorderedAccessView** view);
HRESULT CreateBufferView(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT first, UINT count,
                         ID3D11ShaderResourceView** view);

struct Target {
  Target(UINT width, UINT height, DXGI_FORMAT format, UINT samples = 1);
  std::vector<BYTE> Read();  // tightly packed rows through a STAGING copy
  std::vector<float> ReadFloats();
  void Bind();  // as the only render target with a full viewport
  Ref<ID3D11Texture2D> texture;
  Ref<ID3D11RenderTargetView> view;
  UINT width, height;
  DXGI_FORMAT format;
};

// Draws a full-target triangle with the given pixel shader (entry PS) and clears nothing.
void DrawFullscreen(const std::string& pixelSource, const D3D_SHADER_MACRO* defines = nullptr);
void DrawFullscreen(ID3D11PixelShader* shader);

// The vertex shader every fullscreen draw uses, for tests that build their own pixel shaders.
extern const char* FullscreenVertexSource;
