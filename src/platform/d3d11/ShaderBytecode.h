#pragma once
// The layer's shader bytecode: GLSL 450 for one stage plus the tables that put HLSL registers
// (b#, t#, s#, u#) and vertex-input semantics onto OpenGL bindings. Stored as it is in shader
// caches, so Parse refuses anything truncated, oversized or damaged.
#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace D3D11Layer {

enum class ShaderStage : UINT { Vertex = 0, Geometry = 1, Pixel = 2, Compute = 3 };

struct ShaderBytecode {
  static constexpr UINT Version = 1;

  // b#: the cbuffer as a uniform block of vec4 registers, bound whole.
  struct Constants {
    UINT slot;
    UINT glBinding;
    UINT registers;
  };
  // t# read through s# (or through no sampler: Load, buffers), one GL texture unit per pair.
  struct Texture {
    UINT glUnit;
    UINT textureSlot;
    INT samplerSlot;
  };
  // Structured buffers: t# read-only or u# read-write, one shader-storage binding each.
  // When the element's HLSL packing is not std430 (a float3 after a float, a 300-byte stride), the
  // shader reads std430 and the layer repacks the buffer's bytes: `copies` per element.
  struct Copy {
    UINT hlslOffset;
    UINT glOffset;
    UINT size;
  };
  struct Storage {
    BYTE registerClass;  // 't' or 'u'
    UINT slot;
    UINT glBinding;
    UINT hlslStride = 0;  // with `copies` only
    UINT glStride = 0;
    std::vector<Copy> copies;
  };
  // Typed u# (RWTexture2D, RWBuffer): one image unit each.
  struct Image {
    UINT slot;
    UINT glUnit;
  };
  // Vertex inputs: the semantic as "NAME" + index ("TEXCOORD0") and its attribute location.
  struct Input {
    std::string semantic;
    UINT location;
  };

  ShaderStage stage = ShaderStage::Vertex;
  std::string glsl;
  std::vector<Constants> constants;
  std::vector<Texture> textures;
  std::vector<Storage> storage;
  std::vector<Image> images;
  std::vector<Input> inputs;

  std::vector<BYTE> Serialize() const;
  static bool Parse(const void* data, std::size_t size, ShaderBytecode* out);
};

}  // namespace D3D11Layer
