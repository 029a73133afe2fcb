// Shader start-up: every built-in program variant made from the stored cache file against the
// same variants compiled cold. Both arms create the device shaders from the code; the cached
// arm also reads the whole cache file first, as start-up does.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/image/ResourceSource.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {
namespace {

// An effect of the size of the built-in ones: a transform, a geometry stage passing the
// triangle through with a face normal, and a pixel stage looping over sixteen lights.
const char* kEffect =
    "cbuffer Globals : register(b0) { float4x4 World; float4x4 View; float4x4 Projection; float4x4 Combined;\n"
    "  float4 Camera; float4 Color; int4 Counts; };\n"
    "struct Light { float4 Position; float4 Direction; float4 Diffuse; };\n"
    "StructuredBuffer<Light> Lights : register(t0);\n"
    "struct VSOut { float4 position : SV_Position; float3 world : WORLD; float3 normal : NORMAL; };\n"
    "VSOut VS(float3 p : POSITION, float3 n : NORMAL) { VSOut o; o.position = mul(Combined, float4(p, 1));\n"
    "  o.world = mul(World, float4(p, 1)).xyz; o.normal = normalize(mul((float3x3)World, n)); return o; }\n"
    "[maxvertexcount(3)] void GS(triangle VSOut input[3], inout TriangleStream<VSOut> stream) {\n"
    "  float3 face = normalize(cross(input[1].world - input[0].world, input[2].world - input[0].world));\n"
    "  for (int i = 0; i < 3; ++i) { VSOut o = input[i];\n"
    "#if D3D_GLOBAL_FLAT_SHADING\n o.normal = face;\n#endif\n stream.Append(o); } }\n"
    "float4 PS(VSOut i) : SV_Target { float3 sum = 0; [loop] for (int k = 0; k < Counts.x; ++k) {\n"
    "  Light l = Lights[k]; float3 d = l.Position.xyz - i.world; float dist = length(d); d /= max(dist, 1e-4);\n"
    "  float spot = saturate((dot(-d, l.Direction.xyz) - l.Direction.w) * 8);\n"
    "  float fall = saturate(1 - dist / l.Position.w);\n"
    "  sum += l.Diffuse.rgb * saturate(dot(normalize(i.normal), d)) * spot * fall;\n"
    "  float3 h = normalize(d + normalize(Camera.xyz - i.world)); sum += pow(saturate(dot(i.normal, h)), 32); }\n"
    "#if D3D_GLOBAL_SHADOWS\n sum *= 0.9;\n#endif\n"
    "  return float4(sum * Color.rgb, Color.a); }\n";

// Seventeen names that all get the same source. With two shadow settings and three stages each,
// less the gizmo's missing geometry stage, they make 17 * 2 * 3 - 2 = 100 variants.
const char* kEffectNames[] = {
    "d3d11shader_base_gizmo.fx",          "d3d11shader_base_line.fx",          "d3d11shader_base_line_2d.fx",
    "d3d11shader_base_point.fx",          "d3d11shader_base_poly.fx",          "d3d11shader_material_default.fx",
    "d3d11shader_shadow_map.fx",          "d3d11shader_shadow_map_cube.fx",    "d3d11shader_curve.fx",
    "d3d11shader_curve_edit_edge.fx",     "d3d11shader_curve_edit_vertex.fx",  "d3d11shader_surface_base_edge.fx",
    "d3d11shader_surface_base_vertex.fx", "d3d11shader_surface_edit_edge.fx",  "d3d11shader_surface_edit_poly.fx",
    "d3d11shader_surface_edit_vertex.fx", "d3d11shader_surface_environment.fx",
};

// Serves the effect sources from memory, so the cold arm reads no source files from disk.
class Package final : public ResourceSource {
 public:
  Package() {
    for (const char* name : kEffectNames) files[name] = kEffect;
  }
  // The returned pointer aims into the stored string, so the caller must not free it and it lasts
  // as long as this package. The map is filled only in the constructor, which keeps those pointers
  // stable. The size leaves out the terminating null, and an unknown name leaves both outputs
  // untouched.
  bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const override {
    auto found = files.find(name.ToUtf8());
    if (found == files.end()) return false;
    *bytes = reinterpret_cast<const std::uint8_t*>(found->second.data());
    *size = static_cast<std::int64_t>(found->second.size());
    return true;
  }
  // Lookup by index finds nothing here; entries are reached by name.
  bool GetEntry(std::int32_t, String*, const std::uint8_t**, std::int64_t*) const override { return false; }

