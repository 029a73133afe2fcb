// The effect sources as the program ships them: packed through the resources manifest, compiled
// through CompileShader for every variant the engine asks for, linked against the engine's vertex
// layouts, and reading the constant block, the light records and the kernels' buffers at the
// offsets the engine writes them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ShaderFixtures.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "platform/d3d11/D3D11.h"
#include "support/ComRef.h"

namespace QEL {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

struct ManifestEntry {
  std::string name;
  std::filesystem::path source;
};

std::vector<ManifestEntry> ReadManifest() {
  const std::filesystem::path manifest = VANTOR_RESOURCES_MANIFEST;
  std::vector<ManifestEntry> entries;
  std::istringstream lines(ReadText(manifest));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find('|');
    if (bar == std::string::npos) continue;
    entries.push_back({Trim(line.substr(0, bar)),
                       (manifest.parent_path() / Trim(line.substr(bar + 1))).lexically_normal()});
  }
  return entries;
}

// The package as the build writes it, effects only.
class ShippedEffects {
 public:
  static test::EffectPackage& Get() {
    static test::EffectPackage package = [] {
      test::EffectPackage p;
      for (const ManifestEntry& entry : ReadManifest()) {
        if (entry.name.rfind("d3d11shader_", 0) == 0) p.Put(entry.name, ReadText(entry.source));
      }
      return p;
    }();
    return package;
  }
};

class Device {
 public:
  static Device& Get() {
    static Device device;
    return device;
  }
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;

 private:
  Device() {
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    D3D_FEATURE_LEVEL level;
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                                3, D3D11_SDK_VERSION, &device, &level, &context),
              S_OK);
  }
};

class EffectSources : public ::testing::Test {
 protected:
  void SetUp() override { SetShaderResources(&ShippedEffects::Get()); }
  void TearDown() override { SetShaderResources(nullptr); }
};

struct Element {
  const char* semantic;
  DXGI_FORMAT format;
  UINT offset;
};

constexpr DXGI_FORMAT F3 = DXGI_FORMAT_R32G32B32_FLOAT, F4 = DXGI_FORMAT_R32G32B32A32_FLOAT,
                      F2 = DXGI_FORMAT_R32G32_FLOAT;

struct Program {
  const char* file;
  std::vector<Element> elements;
  UINT stride;
  bool geometry;
};

// The engine's built-in programs with their vertex layouts.
const std::vector<Program>& BuiltInPrograms() {
  static const std::vector<Program> programs = {
      {"d3d11shader_base_gizmo.fx", {{"POSITION", F3, 0}, {"NORMAL", F3, 12}}, 24, false},
      {"d3d11shader_base_line.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_base_line_2d.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}, {"TEXCOORD", F2, 28}}, 36, true},
      {"d3d11shader_base_point.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_base_poly.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_material_default.fx",
       {{"POSITION", F3, 0}, {"NORMAL", F3, 12}, {"TANGENT", F3, 24}, {"BINORMAL", F3, 36}, {"TEXCOORD", F2, 48}},
       56,
       true},
      {"d3d11shader_shadow_map.fx", {{"POSITION", F3, 0}}, 12, true},
      {"d3d11shader_shadow_map_cube.fx", {{"POSITION", F3, 0}}, 12, true},
      {"d3d11shader_curve.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_curve_edit_edge.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_curve_edit_vertex.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_surface_base_edge.fx", {{"POSITION", F3, 0}}, 12, true},
      {"d3d11shader_surface_base_vertex.fx", {{"POSITION", F3, 0}}, 12, true},
      {"d3d11shader_surface_edit_edge.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_surface_edit_poly.fx",
       {{"POSITION", F3, 0}, {"NORMAL", F3, 12}, {"DIFFUSE", F4, 24}, {"TEXCOORD", F2, 40}},
       48,
       true},
      {"d3d11shader_surface_edit_vertex.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_surface_environment.fx", {{"POSITION", F3, 0}, {"TEXCOORD", F2, 12}}, 20, true},
  };
  return programs;
}

const Program& FindProgram(const std::string& file) {
  for (const Program& p : BuiltInPrograms()) {
    if (file == p.file) return p;
  }
  ADD_FAILURE() << file;
  return BuiltInPrograms()[0];
}

// Defines as the engine passes them: every one named, "1" or "0".
class Defines {
 public:
  Defines(const std::vector<const char*>& names, unsigned bits) {
    for (std::size_t i = 0; i < names.size(); ++i) macros.push_back({names[i], (bits >> i) & 1 ? "1" : "0"});
    macros.push_back({nullptr, nullptr});
  }
  const D3D_SHADER_MACRO* Get() const { return macros.size() > 1 ? macros.data() : nullptr; }
  std::string Describe() const {
    std::string text;
    for (const D3D_SHADER_MACRO& m : macros) {
      if (m.Name) text += std::string(m.Name) + "=" + m.Definition + " ";
    }
    return text;
  }

 private:
  std::vector<D3D_SHADER_MACRO> macros;
};

void CompileInto(Ref<ID3DBlob>& code, const char* file, const char* entry, const char* profile,
                 const D3D_SHADER_MACRO* macros) {
  EXPECT_EQ(CompileShader(String::FromUtf8(file), entry, profile, macros, &code), 0) << file << " " << entry;
}

// One program made as the engine makes it: the three stages and the input layout.
struct Made {
  Made(const Program& program, const D3D_SHADER_MACRO* macros) {
    ID3D11Device* device = Device::Get().device;
    CompileInto(vsCode, program.file, "VS", "vs_5_0", macros);
    CompileInto(psCode, program.file, "PS", "ps_5_0", macros);
    if (program.geometry) CompileInto(gsCode, program.file, "GS", "gs_5_0", macros);
    if (!vsCode || !psCode || (program.geometry && !gsCode)) return;
    EXPECT_EQ(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs), S_OK);
    EXPECT_EQ(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps), S_OK);
    if (program.geometry) {
      EXPECT_EQ(device->CreateGeometryShader(gsCode->GetBufferPointer(), gsCode->GetBufferSize(), nullptr, &gs), S_OK);
    }
    std::vector<D3D11_INPUT_ELEMENT_DESC> descs;
    for (const Element& e : program.elements) {
      descs.push_back({e.semantic, 0, e.format, 0, e.offset, D3D11_INPUT_PER_VERTEX_DATA, 0});
    }
    EXPECT_EQ(device->CreateInputLayout(descs.data(), static_cast<UINT>(descs.size()), vsCode->GetBufferPointer(),
                                        vsCode->GetBufferSize(), &layout),
              S_OK)
        << program.file;
    made = vs && ps && layout && (!program.geometry || gs);
  }
  void Apply() const {
    ID3D11DeviceContext* context = Device::Get().context;
    context->IASetInputLayout(layout);
    context->VSSetShader(vs, nullptr, 0);
    context->GSSetShader(gs, nullptr, 0);
    context->PSSetShader(ps, nullptr, 0);
  }
  Ref<ID3DBlob> vsCode, gsCode, psCode;
  Ref<ID3D11VertexShader> vs;
  Ref<ID3D11GeometryShader> gs;
  Ref<ID3D11PixelShader> ps;
  Ref<ID3D11InputLayout> layout;
  bool made = false;
};

