#pragma once
// Compiles one entry point of an effect: from the resources package, or under "-debug" from the
// source tree's shader folder when the file is there, so that shader edits need no package rebuild.
#include <cstdint>

#include "library/core/String.h"
#include "platform/d3d11/D3DCompiler.h"

namespace QEL {

class ResourceSource;

// The package effects and their includes are read from; null (no effects) until start-up sets it.
void SetShaderResources(const ResourceSource* resources);
const ResourceSource* GetShaderResources();
// The source tree's shader folder, with a trailing separator.
String GetShaderSourceFolder();

// 0 with the code handed to the caller; a negative result otherwise (E_FAIL for an effect that is
// in neither place). Compiler messages go to the debugger output.
std::int32_t CompileShader(const String& file, const char* entryPoint, const char* profile,
                           const D3D_SHADER_MACRO* macros, ID3DBlob** code);

// What an effect of the package includes comes from the package too, by exact name.
class CShaderInclude final : public ID3DInclude {
 public:
  explicit CShaderInclude(const ResourceSource* resources) : resources(resources) {}
  virtual ~CShaderInclude() = default;
  HRESULT Open(D3D_INCLUDE_TYPE type, LPCSTR fileName, const void* parentData, const void** data,
               UINT* bytes) override;
  // The data belongs to the package: nothing to free.
  HRESULT Close(const void* data) override;

 private:
  const ResourceSource* resources;
};

// A fingerprint of every effect source the compiler would read ("d3d11shader_" entries of the package,
// or their source-tree copies under "-debug") and of the renderer layer's code format: compiled code
// from other sources is not to be reused.
std::uint64_t ComputeShaderSourceStamp();

}  // namespace QEL