 private:
  std::map<std::string, std::string> files;
};

// One request to GetShader. The entry and profile pointers refer to string literals, so they need
// no owner.
struct Variant {
  String file;
  const char* entry;
  const char* profile;
  bool shadows;
};

// Holds the device, the sources and the list of variants that both benchmarks share. The package
// is attached before anything is compiled, because GetShader is given only a file name and no
// source text.
struct StartUp {
  StartUp() {
    D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device, nullptr,
                      &context);
    SetShaderResources(&package);
    for (const char* name : kEffectNames) {
      const String file = String::FromUtf8(name);
      // The gizmo effect is requested without a geometry stage, so it adds 4 variants where the
      // others add 6.
      const bool gizmo = std::string(name) == "d3d11shader_base_gizmo.fx";
      for (bool shadows : {false, true}) {
        variants.push_back({file, "VS", "vs_5_0", shadows});
        if (!gizmo) variants.push_back({file, "GS", "gs_5_0", shadows});
        variants.push_back({file, "PS", "ps_5_0", shadows});
      }
    }
  }
  // The members are destroyed after this body, so the package is detached here while it still
  // exists. The context and device are tested because a failed creation leaves them null.
  ~StartUp() {
    SetShaderResources(nullptr);
    ClearShaderCache();
    if (context) context->Release();
    if (device) device->Release();
  }

  // Every variant from the cache (compiled when missing), made into a device shader.
  void MakeAll() {
    for (const Variant& v : variants) {
      ShaderDefinition defines;
      // The effect tests this define in its pixel stage only. The vertex and geometry stages are
      // still requested once for each setting, as separate variants.
      defines.SetDefine(u"D3D_GLOBAL_SHADOWS", v.shadows);
      // Set to false throughout, so the geometry stage passes the vertex normals on and the list
      // does not double again.
      defines.SetDefine(u"D3D_GLOBAL_FLAT_SHADING", false);
      ShaderCacheEntry* entry = GetShader(v.file, v.entry, v.profile, &defines, false);
      // A variant without an entry is skipped, so no device shader is made for it in that pass.
      if (!entry) continue;
      // Held as a std::string so that the comparisons below compare the text and not the addresses
      // of the literals.
      const std::string entryPoint = v.entry;
      if (entryPoint == "VS") {
        ID3D11VertexShader* shader = nullptr;
        device->CreateVertexShader(entry->code, static_cast<std::size_t>(entry->codeSize), nullptr, &shader);
        // Released at once: only the creation matters, and shaders kept from each pass would pile
        // up on the device.
        if (shader) shader->Release();
      } else if (entryPoint == "GS") {
        ID3D11GeometryShader* shader = nullptr;
        device->CreateGeometryShader(entry->code, static_cast<std::size_t>(entry->codeSize), nullptr, &shader);
        if (shader) shader->Release();
      } else {
        ID3D11PixelShader* shader = nullptr;
        device->CreatePixelShader(entry->code, static_cast<std::size_t>(entry->codeSize), nullptr, &shader);
        if (shader) shader->Release();
      }
    }
  }

  Package package;
  std::vector<Variant> variants;
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
};

// Built on the first call, which both benchmarks make before their timed loops, so creating the
// device is not measured. The same instance then serves both and lasts until the program ends.
StartUp& Fixture() {
  static StartUp startUp;
  return startUp;
}

void ColdCompile(benchmark::State& state) {
  StartUp& s = Fixture();
  for (auto _ : state) {
    // Emptied inside the loop, as otherwise every pass after the first would find its shaders in
    // the cache.
    ClearShaderCache();
    s.MakeAll();
  }
  // Read after the last MakeAll, with no clearing in between, so it counts the entries of one full
  // pass.
  state.counters["variants"] = static_cast<double>(GetShaderCacheCount());
}
BENCHMARK(ColdCompile)->Unit(benchmark::kMillisecond)->Iterations(3);

void FromCacheFile(benchmark::State& state) {
  StartUp& s = Fixture();
  // Starts from an empty cache, so that the stream written below holds this list of variants and
  // nothing left by another benchmark. The stream is in memory, so the timed part has no disk
  // access.
  ClearShaderCache();
  s.MakeAll();
  MemoryStream file;
  WriteShaderCache(file);
  for (auto _ : state) {
    // Drops what the previous pass loaded, so that the entries have to come from the stream again.
    ClearShaderCache();
    // The stream is reused by every pass, so each read has to start from its first byte.
    file.SetPosition(0);
    ReadShaderCache(file);
    // A variant the stream did not supply would be compiled here. That would show as a longer time
    // and not in the variants counter.
    s.MakeAll();
  }
  state.counters["variants"] = static_cast<double>(GetShaderCacheCount());
  state.counters["fileBytes"] = static_cast<double>(file.GetSize());
}
BENCHMARK(FromCacheFile)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace QEL

BENCHMARK_MAIN();
