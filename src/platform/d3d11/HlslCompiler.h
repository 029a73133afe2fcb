#pragma once
// HLSL to the layer's bytecode: glslang (HLSL front end, legalisation) to SPIR-V, SPIRV-Cross to GLSL 450.
#include <string>

#include "platform/d3d11/D3DCompiler.h"
#include "platform/d3d11/ShaderBytecode.h"

namespace D3D11Layer {

namespace HlslCompiler {

// GL bindings are split per stage so that separately compiled stages never collide in a pipeline.
constexpr UINT ConstantBindingsPerStage = 14;
constexpr UINT TextureUnitsPerStage = 32;
constexpr UINT StorageBindingsPerStage = 16;
constexpr UINT ImageUnitsPerStage = 8;

struct Request {
  std::string source;
  std::string sourceName;
  std::string entryPoint;
  ShaderStage stage = ShaderStage::Vertex;
  const D3D_SHADER_MACRO* defines = nullptr;
  ID3DInclude* include = nullptr;
  std::string includeFolder;  // for D3D_COMPILE_STANDARD_FILE_INCLUDE
};

// False with the messages in `errors`; true with the bytecode (and any warnings in `errors`).
bool Compile(const Request& request, ShaderBytecode* out, std::string* errors);

// "vs_5_0" and friends; false for a profile this layer does not compile.
bool StageOfProfile(const char* profile, ShaderStage* stage);

// The varying location every stage gives a semantic ("TEXCOORD1"), so that stages compiled apart link by semantic.
UINT VaryingLocation(const std::string& semantic);

}  // namespace HlslCompiler

}  // namespace D3D11Layer
