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
#include "ShippedEffects.h"
#include "../../nodes/NodeTestFixture.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/DefaultMaterialConstants.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/data/CustomDataView.h"
#include "library/data/Link.h"
#include "library/shading/MaterialDebug.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "platform/d3d11/D3D11.h"
#include "support/ComRef.h"

namespace QEL {
namespace {

// One hardware device and immediate context serve the whole program, made on the first call of
// Get. Since the context is shared, whatever one test leaves bound is still bound in the next,
// which is why the tests below set their own state and unbind views that could clash.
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
    // The runtime tries the levels in this order and takes the first the adapter supports. The
    // count passed below must match the length of this array.
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    D3D_FEATURE_LEVEL level;
    // A constructor cannot use the ASSERT macros, because they return from the function, so
    // failure to create the device is recorded with EXPECT_EQ.
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                                3, D3D11_SDK_VERSION, &device, &level, &context),
              S_OK);
  }
};

// Each test runs with the shipped package installed as the source of shader files, and the null in
// TearDown takes it away again so that it does not carry over into tests of other fixtures.
class EffectSources : public ::testing::Test {
 protected:
  void SetUp() override { SetShaderResources(&test::ShippedEffectPackage()); }
  void TearDown() override { SetShaderResources(nullptr); }
};

// One vertex attribute: the offset is in bytes from the start of the vertex. Made gives each
// element semantic index 0 and input slot 0, so a layout cannot hold two elements of the same
// semantic.
struct Element {
  const char* semantic;
  DXGI_FORMAT format;
  UINT offset;
};

// These formats take 12, 16 and 8 bytes, which is what the offsets in the table below add up from.
constexpr DXGI_FORMAT F3 = DXGI_FORMAT_R32G32B32_FLOAT, F4 = DXGI_FORMAT_R32G32B32A32_FLOAT,
                      F2 = DXGI_FORMAT_R32G32_FLOAT;

// The stride is the last element's offset plus its size, for example 40 + 8 = 48 for the polygon
// edit program. The geometry flag decides whether a GS entry is compiled and required.
struct Program {
  const char* file;
  std::vector<Element> elements;
  UINT stride;
  bool geometry;
};

// Four float3 attributes and one float2 make 4 * 12 + 8 = 56 bytes, or 14 floats. The quads of
// LitScene and MaterialEffects push exactly that many floats per vertex in this order.
std::vector<Element> MaterialLayout() {
  return {{"POSITION", F3, 0}, {"NORMAL", F3, 12}, {"TANGENT", F3, 24}, {"BINORMAL", F3, 36}, {"TEXCOORD", F2, 48}};
}

// The engine's built-in programs and the material effects with their vertex layouts.
const std::vector<Program>& BuiltInPrograms() {
  // Built once and kept until the program ends, so the references FindProgram hands out stay
  // valid. The gizmo is the only row without a geometry shader.
  static const std::vector<Program> programs = {
      {"d3d11shader_base_gizmo.fx", {{"POSITION", F3, 0}, {"NORMAL", F3, 12}}, 24, false},
      {"d3d11shader_base_line.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_base_line_2d.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}, {"TEXCOORD", F2, 28}}, 36, true},
      {"d3d11shader_base_point.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_base_poly.fx", {{"POSITION", F3, 0}, {"DIFFUSE", F4, 12}}, 28, true},
      {"d3d11shader_material_default.fx", MaterialLayout(), 56, true},
      {"d3d11shader_material_universal.fx", MaterialLayout(), 56, true},
      {"d3d11shader_material_debug.fx", MaterialLayout(), 56, true},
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

// The comparison is by content and must match the whole name. An unknown name fails the test but
// still returns the first row, so the caller has a valid reference to go on with.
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
  // Bit i of the number gives the value of name i: names A and B with bits 2 yield A=0 and B=1.
  // Only the pointers are stored, so the strings must outlive this object; the callers pass
  // literals. The null pair at the end is the terminator the compiler looks for.
  Defines(const std::vector<const char*>& names, unsigned bits) {
    for (std::size_t i = 0; i < names.size(); ++i) macros.push_back({names[i], (bits >> i) & 1 ? "1" : "0"});
    macros.push_back({nullptr, nullptr});
  }
  // The terminator is always present, so a size of 1 means that no names were given, and null then
  // stands for compiling without defines.
  const D3D_SHADER_MACRO* Get() const { return macros.size() > 1 ? macros.data() : nullptr; }
  // Lists the names with their values for failure messages; the terminator has a null name and
  // must be skipped before a string is made of it.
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

// Failure is recorded but does not stop the caller, so callers test the blob themselves before
// they read its bytes.
void CompileInto(Ref<ID3DBlob>& code, const char* file, const char* entry, const char* profile,
                 const D3D_SHADER_MACRO* macros) {
  EXPECT_EQ(CompileShader(String::FromUtf8(file), entry, profile, macros, &code), 0) << file << " " << entry;
}

// One program made as the engine makes it: the three stages and the input layout.
struct Made {
  // Compiles the stages, creates the shader objects and then builds the layout from the vertex
  // shader's bytecode. A failed step is reported where it happens and leaves the made flag false,
  // which Frame::Draw asserts on before it uses the program.
  Made(const Program& program, const D3D_SHADER_MACRO* macros) {
    ID3D11Device* device = Device::Get().device;
    CompileInto(vsCode, program.file, "VS", "vs_5_0", macros);
    CompileInto(psCode, program.file, "PS", "ps_5_0", macros);
    if (program.geometry) CompileInto(gsCode, program.file, "GS", "gs_5_0", macros);
    // All needed stages are compiled before this check, so one run reports the errors of each.
    // Past this point the bytecode pointers are read without further tests.
    if (!vsCode || !psCode || (program.geometry && !gsCode)) return;
    EXPECT_EQ(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs), S_OK);
    EXPECT_EQ(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps), S_OK);
    if (program.geometry) {
      EXPECT_EQ(device->CreateGeometryShader(gsCode->GetBufferPointer(), gsCode->GetBufferSize(), nullptr, &gs), S_OK);
    }
    std::vector<D3D11_INPUT_ELEMENT_DESC> descs;
    for (const Element& e : program.elements) {
      // Everything comes from slot 0 as per-vertex data, matching the single vertex buffer that
      // Frame::Draw binds.
      descs.push_back({e.semantic, 0, e.format, 0, e.offset, D3D11_INPUT_PER_VERTEX_DATA, 0});
    }
    // The runtime checks the elements against the input signature in the vertex shader's bytecode
    // and refuses the layout if the shader reads a semantic that the table does not supply. This
    // is the step that catches a mismatch between an effect and the engine's vertex.
    EXPECT_EQ(device->CreateInputLayout(descs.data(), static_cast<UINT>(descs.size()), vsCode->GetBufferPointer(),
                                        vsCode->GetBufferSize(), &layout),
              S_OK)
        << program.file;
    // The geometry shader counts only when the program is meant to have one, so the gizmo can
    // succeed with a null one.
    made = vs && ps && layout && (!program.geometry || gs);
  }
  // The geometry shader is set even when it is null: that switches the stage off, where leaving
  // out the call would keep the one from an earlier program.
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

// The position in this list is the bit number in the variant masks: shadows are bit 0 and the
// environment map bit 4. TheUniversalEffectCompilesForEveryLayer builds masks on this order, so a
// reordered or longer list changes what its literal bits mean.
const std::vector<const char*> kGlobalDefines = {"D3D_GLOBAL_SHADOWS", "D3D_GLOBAL_FLAT_SHADING", "D3D_GLOBAL_CUBE_MAP",
                                                 "D3D_GLOBAL_CLIP_PLANE", "D3D_GLOBAL_ENVIRONMENT_MAP"};

// Checks both directions: each entry in the source folder must be packed under its file name and
// lead back to that same file, and each program of the table must be found in the package with
// content.
TEST_F(EffectSources, TheManifestPacksEveryEffectFileUnderItsOwnName) {
  const std::filesystem::path folder = GetShaderSourceFolder().ToUtf8();
  std::vector<test::ManifestEntry> entries = test::ReadManifest();
  std::size_t files = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    ++files;
    const std::string name = file.path().filename().string();
    bool packed = false;
    for (const test::ManifestEntry& entry : entries) {
      if (entry.name == name) {
        packed = true;
        // Compares the identity of the files rather than the path text, so a relative and an
        // absolute path to the same file agree.
        EXPECT_TRUE(std::filesystem::equivalent(entry.source, file.path())) << name;
      }
    }
    EXPECT_TRUE(packed) << name << " is not in the resources manifest";
  }
  // The extra one accounts for a source that is not in the program table, such as the harmonics
  // kernels. It also keeps the loop above from passing on an empty folder.
  EXPECT_GE(files, BuiltInPrograms().size() + 1);
  for (const Program& program : BuiltInPrograms()) {
    const std::uint8_t* bytes = nullptr;
    std::int64_t size = 0;
    EXPECT_TRUE(test::ShippedEffectPackage().FindEntry(String::FromUtf8(program.file), &bytes, &size)) << program.file;
    EXPECT_GT(size, 0) << program.file;
  }
}

// The built-in programs without defines, the default material in every combination of the global
// defines, the environment background with and without cube renders.
TEST_F(EffectSources, EveryProgramVariantCompilesAndTakesItsVertexLayout) {
  // A file with the names whose on and off combinations are all to be built; an empty list means a
  // single build without defines.
  struct Variant {
    std::string file;
    std::vector<const char*> defines;
  };
  std::vector<Variant> variants;
  for (const Program& program : BuiltInPrograms()) variants.push_back({program.file, {}});
  variants.push_back({"d3d11shader_material_default.fx", kGlobalDefines});
  variants.push_back({"d3d11shader_surface_environment.fx", {"D3D_GLOBAL_CUBE_MAP"}});
  for (const Variant& variant : variants) {
    // With n names there are 2 to the power n masks: 1 for a plain program, 2 for the environment
    // background and 32 for the default material. With the 19 programs of the table that makes 19
    // + 32 + 2 = 53 builds.
    const unsigned combinations = 1u << variant.defines.size();
    for (unsigned bits = 0; bits < combinations; ++bits) {
      const Defines defines(variant.defines, bits);
      const Made made(FindProgram(variant.file), defines.Get());
      EXPECT_TRUE(made.made) << variant.file << " " << defines.Describe();
    }
  }
}

// Only compiles the three entry points and creates their shaders;
// TheHarmonicsKernelsProjectACubeOntoIrradianceMatrices runs them and checks the numbers.
TEST_F(EffectSources, TheHarmonicsKernelsCompile) {
  for (const char* entry : {"IntegrateCS", "ReduceCS", "FinalizeCS"}) {
    Ref<ID3DBlob> code;
    CompileInto(code, "d3d11shader_cs_harmonics.hlsl", entry, "cs_5_0", nullptr);
    // Must stop the test here, since the next statement reads the bytecode through the blob.
    ASSERT_TRUE(code.p) << entry;
    Ref<ID3D11ComputeShader> shader;
    EXPECT_EQ(Device::Get().device->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                                        &shader),
              S_OK)
        << entry;
  }
}


