#pragma once
// Effects for the shader tests: a small package of named sources standing in for the program's.
#include <cstdint>
#include <map>
#include <string>

#include "library/core/String.h"
#include "library/image/ResourceSource.h"

namespace QEL::test {

class EffectPackage final : public ResourceSource {
 public:
  void Put(const std::string& name, const std::string& text) { files[name] = text; }
  bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const override {
    auto found = files.find(name.ToUtf8());
    if (found == files.end()) return false;
    *bytes = reinterpret_cast<const std::uint8_t*>(found->second.data());
    *size = static_cast<std::int64_t>(found->second.size());
    return true;
  }
  bool GetEntry(std::int32_t index, String* name, const std::uint8_t** bytes, std::int64_t* size) const override {
    if (index < 0 || index >= static_cast<std::int32_t>(files.size())) return false;
    auto it = files.begin();
    std::advance(it, index);
    *name = String::FromUtf8(it->first.c_str());
    *bytes = reinterpret_cast<const std::uint8_t*>(it->second.data());
    *size = static_cast<std::int64_t>(it->second.size());
    return true;
  }

 private:
  std::map<std::string, std::string> files;
};

// A vertex and a pixel entry point that include a shared file of the package.
inline const char* kTinyEffect =
    "#include \"d3d11shader_common.fxh\"\n"
    "#ifndef RED\n#define RED 0\n#endif\n"
    "float4 VS(float3 p : POSITION) : SV_Position { return float4(p * SCALE, 1); }\n"
    "float4 PS() : SV_Target { return float4(RED ? 1 : 0, 0, 0, 1); }\n";
inline const char* kTinyInclude = "#define SCALE 2.0\n";

}  // namespace QEL::test