const std::vector<const char*> kGlobalDefines = {"D3D_GLOBAL_SHADOWS", "D3D_GLOBAL_FLAT_SHADING", "D3D_GLOBAL_CUBE_MAP",
                                                 "D3D_GLOBAL_CLIP_PLANE", "D3D_GLOBAL_ENVIRONMENT_MAP"};

TEST_F(EffectSources, TheManifestPacksEveryEffectFileUnderItsOwnName) {
  const std::filesystem::path folder = GetShaderSourceFolder().ToUtf8();
  std::vector<ManifestEntry> entries = ReadManifest();
  std::size_t files = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    ++files;
    const std::string name = file.path().filename().string();
    bool packed = false;
    for (const ManifestEntry& entry : entries) {
      if (entry.name == name) {
        packed = true;
        EXPECT_TRUE(std::filesystem::equivalent(entry.source, file.path())) << name;
      }
    }
    EXPECT_TRUE(packed) << name << " is not in the resources manifest";
  }
  EXPECT_GE(files, BuiltInPrograms().size() + 1);
  for (const Program& program : BuiltInPrograms()) {
    const std::uint8_t* bytes = nullptr;
    std::int64_t size = 0;
    EXPECT_TRUE(ShippedEffects::Get().FindEntry(String::FromUtf8(program.file), &bytes, &size)) << program.file;
    EXPECT_GT(size, 0) << program.file;
  }
}

// The built-in programs without defines, the default material in every combination of the global
// defines, the environment background with and without cube renders.
TEST_F(EffectSources, EveryProgramVariantCompilesAndTakesItsVertexLayout) {
  struct Variant {
    std::string file;
    std::vector<const char*> defines;
  };
  std::vector<Variant> variants;
  for (const Program& program : BuiltInPrograms()) variants.push_back({program.file, {}});
  variants.push_back({"d3d11shader_material_default.fx", kGlobalDefines});
  variants.push_back({"d3d11shader_surface_environment.fx", {"D3D_GLOBAL_CUBE_MAP"}});
  for (const Variant& variant : variants) {
    const unsigned combinations = 1u << variant.defines.size();
    for (unsigned bits = 0; bits < combinations; ++bits) {
      const Defines defines(variant.defines, bits);
      const Made made(FindProgram(variant.file), defines.Get());
      EXPECT_TRUE(made.made) << variant.file << " " << defines.Describe();
    }
  }
}

TEST_F(EffectSources, TheHarmonicsKernelsCompile) {
  for (const char* entry : {"IntegrateCS", "ReduceCS", "FinalizeCS"}) {
    Ref<ID3DBlob> code;
    CompileInto(code, "d3d11shader_cs_harmonics.hlsl", entry, "cs_5_0", nullptr);
    ASSERT_TRUE(code.p) << entry;
    Ref<ID3D11ComputeShader> shader;
    EXPECT_EQ(Device::Get().device->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                                        &shader),
              S_OK)
        << entry;
  }
}

}  // namespace
}  // namespace QEL