// The engine's constant block as bytes, written at the offsets the engine uses.
class GlobalBlock {
 public:
  // Sets neutral values so that a test writes only what it is about: identity matrices, the
  // target's size with its reciprocals, and a point size and line width of one pixel. Bytes not
  // written here stay zero, including the light count at 1528.
  GlobalBlock() {
    for (int m : {0, 64, 128, 192, 256, 320}) SetIdentity(m);
    SetFloats(1504, {kSize, kSize, 1.0f / kSize, 1.0f / kSize});
    SetFloat(1520, 1);
    SetFloat(1524, 1);
  }
  void SetIdentity(int offset) {
    // The indices divisible by 5 are 0, 5, 10 and 15, which is the diagonal of a 4 x 4 matrix.
    for (int i = 0; i < 16; ++i) SetFloat(offset + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
  // Rows in order, as the engine stores its matrices.
  void SetMatrix(int offset, const std::array<float, 16>& rows) {
    // A translation therefore sits in the last column, at floats 3, 7 and 11. The line test uses
    // this with -0.5 at float 7 to move the line down.
    for (int i = 0; i < 16; ++i) SetFloat(offset + 4 * i, rows[i]);
  }
  // Offsets are in bytes and are not checked against the block, so offset + 4 must not pass 1584.
  // Copying bytes avoids any demand on alignment or type.
  void SetFloat(int offset, float value) { std::memcpy(bytes.data() + offset, &value, 4); }
  void SetInt(int offset, std::int32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
  void SetFloats(int offset, const std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) SetFloat(offset + 4 * static_cast<int>(i), values[i]);
  }
  // The side of the square target in pixels. It feeds the viewport values of the block, the
  // textures of Frame and the indexing in At, so these stay in step. Many probe pixels and
  // expected values below are worked out for 64.
  static constexpr int kSize = 64;
  std::array<std::uint8_t, 1584> bytes{};
};

// A 300-byte light record as the engine writes it.
struct LightBytes {
  // A cleared record contributes nothing by itself; the tests fill in the fields they need.
  LightBytes() { bytes.fill(0); }
  void SetFloats(int offset, const std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) std::memcpy(bytes.data() + offset + 4 * i, &values[i], 4);
  }
  void SetInt(int offset, std::int32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
  // Offsets the tests write: the type at 0 (2 for a spot, 3 for a directional light), the ambient
  // colour at 8, the light colour at 20, the position at 44, the direction towards the light at
  // 56, attenuation and cone cosines from 68, and the shadow data from 156.
  std::array<std::uint8_t, 300> bytes;
};

// A stride other than zero makes a structured buffer with elements of that size; zero makes a
// plain one. Null data leaves the content undefined. The result is the same reference that was
// passed in, so the caller's Ref owns the buffer.
Ref<ID3D11Buffer>& MakeBuffer(Ref<ID3D11Buffer>& buffer, UINT bind, const void* data, UINT size, UINT stride = 0) {
  D3D11_BUFFER_DESC desc = {size, D3D11_USAGE_DEFAULT, bind, 0, stride ? D3D11_RESOURCE_MISC_BUFFER_STRUCTURED : 0u,
                            stride};
  const D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
  EXPECT_EQ(Device::Get().device->CreateBuffer(&desc, data ? &init : nullptr, &buffer), S_OK);
  return buffer;
}

Ref<ID3D11Buffer>& MakeConstants(Ref<ID3D11Buffer>& buffer, const void* data, UINT size) {
  // Direct3D 11 accepts constant buffers only in multiples of 16 bytes, so the size is rounded up:
  // 40 becomes 48, while 1584 is already 99 * 16 and stays.
  return MakeBuffer(buffer, D3D11_BIND_CONSTANT_BUFFER, data, (size + 15) / 16 * 16);
}

// A float target of 64 x 64 pixels cleared to zero, drawn into without depth and, unless
// asked to cull as the engine's default state does, without culling.
class Frame {
 public:
  // Creates the target and sets the output, raster, depth and blend state anew, so no earlier test
  // shows through. The target is bound only here: draws go to the Frame made last, and a change to
  // blending or targets has to come after this constructor.
  explicit Frame(const std::array<float, 4>& clear = {0, 0, 0, 0}, D3D11_CULL_MODE cull = D3D11_CULL_NONE) {
    ID3D11Device* device = Device::Get().device;
    ID3D11DeviceContext* context = Device::Get().context;
    const UINT size = GlobalBlock::kSize;
    // Float channels neither clamp nor round, so results above 1, such as the 1.1 in the shadow
    // test, can be compared directly.
    D3D11_TEXTURE2D_DESC d = {size, size, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_RENDER_TARGET, 0, 0};
    EXPECT_EQ(device->CreateTexture2D(&d, nullptr, &texture), S_OK);
    EXPECT_EQ(device->CreateRenderTargetView(texture, nullptr, &view), S_OK);
    context->ClearRenderTargetView(view, clear.data());
    ID3D11RenderTargetView* views[] = {view};
    context->OMSetRenderTargets(1, views, nullptr);
    const D3D11_VIEWPORT viewport = {0, 0, static_cast<float>(size), static_cast<float>(size), 0, 1};
    context->RSSetViewports(1, &viewport);
    // The first TRUE makes counter-clockwise triangles the front faces, which decides what
    // D3D11_CULL_BACK removes. The second one keeps depth clipping on, so vertices need a depth
    // between 0 and 1 to be seen.
    D3D11_RASTERIZER_DESC r = {D3D11_FILL_SOLID, cull, TRUE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
    EXPECT_EQ(device->CreateRasterizerState(&r, &raster), S_OK);
    context->RSSetState(raster);
    // Null selects Direct3D's default state, with a LESS test and depth writes. Without a depth
    // view it has no effect here, but the shadow test relies on it when it binds its map for
    // drawing.
    context->OMSetDepthStencilState(nullptr, 0);
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
  }
  // Uploads a copy of the block and binds it at b0 for all three stages, since the geometry
  // shaders that widen points and lines need it as well. Changes to the block afterwards do not
  // count until this is called again.
  void SetGlobal(const GlobalBlock& block) {
    MakeConstants(global, block.bytes.data(), static_cast<UINT>(block.bytes.size()));
    ID3D11Buffer* buffers[] = {global};
    ID3D11DeviceContext* context = Device::Get().context;
    context->VSSetConstantBuffers(0, 1, buffers);
    context->GSSetConstantBuffers(0, 1, buffers);
    context->PSSetConstantBuffers(0, 1, buffers);
  }
  // Draws the whole vertex list into the bound target. The count follows from the bytes: 6
  // vertices of 14 floats are 84 * 4 / 56 = 6, so the stride must match the layout of the program.
  // SetGlobal has to come first, or the shaders read a block left by an earlier draw.
  void Draw(const Made& program, const std::vector<float>& vertices, UINT stride, D3D11_PRIMITIVE_TOPOLOGY topology) {
    ASSERT_TRUE(program.made);
    ID3D11DeviceContext* context = Device::Get().context;
    Ref<ID3D11Buffer> buffer;
    MakeBuffer(buffer, D3D11_BIND_VERTEX_BUFFER, vertices.data(), static_cast<UINT>(vertices.size() * 4));
    ID3D11Buffer* buffers[] = {buffer};
    const UINT offset = 0;
    context->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
    context->IASetPrimitiveTopology(topology);
    program.Apply();
    context->Draw(static_cast<UINT>(vertices.size() * 4 / stride), 0);
    // Leaves the geometry stage empty so that it does not act on a later draw that sets no
    // geometry shader.
    context->GSSetShader(nullptr, nullptr, 0);
  }
  // The processor cannot map the render target itself, so the pixels go through a staging copy of
  // the same size and format. Mapping for reading waits until the graphics processor has finished
  // drawing. The result has four floats per pixel, row by row from the top.
  std::vector<float> Read() {
    ID3D11Device* device = Device::Get().device;
    ID3D11DeviceContext* context = Device::Get().context;
    const UINT size = GlobalBlock::kSize;
    D3D11_TEXTURE2D_DESC d = {size, size, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_STAGING, 0,
                              D3D11_CPU_ACCESS_READ, 0};
    Ref<ID3D11Texture2D> staging;
    EXPECT_EQ(device->CreateTexture2D(&d, nullptr, &staging), S_OK);
    context->CopyResource(staging, texture);
    D3D11_MAPPED_SUBRESOURCE mapped;
    std::vector<float> pixels(size * size * 4);
    // If mapping fails, the pixels stay zero, so a comparison with a visible colour fails rather
    // than reading undefined data.
    if (context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) != S_OK) return pixels;
    // The mapped rows may be further apart than the 64 * 16 = 1024 bytes of pixels they hold, so
    // each row is copied from its own start.
    for (UINT y = 0; y < size; ++y) {
      std::memcpy(pixels.data() + y * size * 4, static_cast<const std::uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                  size * 16);
    }
    context->Unmap(staging, 0);
    return pixels;
  }
  // Row 0 is the top of the target. The centre of pixel x lies at (x + 0.5) / 32 - 1 in clip
  // space, and y runs the other way, so column 50 is at about 0.578. Neither coordinate is
  // checked.
  static std::array<float, 4> At(const std::vector<float>& pixels, int x, int y) {
    const float* p = pixels.data() + (y * GlobalBlock::kSize + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  Ref<ID3D11Texture2D> texture;
  Ref<ID3D11RenderTargetView> view;
  Ref<ID3D11RasterizerState> raster;
  Ref<ID3D11Buffer> global;
};

// Each channel is compared on its own with an absolute tolerance, so one wrong channel is named in
// the message.
void ExpectColor(const std::array<float, 4>& got, const std::array<float, 4>& want, const std::string& where,
                 float tolerance = 1e-3f) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << where << " channel " << c;
}

// The draw colour, the object colour, the viewport, the point size, the line width and the
// matrices are read where the engine writes them: each case fails when its offset is wrong.
TEST_F(EffectSources, OverlayProgramsReadTheConstantBlockAtTheEngineOffsets) {
  // The clear colour of Frame, expected wherever the program must not draw.
  const std::array<float, 4> none = {0, 0, 0, 0};
  {
    Frame frame;
    GlobalBlock block;
    block.SetFloats(1472, {0.25f, 0.5f, 0.75f, 1});
    block.SetFloat(1520, 8);
    frame.SetGlobal(block);
    // The point lies at the middle of the target, at the corner shared by pixels 31 and 32. With 8
    // pixels across it covers columns and rows 28 to 35, so (29, 34) is inside while column 26 and
    // row 37 are outside. A size read from the wrong place would miss one of the probes.
    frame.Draw(Made(FindProgram("d3d11shader_surface_base_vertex.fx"), nullptr), {0, 0, 0.5f}, 12,
               D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    const auto pixels = frame.Read();
    ExpectColor(Frame::At(pixels, 29, 34), {0.25f, 0.5f, 0.75f, 1}, "inside the 8-pixel point");
    ExpectColor(Frame::At(pixels, 26, 32), none, "left of the point");
    ExpectColor(Frame::At(pixels, 32, 37), none, "below the point");
  }
  {
    Frame frame;
    GlobalBlock block;
    block.SetFloat(1524, 6);
    // The combined matrix moves the line down by a quarter of the target.
    block.SetMatrix(192, {1, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1, 0, 0, 0, 0, 1});
    frame.SetGlobal(block);
    // The ends at x = -2 and 2 lie outside the target, so the line crosses it completely and the
    // shape of its ends does not matter. Each vertex has 3 position and 4 colour floats, which
    // gives the stride of 28.
    frame.Draw(Made(FindProgram("d3d11shader_base_line.fx"), nullptr),
               {-2, 0, 0.5f, 1, 0, 0, 1, 2, 0, 0.5f, 1, 0, 0, 1}, 28, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    const auto pixels = frame.Read();
    // Half the height is 32 pixels, so -0.5 moves the centre from row 32 to row 48, and a width of
    // 6 covers rows 45 to 50. Row 32 in the next loop is where the line would be if the matrix
    // were not read.
    for (int y : {45, 47, 49}) ExpectColor(Frame::At(pixels, 10, y), {1, 0, 0, 1}, "on the 6-pixel line");
    for (int y : {43, 51, 32}) ExpectColor(Frame::At(pixels, 10, y), none, "beside the line");
  }
  {
    Frame frame;
    GlobalBlock block;
    block.SetFloats(1488, {0.2f, 0.4f, 0.6f, 0.8f});
    // The combined matrix puts the quad into the left half. World turns its normal away from the
    // eye and view turns it back, so it shows the full object colour only when both are read.
    block.SetMatrix(0, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
    // Traced for the normal (0, 0, -1): the world matrix makes it (-1, 0, 0), edge-on to the eye,
    // and this one brings it back to (0, 0, -1). Reading only one of the two leaves it sideways.
    block.SetMatrix(64, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    // x becomes 0.5 * x - 0.5, so the range -1 to 1 lands on -1 to 0, which is columns 0 to 31.
    // Column 8 is then inside the quad and column 40 outside.
    block.SetMatrix(192, {0.5f, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    frame.SetGlobal(block);
    std::vector<float> quad;
    // Both triangles run counter-clockwise with y up, so they are front faces in the raster state
    // of Frame. The quads further down use the same order.
    const float corners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) quad.insert(quad.end(), {c[0], c[1], 0.5f, 0, 0, -1});
    frame.Draw(Made(FindProgram("d3d11shader_base_gizmo.fx"), nullptr), quad, 24,
               D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const auto pixels = frame.Read();
    ExpectColor(Frame::At(pixels, 8, 32), {0.2f, 0.4f, 0.6f, 0.8f}, "in the gizmo");
    ExpectColor(Frame::At(pixels, 40, 32), none, "right of the gizmo");
  }
}


// The engine culls back faces by default: the quads that widen points and lines must face the
// eye, or points drawn in that state vanish.
TEST_F(EffectSources, WidenedPointsAndLinesSurviveTheDefaultCulling) {
  const std::array<float, 4> none = {0, 0, 0, 0};
  {
    // Same point as in the offset test, but back faces are now dropped: if the geometry shader
    // emitted its quad in clockwise order, the probe would show the clear colour.
    Frame frame(none, D3D11_CULL_BACK);
    GlobalBlock block;
    block.SetFloats(1472, {0.25f, 0.5f, 0.75f, 1});
    block.SetFloat(1520, 8);
    frame.SetGlobal(block);
    frame.Draw(Made(FindProgram("d3d11shader_surface_base_vertex.fx"), nullptr), {0, 0, 0.5f}, 12,
               D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    ExpectColor(Frame::At(frame.Read(), 29, 34), {0.25f, 0.5f, 0.75f, 1}, "inside the 8-pixel point");
  }
  {
    Frame frame(none, D3D11_CULL_BACK);
    GlobalBlock block;
    block.SetFloat(1524, 6);
    frame.SetGlobal(block);
    // With the identity as combined matrix the line stays centred at row 32 and covers rows 29 to
    // 34, so the probe at row 32 is in the middle.
    frame.Draw(Made(FindProgram("d3d11shader_base_line.fx"), nullptr),
               {-2, 0, 0.5f, 1, 0, 0, 1, 2, 0, 0.5f, 1, 0, 0, 1}, 28, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    ExpectColor(Frame::At(frame.Read(), 10, 32), {1, 0, 0, 1}, "on the 6-pixel line");
  }
}

// The default material's inputs as the engine binds them: the light records at t0, the material
// block at b4, zero irradiance at t10.
class LitScene {
 public:
  // Record 0 carries the ambient colour and a count of 1 covers just that record. A test that adds
  // a light fills record 1 and raises the count at 1528 to 2.
  LitScene() {
    lights.resize(16);
    lights[0].SetFloats(8, {0.1f, 0.2f, 0.3f});
    block.SetInt(1528, 1);
  }
  // Draws the scene into a new target and returns one pixel. All buffers are built again from the
  // members on each call, so a test can change the block or a record between calls. Samplers and
  // the texture slots not set here keep what the test bound, which the shadow test depends on.
  std::array<float, 4> Draw(const D3D_SHADER_MACRO* defines, int x, int y) {
    Frame frame;
    frame.SetGlobal(block);
    ID3D11DeviceContext* context = Device::Get().context;
    std::vector<std::uint8_t> records;
    // The records are packed without gaps because the structured buffer steps by exactly 300
    // bytes.
    for (const LightBytes& l : lights) records.insert(records.end(), l.bytes.begin(), l.bytes.end());
    Ref<ID3D11Buffer> lightBuffer, irradiance, material;
    MakeBuffer(lightBuffer, D3D11_BIND_SHADER_RESOURCE, records.data(), 300 * 16, 300);
    // Three 4 x 4 matrices of 64 bytes, one for each colour channel. With zeros the environment
    // adds nothing, so the expected colours come from the lights alone.
    const std::vector<float> zeros(48, 0.0f);
    MakeBuffer(irradiance, D3D11_BIND_SHADER_RESOURCE, zeros.data(), 3 * 64, 64);
    MakeConstants(material, &materialBlock, sizeof(materialBlock));
    Ref<ID3D11ShaderResourceView> lightView, irradianceView;
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    // A view of a structured buffer must have the unknown format; the element size comes from the
    // buffer. The same description then serves the irradiance with its count changed to 3.
    desc.Format = DXGI_FORMAT_UNKNOWN;
    desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    desc.Buffer.NumElements = 16;
    EXPECT_EQ(Device::Get().device->CreateShaderResourceView(lightBuffer, &desc, &lightView), S_OK);
    desc.Buffer.NumElements = 3;
    EXPECT_EQ(Device::Get().device->CreateShaderResourceView(irradiance, &desc, &irradianceView), S_OK);
    ID3D11ShaderResourceView* lightViews[] = {lightView};
    ID3D11ShaderResourceView* irradianceViews[] = {irradianceView};
    ID3D11Buffer* materials[] = {material};
    // The vertex shader gets the light records too, while the irradiance and the material block go
    // to the pixel shader only.
    context->VSSetShaderResources(0, 1, lightViews);
    context->PSSetShaderResources(0, 1, lightViews);
    context->PSSetShaderResources(10, 1, irradianceViews);
    context->PSSetConstantBuffers(4, 1, materials);
    // A square over the whole target in the plane z = 0, facing -z.
    std::vector<float> quad;
    const float corners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}};
    // In the order of MaterialLayout: position, normal (0, 0, -1), tangent along x, binormal along
    // y and texture coordinates of zero. The matrices are identities, so the corners are already
    // clip coordinates.
    for (const auto& c : corners) quad.insert(quad.end(), {c[0], c[1], 0, 0, 0, -1, 1, 0, 0, 0, 1, 0, 0, 0});
    frame.Draw(Made(FindProgram("d3d11shader_material_default.fx"), defines), quad, 56,
               D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    return Frame::At(frame.Read(), x, y);
  }
  GlobalBlock block;
  std::vector<LightBytes> lights;
  // The second colour scales both ambient and direct light in the expected results: ambient alone
  // gives 1 * 0.1, 0.5 * 0.2 and 0.25 * 0.3. The first colour has different values, so mixing up
  // the two would show. The shared 0.75 is what comes out as alpha.
  DefaultMaterialConstants materialBlock = {{0.2f, 0.1f, 0.05f, 0.75f}, {1, 0.5f, 0.25f, 0.75f}, {0, 0, 0, 0.75f}};
};

TEST_F(EffectSources, TheDefaultMaterialReadsTheLightRecordsAtTheirOffsets) {
  // The record holds cosines of the half angles, so a cone of 30 degrees becomes the cosine of 15
  // and a penumbra of 45 the cosine of 22.5.
  const float cos15 = std::cos(15 * 3.14159265f / 180), cos22 = std::cos(22.5f * 3.14159265f / 180);
  struct Case {
    const char* what;
    int x;  // the pixel column in row 32; the light is straight ahead of the boundary at x = 32
    std::array<float, 3> light;
  };
  {
    LitScene scene;
    scene.block.SetInt(1528, 2);
    scene.lights[1].SetInt(0, 3);
    scene.lights[1].SetFloats(20, {0.5f, 0.25f, 0.125f});
    // A record's direction points towards the light: the light shines along its node's +z axis.
    scene.lights[1].SetFloats(56, {0, 0, -1});
    // Head on, the light's colour simply adds to the ambient one before the material scales it:
    // 0.5 + 0.1 = 0.6, 0.25 + 0.2 = 0.45 and 0.125 + 0.3 = 0.425.
    ExpectColor(scene.Draw(nullptr, 20, 20), {1 * 0.6f, 0.5f * 0.45f, 0.25f * 0.425f, 0.75f},
                "ambient and a directional light head on");
    scene.lights[1].SetFloats(56, {0, 0, 1});
    // The light now makes a negative cosine with the normal, which must count as zero and not
    // darken the ambient part.
    ExpectColor(scene.Draw(nullptr, 20, 20), {0.1f, 0.5f * 0.2f, 0.25f * 0.3f, 0.75f},
                "ambient only, the light from behind");
    // Record 1 keeps its data and is turned back to face the surface, so only the count can keep
    // it from lighting the quad.
    scene.block.SetInt(1528, 1);
    scene.lights[1].SetFloats(56, {0, 0, -1});
    ExpectColor(scene.Draw(nullptr, 20, 20), {0.1f, 0.5f * 0.2f, 0.25f * 0.3f, 0.75f},
                "records past the light count are not lit");
  }
  // A spot light one unit in front of the plane, cone 30 and penumbra 45 degrees, constant attenuation.
  LitScene scene;
  scene.block.SetInt(1528, 2);
  LightBytes& spot = scene.lights[1];
  spot.SetInt(0, 2);
  spot.SetFloats(20, {1, 1, 1});
  spot.SetFloats(44, {0, 0, -1});
  spot.SetFloats(56, {0, 0, -1});
  spot.SetFloats(68, {1, 0, 0, 100, cos15, cos22});
  // Column 33 lies at x = 0.047, about 2.7 degrees off the axis and well inside 15. Column 50 lies
  // at x = 0.578, about 30 degrees off and beyond 22.5.
  for (const Case& c : std::vector<Case>{{"inside the cone", 33, {1, 1, 1}}, {"outside the penumbra", 50, {0, 0, 0}}}) {
    const float x = (c.x + 0.5f) / 32 - 1;
    // The light is one unit in front of the plane, so the cosine between the normal and the
    // direction to it is 1 over the distance, sqrt(1 + x * x). The small height of row 32, about
    // 0.016, is left out, and the wider tolerance below covers it.
    const float facing = 1 / std::sqrt(1 + x * x);
    const auto got = scene.Draw(nullptr, c.x, 32);
    const float lit = c.light[0] * facing;
    ExpectColor(got, {1 * (0.1f + lit), 0.5f * (0.2f + lit), 0.25f * (0.3f + lit), 0.75f}, c.what, 2e-3f);
  }
  const float between = (43 + 0.5f) / 32 - 1;  // about 19.8 degrees off the axis
  const auto got = scene.Draw(nullptr, 43, 32);
  // Only the bounds are tested, not the shape of the fade. At full strength the red channel would
  // be 0.1 + 0.941, so the value has to lie between 0.15 and about 0.991.
  EXPECT_GT(got[0], 0.1f + 0.05f) << "between the cone and the penumbra the light fades";
  EXPECT_LT(got[0], 0.1f + 1 / std::sqrt(1 + between * between) - 0.05f);
}

TEST_F(EffectSources, TheClipPlaneVariantDropsWhatLiesBehindThePlane) {
  LitScene scene;
  // The plane has the normal +x and passes through the origin, so points with negative x are
  // behind it: column 10 is at -0.672 and is dropped, column 50 at 0.578 stays.
  scene.block.SetFloats(1456, {1, 0, 0, 0});
  const Defines clip({"D3D_GLOBAL_CLIP_PLANE"}, 1);
  ExpectColor(scene.Draw(clip.Get(), 10, 32), {0, 0, 0, 0}, "behind the clip plane");
  ExpectColor(scene.Draw(clip.Get(), 50, 32), {0.1f, 0.1f, 0.075f, 0.75f}, "in front of the clip plane");
  // The plane is still in the block, so this shows that the define and not the data switches the
  // clipping on.
  ExpectColor(scene.Draw(nullptr, 10, 32), {0.1f, 0.1f, 0.075f, 0.75f}, "without the clip define");
}


// An occluder over the left half of the light's view, drawn into slice 1 of a shadow array by the
// shadow-map program: with shadows on, the directional light reaches only the right half of the
// surface behind it, for every filter type.
TEST_F(EffectSources, PlanarShadowsDarkenWhatTheShadowMapHides) {
  // The same as the target's side, because the viewport that Frame sets is also used to draw into
  // the map.
  constexpr UINT kMap = 64;
  ID3D11Device* device = Device::Get().device;
  ID3D11DeviceContext* context = Device::Get().context;
  // The typeless format lets the same memory be written through a D32 depth view and read through
  // an R32 float view.
  D3D11_TEXTURE2D_DESC td = {kMap, kMap, 1, 2, DXGI_FORMAT_R32_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                             D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  Ref<ID3D11Texture2D> map;
  ASSERT_EQ(device->CreateTexture2D(&td, nullptr, &map), S_OK);
  D3D11_DEPTH_STENCIL_VIEW_DESC dd = {};
  dd.Format = DXGI_FORMAT_D32_FLOAT;
  dd.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
  for (UINT slice : {0u, 1u}) {
    dd.Texture2DArray = {0, slice, 1};
    Ref<ID3D11DepthStencilView> depth;
    ASSERT_EQ(device->CreateDepthStencilView(map, &dd, &depth), S_OK);
    context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 1.0f, 0);
    // Slice 0 is only cleared to the far depth and hides nothing. The last case of the test uses
    // it to show that the shadow index chooses the slice.
    if (slice == 0) continue;
    Frame frame;
    // Has to follow the construction of Frame, which binds its own colour target. From here the
    // draw writes depth only, while the viewport and the other state of Frame stay in force.
    context->OMSetRenderTargets(0, nullptr, depth);
    GlobalBlock block;
    // The matrix adds 0.25 to z, so the occluder is stored at depth 0.25. The light's record later
    // maps the surface to 0.5, which is further away and therefore in shadow.
    block.SetFloats(256, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.25f, 0, 0, 0, 1});
    frame.SetGlobal(block);
    frame.Draw(Made(FindProgram("d3d11shader_shadow_map.fx"), nullptr),
               {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0}, 12,
               D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Direct3D does not let a resource be read by a shader while it is bound for depth writes, so
    // the slice is released before the map is used as a texture.
    context->OMSetRenderTargets(0, nullptr, nullptr);
  }
  D3D11_SHADER_RESOURCE_VIEW_DESC sd = {};
  sd.Format = DXGI_FORMAT_R32_FLOAT;
  sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
  sd.Texture2DArray = {0, 1, 0, 2};
  Ref<ID3D11ShaderResourceView> view;
  ASSERT_EQ(device->CreateShaderResourceView(map, &sd, &view), S_OK);
  // The comparison passes where the reference depth is less than the stored one. Outside the map
  // the huge border value makes it pass, so those places count as lit.
  const D3D11_SAMPLER_DESC compare = {D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_BORDER,
                                      D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_BORDER, 0, 1,
                                      D3D11_COMPARISON_LESS, {1e14f, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  D3D11_SAMPLER_DESC point = compare;
  point.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
  point.ComparisonFunc = D3D11_COMPARISON_NEVER;
  Ref<ID3D11SamplerState> compareState, pointState;
  ASSERT_EQ(device->CreateSamplerState(&compare, &compareState), S_OK);
  ASSERT_EQ(device->CreateSamplerState(&point, &pointState), S_OK);

  LitScene scene;
  scene.block.SetInt(1528, 2);
  // The light's view-projection maps the surface at z = 0 to depth 0.5 over the whole map.
  LightBytes& light = scene.lights[1];
  light.SetInt(0, 3);
  light.SetFloats(20, {1, 1, 1});
  light.SetFloats(56, {0, 0, -1});
  light.SetFloats(156, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1});
  // The matrix fills bytes 156 to 219 and the shadow settings follow it. Of these the test later
  // changes 228, the index that picks the slice, and 244, the filter type.
  light.SetInt(220, 1);
  light.SetInt(228, 1);
  light.SetFloats(232, {0.001f, 0.01f, 100});
  light.SetInt(252, 4);
  light.SetInt(256, 4);
  light.SetInt(260, 2);
  light.SetInt(264, 2);
  light.SetFloats(276, {-0.5f, -0.5f, 1, 1, 4.0f / kMap, 0.1f});
  ID3D11SamplerState* samplers[] = {pointState, compareState};
  ID3D11ShaderResourceView* maps[] = {view};
  // The pixel shader finds the plain sampler at s3 and the comparing one at s4, so their order in
  // the array matters. These bindings last through the draws below, as neither Frame nor LitScene
  // touches them.
  context->PSSetSamplers(3, 2, samplers);
  context->PSSetShaderResources(12, 1, maps);
  const Defines shadows({"D3D_GLOBAL_SHADOWS"}, 1);
  // A white light head on adds 1 to the ambient colour: 1 * 1.1, 0.5 * 1.2 and 0.25 * 1.3. The
  // dark value is the ambient part alone, as a shadow takes away only the direct light.
  const std::array<float, 4> lit = {1.1f, 0.6f, 0.325f, 0.75f}, dark = {0.1f, 0.1f, 0.075f, 0.75f};
  for (int filter : {0, 1, 2}) {
    light.SetInt(244, filter);
    const std::string type = " with filter type " + std::to_string(filter);
    // Columns 8 and 56 are both 24 columns or more from the occluder's edge at column 32, away
    // from the blend a filter makes there, so the three types must agree on full shadow and full
    // light.
    ExpectColor(scene.Draw(shadows.Get(), 8, 32), dark, "under the occluder" + type);
    ExpectColor(scene.Draw(shadows.Get(), 56, 32), lit, "beside the occluder" + type);
  }
  light.SetInt(244, 0);
  // The map and the shadow record are still in place, so only the missing define can bring the
  // light back.
  ExpectColor(scene.Draw(nullptr, 8, 32), lit, "without the shadows define");
  light.SetInt(228, 0);
  ExpectColor(scene.Draw(shadows.Get(), 8, 32), lit, "from the slice of another shadow index");
  // The shared context would otherwise keep the map bound at t12 after this test.
  ID3D11ShaderResourceView* none[] = {nullptr};
  context->PSSetShaderResources(12, 1, none);
}


// Reads a buffer back through a staging copy. The size must be the full size of the source,
// because CopyResource demands equal sizes. If mapping fails the bytes are zero.
std::vector<std::uint8_t> ReadBuffer(ID3D11Buffer* buffer, UINT size) {
  D3D11_BUFFER_DESC d = {size, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
  Ref<ID3D11Buffer> staging;
  EXPECT_EQ(Device::Get().device->CreateBuffer(&d, nullptr, &staging), S_OK);
  Device::Get().context->CopyResource(staging, buffer);
  D3D11_MAPPED_SUBRESOURCE mapped;
  std::vector<std::uint8_t> bytes(size);
  if (Device::Get().context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) != S_OK) return bytes;
  std::memcpy(bytes.data(), mapped.pData, size);
  Device::Get().context->Unmap(staging, 0);
  return bytes;
}

// Look-at from the origin along a with up b, rows in order.
std::array<double, 9> LookAlong(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  // The first row is b x a and the second a x that row, so with unit vectors at right angles all
  // three rows have length 1. For a = (0, 0, 1) and b = (0, 1, 0) the result is the identity.
  // Parallel inputs would give zero rows.
  const std::array<double, 3> x = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
  const std::array<double, 3> y = {a[1] * x[2] - a[2] * x[1], a[2] * x[0] - a[0] * x[2], a[0] * x[1] - a[1] * x[0]};
  return {x[0], x[1], x[2], y[0], y[1], y[2], a[0], a[1], a[2]};
}

// The three kernels on a cube whose colour changes with face and row, against the same projection
// summed here: the weights, the face directions, the element layout of both passes and the matrices.
TEST_F(EffectSources, TheHarmonicsKernelsProjectACubeOntoIrradianceMatrices) {
  constexpr UINT N = 64;
  ID3D11Device* device = Device::Get().device;
  ID3D11DeviceContext* context = Device::Get().context;
  // Red tells the faces apart, from 0.1 to 0.6, green rises down the rows and blue is constant. A
  // swapped face or a flipped row thus changes the sums.
  auto colorOf = [](UINT face, UINT row) {
    return std::array<float, 3>{0.1f + 0.1f * face, 0.2f + row / 64.0f, 0.5f};
  };
  std::vector<float> texels(6 * N * N * 4);
  for (UINT f = 0; f < 6; ++f) {
    for (UINT y = 0; y < N; ++y) {
      for (UINT x = 0; x < N; ++x) {
        const auto c = colorOf(f, y);
        float* t = texels.data() + ((f * N + y) * N + x) * 4;
        t[0] = c[0], t[1] = c[1], t[2] = c[2], t[3] = 1;
      }
    }
  }
  std::vector<D3D11_SUBRESOURCE_DATA> init(6);
  // The texels are stored face after face, so each one starts N * N * 4 floats after the last and
  // has rows of N * 16 bytes.
  for (UINT f = 0; f < 6; ++f) init[f] = {texels.data() + f * N * N * 4, N * 16, 0};
  D3D11_TEXTURE2D_DESC td = {N, N, 1, 6, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                             D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
  Ref<ID3D11Texture2D> cube;
  ASSERT_EQ(device->CreateTexture2D(&td, init.data(), &cube), S_OK);
  // The kernels take the cube as an array of six plain slices; the face directions come from the
  // matrices in the constant block instead of from cube lookup.
  D3D11_SHADER_RESOURCE_VIEW_DESC ad = {};
  ad.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
  ad.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
  ad.Texture2DArray = {0, 1, 0, 6};
  Ref<ID3D11ShaderResourceView> faces;
  ASSERT_EQ(device->CreateShaderResourceView(cube, &ad, &faces), S_OK);

  // The viewing direction for each slice, in slice order: slice 0 looks along -x and slice 1 along
  // +x. The check at the end of the test depends on this order.
  const std::array<std::array<double, 3>, 6> along = {{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}}};
  // The faces along y need an up vector along z, because one along y would be parallel to the view
  // and make the cross products zero.
  const std::array<std::array<double, 3>, 6> up = {{{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}}};
  // The sum of the texel weights over the cube. Each face has the same weights, hence the factor
  // 6. The weight falls off with the cube of the distance, as the solid angle of a texel does, so
  // 4 * pi / W turns sums into integrals over the sphere; here it is about 1 / 4096.
  double W = 0;
  for (UINT j = 0; j < N; ++j) {
    for (UINT i = 0; i < N; ++i) {
      const double u = 2.0 * i / N - 1, v = 2.0 * j / N - 1, r2 = u * u + v * v + 1;
      W += 6 * 4 / (r2 * std::sqrt(r2));
    }
  }
  std::array<float, 100> constants{};
  std::array<std::array<double, 9>, 6> frames;
  for (int f = 0; f < 6; ++f) {
    frames[f] = LookAlong(along[f], up[f]);
    for (int r = 0; r < 3; ++r) {
      // Each 3 x 3 matrix is spread over rows of four floats, so face f starts at float 16 * f and
      // its rows at every fourth float. The six matrices fill 96 floats, and the scale follows at
      // float 96.
      for (int c = 0; c < 3; ++c) constants[16 * f + 4 * r + c] = static_cast<float>(frames[f][3 * r + c]);
    }
    constants[16 * f + 15] = 1;
  }
  constants[96] = static_cast<float>(4 * 3.14159265358979 / W);

  // The sums on the CPU, with the project's basis.
  std::array<std::array<double, 3>, 9> L{};
  for (UINT f = 0; f < 6; ++f) {
    for (UINT y = 0; y < N; ++y) {
      for (UINT x = 0; x < N; ++x) {
        const double u = 2.0 * x / N - 1, v = 2.0 * y / N - 1, r2 = u * u + v * v + 1;
        const double w = 4 / (r2 * std::sqrt(r2));
        // v grows down the face while the up axis points up, so it enters negated. The grid takes
        // u = 2 * x / N - 1 at the edge of a texel, not its centre, and the weights above use the
        // same points.
        const std::array<double, 3> local = {u, -v, 1};
        Vector d;
        double dv[3];
        for (int k = 0; k < 3; ++k) {
          // Multiplies by the transposed matrix: the sum of right, up and forward axis times the
          // local coordinates takes the direction from face space to world space.
          dv[k] = frames[f][k] * local[0] + frames[f][3 + k] * local[1] + frames[f][6 + k] * local[2];
        }
        const double len = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
        d.x = dv[0] / len, d.y = dv[1] / len, d.z = dv[2] / len;
        const auto c = colorOf(f, y);
        for (int l = 0; l <= 2; ++l) {
          for (int m = -l; m <= l; ++m) {
            // The nine coefficients are stored by order and degree: l = 0 takes index 0, l = 1
            // takes 1 to 3 and l = 2 takes 4 to 8.
            for (int ch = 0; ch < 3; ++ch) L[l * (l + 1) + m][ch] += c[ch] * w * SHBasis(l, m, d);
          }
        }
      }
    }
  }
  for (auto& k : L) {
    for (double& ch : k) ch *= 4 * 3.14159265358979 / W;
  }

  Ref<ID3D11Buffer> harmonics, rows, sums, irradiance;
  MakeConstants(harmonics, constants.data(), 400);
  // Makes a buffer of four-float elements with a view for reading and one for writing, so that one
  // pass can fill it and the next can read it. A failing ASSERT leaves only this lambda, not the
  // test.
  auto typed = [&](Ref<ID3D11Buffer>& buffer, UINT count, Ref<ID3D11ShaderResourceView>& srv,
                   Ref<ID3D11UnorderedAccessView>& uav) {
    D3D11_BUFFER_DESC d = {count * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
                           0, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&d, nullptr, &buffer), S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC sd = {};
    sd.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    sd.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    sd.Buffer.NumElements = count;
    ASSERT_EQ(device->CreateShaderResourceView(buffer, &sd, &srv), S_OK);
    D3D11_UNORDERED_ACCESS_VIEW_DESC ud = {};
    ud.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    ud.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    ud.Buffer = {0, count, 0};
    ASSERT_EQ(device->CreateUnorderedAccessView(buffer, &ud, &uav), S_OK);
  };
  Ref<ID3D11ShaderResourceView> rowsView, sumsView;
  Ref<ID3D11UnorderedAccessView> rowsOut, sumsOut, irradianceOut;
  // One element for each coefficient of each row of each face: 6 * 64 * 9 = 3456.
  typed(rows, 3456, rowsView, rowsOut);
  // After the rows are added up, 6 faces with 9 coefficients are left, which makes 54.
  typed(sums, 54, sumsView, sumsOut);
  D3D11_BUFFER_DESC id = {3 * 64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0,
                          D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 64};
  ASSERT_EQ(device->CreateBuffer(&id, nullptr, &irradiance), S_OK);
  D3D11_UNORDERED_ACCESS_VIEW_DESC iu = {};
  iu.Format = DXGI_FORMAT_UNKNOWN;
  iu.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
  iu.Buffer = {0, 3, 0};
  ASSERT_EQ(device->CreateUnorderedAccessView(irradiance, &iu, &irradianceOut), S_OK);

  struct Pass {
    const char* entry;
    ID3D11ShaderResourceView* input;
    ID3D11UnorderedAccessView* output;
    UINT x, y, z;
  };
  ID3D11Buffer* constantsBound[] = {harmonics};
  context->CSSetConstantBuffers(0, 1, constantsBound);
  // Each pass reads what the one before wrote: texels to row sums, row sums to face sums, face
  // sums to matrices. The group counts follow the output, with 64 rows by 6 faces, then 9
  // coefficients by 6 faces, then one group per colour channel.
  for (const Pass& pass : std::vector<Pass>{{"IntegrateCS", faces, rowsOut, 1, 64, 6},
                                            {"ReduceCS", rowsView, sumsOut, 1, 9, 6},
                                            {"FinalizeCS", sumsView, irradianceOut, 3, 1, 1}}) {
    Ref<ID3DBlob> code;
    CompileInto(code, "d3d11shader_cs_harmonics.hlsl", pass.entry, "cs_5_0", nullptr);
    ASSERT_TRUE(code.p);
    Ref<ID3D11ComputeShader> shader;
    ASSERT_EQ(device->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader), S_OK);
    ID3D11ShaderResourceView* inputs[] = {pass.input};
    ID3D11UnorderedAccessView* outputs[] = {pass.output};
    context->CSSetShader(shader, nullptr, 0);
    context->CSSetShaderResources(0, 1, inputs);
    context->CSSetUnorderedAccessViews(0, 1, outputs, nullptr);
    context->Dispatch(pass.x, pass.y, pass.z);
    // The output of this pass is the input of the next, and a buffer cannot be bound for writing
    // and reading at once. Without clearing the slots the runtime would bind null in place of the
    // input.
    ID3D11ShaderResourceView* noInput[] = {nullptr};
    ID3D11UnorderedAccessView* noOutput[] = {nullptr};
    context->CSSetShaderResources(0, 1, noInput);
    context->CSSetUnorderedAccessViews(0, 1, noOutput, nullptr);
  }
  context->CSSetShader(nullptr, nullptr, 0);

  const auto sumBytes = ReadBuffer(sums, 54 * 16);
  for (UINT f = 0; f < 6; ++f) {
    double expected = 0;
    for (UINT y = 0; y < N; ++y) {
      for (UINT x = 0; x < N; ++x) {
        const double u = 2.0 * x / N - 1, v = 2.0 * y / N - 1, r2 = u * u + v * v + 1;
        // The green channel is checked, as it is the one that varies by row. The factor 0.282095
        // is the constant first basis function, and 4 * pi / W is left out because the scale is
        // not yet applied at this stage.
        expected += colorOf(f, y)[1] * 4 / (r2 * std::sqrt(r2)) * 0.282095;
      }
    }
    float got;
    // Element f * 9 is the first coefficient of face f. Elements are 16 bytes, and 4 more bytes
    // lead from red to green.
    std::memcpy(&got, sumBytes.data() + (f * 9) * 16 + 4, 4);
    EXPECT_NEAR(got, expected, 1e-4 * expected) << "face " << f << " coefficient 0 before the scale";
  }
  const double c1 = 0.429043, c2 = 0.511664, c3 = 0.743125, c4 = 0.886227, c5 = 0.247708;
  const auto bytes = ReadBuffer(irradiance, 3 * 64);
  for (int ch = 0; ch < 3; ++ch) {
    // Odd orders enter the formula negated (sign-free basis).
    auto l = [&](int k) { return (k == 1 || k == 3 || k == 5 || k == 7 ? -1.0 : 1.0) * L[k][ch]; };
    // The symmetric matrix M of the well-known quadratic form for irradiance, evaluated as n * M *
    // n with n = (x, y, z, 1). The mixed terms come out twice in that product, once from each side
    // of the diagonal.
    const double want[4][4] = {{c1 * l(8), c1 * l(4), c1 * l(7), c2 * l(3)},
                               {c1 * l(4), -c1 * l(8), c1 * l(5), c2 * l(1)},
                               {c1 * l(7), c1 * l(5), c3 * l(6), c2 * l(2)},
                               {c2 * l(3), c2 * l(1), c2 * l(2), c4 * l(0) - c5 * l(6)}};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        float got;
        // One matrix of 64 bytes per channel, in the order red, green, blue, with its rows in
        // order.
        std::memcpy(&got, bytes.data() + ch * 64 + (4 * r + c) * 4, 4);
        EXPECT_NEAR(got, want[r][c], 2e-4) << "channel " << ch << " row " << r << " column " << c;
      }
    }
  }
  // Red grows from the face looking along -x (0.1) to the one along +x (0.2): the +x normal
  // must receive more red than the -x one.
  float red[16];
  std::memcpy(red, bytes.data(), sizeof(red));
  // The quadratic form for the normal (x, 0, 0): only the corners of the matrix remain, with
  // floats 3 and 12 being the two halves of the linear term in x.
  auto irradianceAt = [&](double x) { return red[0] * x * x + (red[3] + red[12]) * x + red[15]; };
  EXPECT_GT(irradianceAt(1.0), irradianceAt(-1.0) + 0.05) << "environment light is not mirrored";
}


// These 19 names follow the five global ones in the universal effect's masks, so the first of them
// is bit 5 and the last bit 23.
const std::vector<const char*> kUniversalDefines = {
    "D3D_GROUP_SPECULAR",         "D3D_GROUP_LUMINANCE",         "D3D_GROUP_REFLECTANCE",
    "D3D_GROUP_ALPHA",            "D3D_GROUP_BUMP",              "D3D_GROUP_NORMAL",
    "D3D_TEXTURE_DIFFUSE",        "D3D_TEXTURE_SPECULAR",        "D3D_TEXTURE_LUMINANCE",
    "D3D_TEXTURE_REFLECTANCE",    "D3D_TEXTURE_ALPHA",           "D3D_ENVIRONMENT_DIFFUSE",
    "D3D_ENVIRONMENT_REFLECTANCE", "D3D_PLANAR_REFLECTANCE",     "D3D_REFLECTANCE_ADDITIVE",
    "D3D_REFLECTANCE_BUMP_NORMAL", "D3D_REFLECTANCE_FRESNEL",    "D3D_REFLECTANCE_FRESNEL_INV",
    "D3D_ALPHA_INV"};

// The defines of a material's table as the engine passes them.
class TableDefines {
 public:
  // The names are all collected before any pointer to them is taken, because a growing vector
  // moves its strings and would leave earlier pointers dangling. The macros point into this
  // object's own strings, so it has to outlive the compile call.
  explicit TableDefines(const ShaderDefinition& table) {
    for (std::int32_t i = 0; i < table.GetCount(); ++i) names.push_back(table.GetDefine(i).name.ToUtf8());
    for (std::int32_t i = 0; i < table.GetCount(); ++i) {
      macros.push_back({names[static_cast<std::size_t>(i)].c_str(), table.GetDefine(i).value ? "1" : "0"});
    }
    macros.push_back({nullptr, nullptr});
  }
  // Never null: an empty table still yields the terminator.
  const D3D_SHADER_MACRO* Get() const { return macros.data(); }

 private:
  std::vector<std::string> names;
  std::vector<D3D_SHADER_MACRO> macros;
};

// An environment of one colour everywhere.
class WhiteEnvironment : public NodeEnvironment {
 public:
  Color SampleLatLong(double, double, double, double, bool) override { return Color{1.0, 1.0, 1.0, 1.0}; }
};

// The material effects drawn with the blocks the materials themselves fill, in a document.
class MaterialEffects : public test::SceneTest {
 protected:
  void SetUp() override {
    // Registration runs once per process, on the first test of this fixture, and its outcome is
    // kept for the later ones. The chain stops at the first class that fails to register.
    static const bool registered = [] {
      test::RegisterNodeClasses();
      return RegisterClass(u"Material", u"Material", Material::kClassId, -1, Material::NewObject,
                           Material::BuildAttributeTemplate) &&
             RegisterClass(u"NodeEnvironment", u"Environment", NodeEnvironment::kClassId, -1,
                           NodeEnvironment::NewObject, NodeEnvironment::BuildAttributeTemplate) &&
             RegisterClass(u"Material Universal", u"Material Universal", MaterialUniversal::kUniversalClassId, -1,
                           MaterialUniversal::NewObject, MaterialUniversal::BuildAttributeTemplate) &&
             RegisterClass(u"Material Debug", u"Material Debug", MaterialDebug::kDebugClassId, -1,
                           MaterialDebug::NewObject, MaterialDebug::BuildAttributeTemplate);
    }();
    ASSERT_TRUE(registered);
    SceneTest::SetUp();
    SetShaderResources(&test::ShippedEffectPackage());
    ASSERT_TRUE(view.InitDefaultAttributes());
    for (std::int32_t id : {0x1220, 0x1230, 0x1240}) view.GetAttributes()->SetBool(id, true);
    // All records start at zero, without the ambient colour that LitScene sets, and the light
    // count stays 0 until AddDirectionalLight is called.
    lights.resize(16);
    // Seen from (0, 0, -2), in front of the quad; the combined matrix keeps the quad over the target.
    block.SetMatrix(64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1});
  }
  void TearDown() override {
    SetShaderResources(nullptr);
    SceneTest::TearDown();
  }

  // Creates the material and puts it into the document's library. Null comes back if creation
  // fails, which the tests assert on before they use it.
  MaterialUniversal* AddUniversal() {
    MaterialUniversal* made = MaterialUniversal::Create(&document);
    if (made) Library().AddObject(made, nullptr);
    return made;
  }

  // A directional light of colour 1 from in front of the quad, a little up and to the right.
  void AddDirectionalLight() {
    // Record 0 stays empty but still counts, so the light in record 1 needs a count of 2. The
    // direction is the fixture's toLight, the same vector that is handed to the processor shading
    // for comparison.
    block.SetInt(1528, 2);
    lights[1].SetInt(0, 3);
    lights[1].SetFloats(20, {1, 1, 1});
    lights[1].SetFloats(32, {1, 1, 1});
    lights[1].SetFloats(56, {static_cast<float>(toLight.x), static_cast<float>(toLight.y), static_cast<float>(toLight.z)});
  }

  // The quad over the whole target in the plane z = 0, facing -z, u along x and v down the target.
  std::vector<float> Draw(const char* file, const D3D_SHADER_MACRO* defines, const void* material, UINT size,
                          const std::array<float, 4>& background = {0, 0, 0, 0}, bool blend = false) {
    // Works like LitScene::Draw, but with the caller's material block and the fixture's
    // irradiance, and returns the whole target so that several pixels can be probed from one draw.
    Frame frame(background);
    frame.SetGlobal(block);
    ID3D11Device* device = Device::Get().device;
    ID3D11DeviceContext* context = Device::Get().context;
    std::vector<std::uint8_t> records;
    for (const LightBytes& l : lights) records.insert(records.end(), l.bytes.begin(), l.bytes.end());
    Ref<ID3D11Buffer> lightBuffer, irradianceBuffer, materialBuffer;
    MakeBuffer(lightBuffer, D3D11_BIND_SHADER_RESOURCE, records.data(), 300 * 16, 300);
    MakeBuffer(irradianceBuffer, D3D11_BIND_SHADER_RESOURCE, irradiance.data(), 3 * 64, 64);
    MakeConstants(materialBuffer, material, size);
    Ref<ID3D11ShaderResourceView> lightView, irradianceView;
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT_UNKNOWN;
    desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    desc.Buffer.NumElements = 16;
    EXPECT_EQ(device->CreateShaderResourceView(lightBuffer, &desc, &lightView), S_OK);
    desc.Buffer.NumElements = 3;
    EXPECT_EQ(device->CreateShaderResourceView(irradianceBuffer, &desc, &irradianceView), S_OK);
    ID3D11ShaderResourceView* lightViews[] = {lightView};
    ID3D11ShaderResourceView* irradianceViews[] = {irradianceView};
    ID3D11Buffer* materials[] = {materialBuffer};
    context->PSSetShaderResources(0, 1, lightViews);
    context->PSSetShaderResources(10, 1, irradianceViews);
    context->PSSetConstantBuffers(4, 1, materials);
    Ref<ID3D11BlendState> blending;
    if (blend) {
      D3D11_BLEND_DESC bd = {};
      // Colour is mixed as source * alpha + background * (1 - alpha): with alpha 0.5 each
      // contributes half, with alpha 1 the background vanishes.
      bd.RenderTarget[0] = {TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
                            D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
                            D3D11_COLOR_WRITE_ENABLE_ALL};
      EXPECT_EQ(device->CreateBlendState(&bd, &blending), S_OK);
      // Has to come after the Frame above, whose constructor sets blending back to none.
      context->OMSetBlendState(blending, nullptr, 0xFFFFFFFF);
    }
    std::vector<float> quad;
    const float corners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      // u runs from 0 at x = -1 to 1 at x = 1, and v from 0 at the top, where y = 1, to 1 at the
      // bottom.
      quad.insert(quad.end(), {c[0], c[1], 0, 0, 0, -1, 1, 0, 0, 0, 1, 0, c[0] * 0.5f + 0.5f, 0.5f - c[1] * 0.5f});
    }
    frame.Draw(Made(FindProgram(file), defines), quad, 56, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    return frame.Read();
  }

  std::vector<float> DrawUniversal(MaterialUniversal* material, const std::array<float, 4>& background = {0, 0, 0, 0},
                                   bool blend = false) {
    // The block is filled first, so attributes changed since the last draw are in the constants
    // and in the irradiance copied from them. The material's own table for this view then decides
    // the defines the effect is compiled with.
    material->FillConstantBlock();
    const MaterialConstants& constants = material->GetMaterialConstants();
    // Maps and skies hand the renderer the block's own matrices.
    std::memcpy(irradiance.data(), constants.irradiance, sizeof(constants.irradiance));
    const ShaderDefinition* table = material->GetShaderDefinition(&view);
    EXPECT_NE(table, nullptr);
    // This function returns a value, so ASSERT_NE is not available; the failure is recorded above
    // and an empty result returned.
    if (!table) return {};
    const TableDefines defines(*table);
    return Draw("d3d11shader_material_universal.fx", defines.Get(), &constants, sizeof(constants), background, blend);
  }

  // The surface point of pixel (x, y) as the processor shades it.
  ShadingPoint PointAt(int x, int y) const {
    ShadingPoint point;
    // The inverse of the viewport mapping at the pixel's centre: pixel (32, 32) gives (0.0156,
    // -0.0156, 0), with y turned round because rows count downwards.
    point.P = Vector{(x + 0.5) / 32 - 1, 1 - (y + 0.5) / 32, 0.0, 1.0};
    // From the point to the eye at (0, 0, -2), the position that the view matrix in SetUp stands
    // for. The two must change together, or the highlights no longer match.
    const Vector toEye{-point.P.x, -point.P.y, -2.0, 0.0};
    const double length = std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z);
    point.V = Vector{toEye.x / length, toEye.y / length, toEye.z / length, 0.0};
    point.N = point.Ng = Vector{0.0, 0.0, -1.0, 0.0};
    point.T = Vector{1.0, 0.0, 0.0, 0.0};
    point.B = Vector{0.0, 1.0, 0.0, 0.0};
    // The same mapping as the texture coordinates of the quad in Draw.
    point.u = (point.P.x + 1) * 0.5;
    point.v = (1 - point.P.y) * 0.5;
    return point;
  }

  CustomDataView view;
  GlobalBlock block;
  std::vector<LightBytes> lights;
  // Three 4 x 4 matrices, zero until DrawUniversal copies the material's own; the debug material
  // is drawn with the zeros.
  std::array<float, 48> irradiance{};
  // Scaled to length 1, which gives about (0.282, 0.188, -0.941). The negative z places the light
  // on the eye's side of the quad.
  Vector toLight = [] {
    const double x = 0.3, y = 0.2, z = -1.0, l = std::sqrt(x * x + y * y + z * z);
    return Vector{x / l, y / l, z / l, 0.0};
  }();
};

// Every layer alone, none, all together and the new material's table, in every pass variant the
// material's table switches on with its layers.
TEST_F(EffectSources, TheUniversalEffectCompilesForEveryLayer) {
  // The 5 global and 19 material names together make 24 bits. All masks of that many would be 16
  // million builds, so a chosen set is compiled: none, all, each alone and two typical tables, 28
  // in total.
  std::vector<const char*> names = kGlobalDefines;
  names.insert(names.end(), kUniversalDefines.begin(), kUniversalDefines.end());
  std::vector<unsigned> variants = {0u, (1u << names.size()) - 1};
  for (std::size_t i = 0; i < names.size(); ++i) variants.push_back(1u << i);
  // A new material without and with an active environment, with shadows.
  variants.push_back(1u | 1u << 5 | 1u << 20);
  // Bit 0 is D3D_GLOBAL_SHADOWS, bit 5 D3D_GROUP_SPECULAR, bits 16 and 17 the diffuse and
  // reflectance environments, and bit 20 D3D_REFLECTANCE_BUMP_NORMAL.
  variants.push_back(1u | 1u << 5 | 1u << 16 | 1u << 17 | 1u << 20);
  for (unsigned bits : variants) {
    const Defines defines(names, bits);
    const Made made(FindProgram("d3d11shader_material_universal.fx"), defines.Get());
    EXPECT_TRUE(made.made) << defines.Describe();
  }
  // The debug effect is built with the global defines alone, so all 32 combinations are
  // affordable.
  for (unsigned bits = 0; bits < 32; ++bits) {
    const Defines defines(kGlobalDefines, bits);
    EXPECT_TRUE(Made(FindProgram("d3d11shader_material_debug.fx"), defines.Get()).made) << defines.Describe();
  }
}

// A new universal material under a directional light renders as its processor shading at every
// probed pixel: diffuse and the highlight where the reflected light meets the eye.
TEST_F(MaterialEffects, TheDefaultUniversalMaterialMatchesItsProcessorShading) {
  MaterialUniversal* material = AddUniversal();
  ASSERT_NE(material, nullptr);
  AddDirectionalLight();
  const auto pixels = DrawUniversal(material);
  material->CacheValues();
  // The pixels are spread from the middle to near the corners, so that the angle to the eye and
  // with it the highlight differs between them.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{32, 32}, {5, 60}, {50, 20}, {40, 27}, {60, 2}}) {
    ShadingPoint point = PointAt(x, y);
    // The light is directional, so the same vector is used for each point. The tolerance of 3 /
    // 255 allows for the shader's lower precision.
    const Color want = material->ShadeLight(point, Color{0, 0, 0, 1}, Color{1, 1, 1, 1}, toLight, toLight);
    ExpectColor(Frame::At(pixels, x, y),
                {static_cast<float>(want.red), static_cast<float>(want.green), static_cast<float>(want.blue), 1},
                "pixel " + std::to_string(x) + ", " + std::to_string(y), 3.0f / 255);
  }
}

// Without lights (the renderer's answer to "Lights Exclusion") a constant white diffuse
// environment lights the surface with its diffuse colour.
TEST_F(MaterialEffects, AWhiteDiffuseEnvironmentAloneShowsTheDiffuseColour) {
  MaterialUniversal* material = AddUniversal();
  ASSERT_NE(material, nullptr);
  auto* white = new WhiteEnvironment;
  white->SetDocument(&document, nullptr);
  ASSERT_TRUE(white->Init());
  Library().AddObject(white, nullptr);
  // Done before DrawUniversal, which fills the material's block and takes the irradiance from it.
  white->ComputeHarmonics();
  DataContainer* group = material->GetLevel2Attributes();
  group->SetBool(MaterialUniversal::kLightsExclusionId, true);
  group->SetColor(MaterialUniversal::kDiffuseColorId, Color{0.8, 0.4, 0.2, 1.0});
  group->SetBool(MaterialUniversal::kDiffuseEnvironmentDefaultId, false);
  group->GetLink(MaterialUniversal::kDiffuseEnvironmentLinkId)->SetTarget(&document, white->GetObjectId());
  AddDirectionalLight();
  // Overwrites the count of 2 that AddDirectionalLight has just set, so the order of these two
  // lines matters. The light's record stays in the buffer, and any light it still gave would push
  // the result above the diffuse colour.
  block.SetInt(1528, 0);
  const auto pixels = DrawUniversal(material);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{32, 32}, {3, 60}, {60, 3}}) {
    ExpectColor(Frame::At(pixels, x, y), {0.8f, 0.4f, 0.2f, 1}, "pixel " + std::to_string(x), 3.0f / 255);
  }
}

TEST_F(MaterialEffects, AlphaOfOneHalfBlendsHalfTheBackground) {
  MaterialUniversal* material = AddUniversal();
  ASSERT_NE(material, nullptr);
  AddDirectionalLight();
  const std::array<float, 4> background = {0.0f, 0.2f, 1.0f, 1.0f};
  // Drawn with blending on as well, so both images go through the same path; with alpha 1 it
  // yields the plain surface colour to compute the mix from.
  const auto opaque = DrawUniversal(material, background, true);
  DataContainer* group = material->GetLevel2Attributes();
  group->SetBool(MaterialUniversal::kAlphaSwitchId, true);
  group->SetFloat64(MaterialUniversal::kAlphaMultiplierId, 0.5);
  const auto blended = DrawUniversal(material, background, true);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{32, 32}, {8, 50}}) {
    const auto surface = Frame::At(opaque, x, y);
    const auto got = Frame::At(blended, x, y);
    // Alpha is left out, since the blend state combines it with different factors from the colour.
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(got[c], 0.5f * surface[c] + 0.5f * background[c], 2.0f / 255) << "channel " << c;
    }
  }
  // Guards against a surface that is black in both images, for which the comparison above could
  // hold without showing any lighting.
  EXPECT_GT(Frame::At(opaque, 32, 32)[0], 0.5f) << "the opaque surface is lit";
}

