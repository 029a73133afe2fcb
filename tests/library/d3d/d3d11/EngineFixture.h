#pragma once
// Engines for the renderer tests: a package with one small effect under every file name the
// engine compiles (a transform, a pass-through geometry stage, a white pixel; and the three
// harmonics kernels), installed for the test and removed with the compiled code after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ShaderFixtures.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3DLog.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "platform/d3d11/D3D11.h"
#include "support/ComRef.h"

namespace QEL::test {

// Copies the texture into a new staging texture of its description that the CPU can map; the
// copy stays null when it cannot be made.
inline void CopyToStaging(D3D11Engine& engine, ID3D11Texture2D* texture, Ref<ID3D11Texture2D>& staging) {
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.MiscFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  EXPECT_GE(engine.GetDevice()->CreateTexture2D(&desc, nullptr, &staging), 0);
  if (staging) engine.GetContext()->CopyResource(staging, texture);
}

inline const char* kUniversalEffect =
    "cbuffer Globals : register(b0) { float4x4 World; float4x4 View; float4x4 Projection; float4x4 Combined; };\n"
    "struct VSOut { float4 position : SV_Position; };\n"
    "VSOut VS(float3 p : POSITION) { VSOut o; o.position = mul(Combined, float4(p, 1)); return o; }\n"
    "[maxvertexcount(3)] void GS(triangle VSOut input[3], inout TriangleStream<VSOut> stream) {\n"
    "  for (int i = 0; i < 3; ++i) stream.Append(input[i]);\n"
    "}\n"
    "float4 PS(VSOut i) : SV_Target { return float4(1, 1, 1, 1); }\n";

inline const char* kHarmonicsKernels =
    "RWStructuredBuffer<float4> Output : register(u0);\n"
    "[numthreads(1, 1, 1)] void IntegrateCS(uint3 id : SV_DispatchThreadID) { Output[id.x] = float4(1, 0, 0, 0); }\n"
    "[numthreads(1, 1, 1)] void ReduceCS(uint3 id : SV_DispatchThreadID) { Output[id.x] = float4(2, 0, 0, 0); }\n"
    "[numthreads(1, 1, 1)] void FinalizeCS(uint3 id : SV_DispatchThreadID) { Output[id.x] = float4(3, 0, 0, 0); }\n";

inline const char* kEngineEffectNames[] = {
    "d3d11shader_base_gizmo.fx",          "d3d11shader_base_line.fx",
    "d3d11shader_base_line_2d.fx",        "d3d11shader_base_point.fx",
    "d3d11shader_base_poly.fx",           "d3d11shader_material_default.fx",
    "d3d11shader_shadow_map.fx",          "d3d11shader_shadow_map_cube.fx",
    "d3d11shader_curve.fx",               "d3d11shader_curve_edit_edge.fx",
    "d3d11shader_curve_edit_vertex.fx",   "d3d11shader_surface_base_edge.fx",
    "d3d11shader_surface_base_vertex.fx", "d3d11shader_surface_edit_edge.fx",
    "d3d11shader_surface_edit_poly.fx",   "d3d11shader_surface_edit_vertex.fx",
    "d3d11shader_surface_environment.fx",
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateD3DResourceRegistry();
    ClearShaderCache();
    for (const char* name : kEngineEffectNames) effects.Put(name, kUniversalEffect);
    effects.Put("d3d11shader_cs_harmonics.hlsl", kHarmonicsKernels);
    SetShaderResources(&effects);
  }
  void TearDown() override {
    SetShaderResources(nullptr);
    ClearShaderCache();
    D3DLog::SetDebugMode(false);
    if (!folder.empty()) {
      std::filesystem::current_path(previousFolder);
      std::filesystem::remove_all(folder);
    }
  }

  // The log lands in the working folder: a fresh one for the test.
  void UseLogFolder() {
    D3DLog::SetDebugMode(true);
    previousFolder = std::filesystem::current_path();
    char pattern[] = "/tmp/d3denginelogXXXXXX";
    folder = mkdtemp(pattern);
    std::filesystem::current_path(folder);
  }
  // The log's UTF-16 units narrowed to text.
  std::string ReadLog() const {
    std::ifstream in(folder + "/D3D.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i];
    return text;
  }

  EffectPackage effects;
  std::string folder;
  std::filesystem::path previousFolder;
};

}  // namespace QEL::test
