/*
 * Turns effect source into shader code and computes the stamp that tells whether cached code still
 * fits its sources. CompileShader and ComputeShaderSourceStamp choose between package and source
 * folder in the same way, file by file, so a change in one has to be made in the other. Both
 * depend on SetShaderResources having been called: without a package the stamp covers the layer
 * version alone.
 */
#include "library/d3d/d3d11/ShaderCompiler.h"

#include <string>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/d3d/d3d11/D3DLog.h"
#include "library/image/ResourceSource.h"
#include "platform/d3d11/ShaderBytecode.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

// Not owned. The package has to stay alive while compiles run, because source and include bytes
// are used in place.
const ResourceSource* shaderResources = nullptr;

constexpr const char16_t* kEffectPrefix = u"d3d11shader_";

// Debug builds compile with symbols and without optimisation, as a shader debugger wants them.
constexpr UINT kDebugFlags = D3DCOMPILE_DEBUG | D3DCOMPILE_SKIP_OPTIMIZATION | D3DCOMPILE_ENABLE_STRICTNESS;
constexpr UINT kReleaseFlags = D3DCOMPILE_ENABLE_STRICTNESS;

// Takes over the message blob and releases it. Messages of a successful compile are dropped, and a
// positive success code becomes 0, so callers need only test for a negative result.
std::int32_t Finish(HRESULT result, ID3DBlob* errors) {
  if (errors) {
    if (result < 0) {
      std::string text(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
      OutputDebugStringA(text.c_str());
    }
    errors->Release();
  }
  return result < 0 ? result : 0;
}

bool IsEffectName(const String& name) {
  const String prefix(kEffectPrefix);
  return name.GetLength() >= prefix.GetLength() && name.Mid(0, prefix.GetLength()) == prefix;
}

// The 64-bit FNV-1a step, xor before multiply, which makes the order of the bytes count. A size of
// zero or less leaves the hash unchanged.
void Mix(std::uint64_t& hash, const std::uint8_t* bytes, std::int64_t size) {
  for (std::int64_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
}

}  // namespace

void SetShaderResources(const ResourceSource* resources) { shaderResources = resources; }

const ResourceSource* GetShaderResources() { return shaderResources; }

String GetShaderSourceFolder() { return String::FromUtf8(VANTOR_SHADER_SOURCE_FOLDER); }

std::int32_t CompileShader(const String& file, const char* entryPoint, const char* profile,
                           const D3D_SHADER_MACRO* macros, ID3DBlob** code) {
  *code = nullptr;
  const bool debug = D3DLog::IsDebugMode();
  const UINT flags = debug ? kDebugFlags : kReleaseFlags;
  ID3DBlob* errors = nullptr;
  if (debug) {
    const String path = GetShaderSourceFolder() + file;
    if (FileExists(path)) {
      HRESULT result = D3DCompileFromFile(reinterpret_cast<LPCWSTR>(path.GetText()), macros,
                                          D3D_COMPILE_STANDARD_FILE_INCLUDE, entryPoint, profile, flags, 0, code,
                                          &errors);
      // Returned even on failure: a broken file in the source folder is reported and not hidden by
      // compiling the package's copy.
      return Finish(result, errors);
    }
  }
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  if (!shaderResources || !shaderResources->FindEntry(file, &bytes, &size)) return E_FAIL;
  // Lives on the stack, which is enough because D3DCompile uses it only during the call.
  CShaderInclude include(shaderResources);
  const std::string sourceName = file.ToUtf8();
  HRESULT result = D3DCompile(bytes, static_cast<std::size_t>(size > 0 ? size : 0), sourceName.c_str(), macros,
                              &include, entryPoint, profile, flags, 0, code, &errors);
  return Finish(result, errors);
}

// The include type and the parent are ignored, so quoted and angle-bracket includes find the same
// entry. An empty entry succeeds with null data and a length of 0.
HRESULT CShaderInclude::Open(D3D_INCLUDE_TYPE, LPCSTR fileName, const void*, const void** data, UINT* bytes) {
  if (!resources || !fileName) return E_FAIL;
  const std::uint8_t* entry = nullptr;
  std::int64_t size = 0;
  if (!resources->FindEntry(String::FromUtf8(fileName), &entry, &size)) return E_FAIL;
  *data = size > 0 ? entry : nullptr;
  *bytes = size > 0 ? static_cast<UINT>(size) : 0;
  return S_OK;
}

HRESULT CShaderInclude::Close(const void*) { return S_OK; }

std::uint64_t ComputeShaderSourceStamp() {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  const std::uint32_t layerVersion = D3D11Layer::ShaderBytecode::Version;
  Mix(hash, reinterpret_cast<const std::uint8_t*>(&layerVersion), sizeof(layerVersion));
  if (!shaderResources) return hash;
  const bool debug = D3DLog::IsDebugMode();
  String name;
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  for (std::int32_t i = 0; shaderResources->GetEntry(i, &name, &bytes, &size); ++i) {
    if (!IsEffectName(name)) continue;
    // The length is doubled because a character takes two bytes: a name of 20 characters adds 40
    // bytes. With the name mixed in, renaming an effect changes the stamp even if its text does
    // not.
    Mix(hash, reinterpret_cast<const std::uint8_t*>(name.GetText()), 2 * static_cast<std::int64_t>(name.GetLength()));
    MemoryStream* source = nullptr;
    if (debug) source = ReadWholeFile(GetShaderSourceFolder() + name);
    if (source) {
      Mix(hash, source->GetData(), source->GetSize());
      source->Destroy();
    } else {
      // Also reached in debug mode when the folder has no readable copy of this effect.
      Mix(hash, bytes, size);
    }
  }
  return hash;
}

}  // namespace QEL