TEST_F(MaterialEffects, TheDebugMaterialShowsTheFrameOfAFaceTurnedToMinusZ) {
  auto* material = MaterialDebug::Create(&document);
  ASSERT_NE(material, nullptr);
  Library().AddObject(material, nullptr);
  const struct {
    std::int32_t mode;
    std::array<float, 4> colour;
  } cases[] = {{0, {0.5f, 0.5f, 0.0f, 1}}, {1, {1.0f, 0.5f, 0.5f, 1}}, {2, {0.5f, 1.0f, 0.5f, 1}},
               {7, {0.5f, 0.5f, 0.5f, 1}}};
  for (const auto& c : cases) {
    material->GetLevel2Attributes()->SetInt32(MaterialDebug::kModeId, c.mode);
    // The mode reaches the shader through the constant block, so the block is filled again after
    // each change of the attribute.
    material->FillConstantBlock();
    const auto pixels = Draw("d3d11shader_material_debug.fx", nullptr, material->GetConstantBlock(),
                             static_cast<UINT>(material->GetConstantBlockSize()));
    ExpectColor(Frame::At(pixels, 20, 40), c.colour, "mode " + std::to_string(c.mode), 1.0f / 255);
  }
  // Mode 3 shows the texture coordinates, u along x and v down the target.
  material->GetLevel2Attributes()->SetInt32(MaterialDebug::kModeId, 3);
  material->FillConstantBlock();
  const auto pixels = Draw("d3d11shader_material_debug.fx", nullptr, material->GetConstantBlock(),
                           static_cast<UINT>(material->GetConstantBlockSize()));
  // The centre of pixel (16, 48) lies at 16.5 and 48.5 of 64, so the expected values are about
  // 0.258 and 0.758. Different numbers for the two axes reveal a swap or a flipped v.
  ExpectColor(Frame::At(pixels, 16, 48), {16.5f / 64, 48.5f / 64, 0, 1}, "coordinates", 1.0f / 255);
}

// The reflection environment's cube at t8 in Direct3D's face order, looked up along the reflected
// direction turned by the environment's orientation.
TEST_F(MaterialEffects, ReflectionsReadTheEnvironmentCubeAlongTheTurnedDirection) {
  MaterialUniversal* material = AddUniversal();
  ASSERT_NE(material, nullptr);
  auto* environment = new WhiteEnvironment;
  environment->SetDocument(&document, nullptr);
  ASSERT_TRUE(environment->Init());
  Library().AddObject(environment, nullptr);
  DataContainer* group = material->GetLevel2Attributes();
  // With black diffuse, no highlight and a light count of 0, the reflection is the only thing left
  // that can colour the pixel.
  group->SetColor(MaterialUniversal::kDiffuseColorId, Color{0.0, 0.0, 0.0, 1.0});
  group->SetBool(MaterialUniversal::kSpecularSwitchId, false);
  group->SetBool(MaterialUniversal::kReflectanceSwitchId, true);
  group->SetColor(MaterialUniversal::kReflectanceColorId, Color{1.0, 1.0, 1.0, 1.0});
  group->SetFloat64(MaterialUniversal::kReflectanceIntensityId, 1.0);
  group->SetFloat64(MaterialUniversal::kReflectanceBlurrinessId, 0.0);
  group->SetBool(MaterialUniversal::kReflectanceEnvironmentDefaultId, false);
  group->GetLink(MaterialUniversal::kReflectanceEnvironmentLinkId)->SetTarget(&document, environment->GetObjectId());

  // Six different colours, so the result tells which face was hit. The order is +x, -x, +y, -y,
  // +z, -z.
  const std::array<std::array<std::uint8_t, 4>, 6> faces = {
      {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}}};
  std::vector<std::uint8_t> texels[6];
  D3D11_SUBRESOURCE_DATA init[6];
  for (int f = 0; f < 6; ++f) {
    for (int i = 0; i < 16; ++i) texels[f].insert(texels[f].end(), faces[f].begin(), faces[f].end());
    // A row of 4 texels takes 16 bytes and a face 64. The pointers lead into the texel vectors,
    // which must stay unchanged until the texture is created.
    init[f] = {texels[f].data(), 16, 64};
  }
  ID3D11Device* device = Device::Get().device;
  const D3D11_TEXTURE2D_DESC td = {4, 4, 1, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
  Ref<ID3D11Texture2D> cube;
  ASSERT_EQ(device->CreateTexture2D(&td, init, &cube), S_OK);
  Ref<ID3D11ShaderResourceView> cubeView;
  ASSERT_EQ(device->CreateShaderResourceView(cube, nullptr, &cubeView), S_OK);
  // Point sampling returns the pure colour of one face, without a mix of neighbours.
  const D3D11_SAMPLER_DESC sd = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP,
                                 D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_NEVER,
                                 {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(device->CreateSamplerState(&sd, &sampler), S_OK);
  ID3D11ShaderResourceView* views[] = {cubeView};
  ID3D11SamplerState* samplers[] = {sampler};
  // The cube goes to t8 and its sampler to s1. Both stay bound through the draws below, since the
  // drawing helpers do not use these slots.
  Device::Get().context->PSSetShaderResources(8, 1, views);
  Device::Get().context->PSSetSamplers(1, 1, samplers);

  // Straight at the quad the reflection goes back along -z; the orientation turns -z to +x.
  const struct {
    const char* what;
    std::array<float, 16> orientation;
    int face;
  } cases[] = {{"unturned", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 5},
               {"turned", {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, 0}};
  for (const auto& c : cases) {
    // The orientation lies at byte 320 of the global block, and DrawUniversal uploads the block
    // anew for each case.
    block.SetMatrix(320, c.orientation);
    const auto pixels = DrawUniversal(material);
    const auto& want = faces[static_cast<std::size_t>(c.face)];
    ExpectColor(Frame::At(pixels, 32, 32), {want[0] / 255.0f, want[1] / 255.0f, want[2] / 255.0f, 1}, c.what,
                2.0f / 255);
  }
  // Takes the cube off the shared context, so that later draws do not find it at t8.
  ID3D11ShaderResourceView* none[] = {nullptr};
  Device::Get().context->PSSetShaderResources(8, 1, none);
}

}  // namespace
}  // namespace QEL
