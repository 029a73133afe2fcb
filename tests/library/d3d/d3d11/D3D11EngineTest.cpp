/*
 * Follows an engine from initialisation to shutdown: the device, the objects shared by its views,
 * built-in programs, fixed states, samplers, the log, view notifications and the choice of a
 * headset adapter. The tests make their own engines, bring them up through one of the init calls
 * and inspect the real Direct3D objects by their descriptions and debug names. Built-in programs
 * exist from initialisation on but are compiled later, on first use or one at a time. The shader
 * sources, the shader cache and the log folder lie outside the engine, so their state has to be
 * set before the engine that depends on it.
 */
#include "library/d3d/d3d11/D3D11Engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11Font.h"
#include "library/d3d/d3d11/D3D11Gizmo.h"
#include "library/d3d/d3d11/D3D11Sampler.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"

namespace QEL {
namespace {

using test::EngineTest;

// Gives the name stored in the object's private data, or an empty string for a null object, a
// missing name or one longer than 127 bytes.
std::string DebugName(ID3D11DeviceChild* object) {
  char name[128] = {};
  UINT size = sizeof(name) - 1;
  if (!object || object->GetPrivateData(WKPDID_D3DDebugObjectName, &size, name) < 0) return std::string();
  // GetPrivateData has replaced size by the real length, so the string does not depend on a
  // terminating zero.
  return std::string(name, size);
}

// The buffer must not be null. The result is the size really allocated, after any rounding.
UINT BufferWidth(ID3D11Buffer* buffer) {
  D3D11_BUFFER_DESC desc{};
  buffer->GetDesc(&desc);
  return desc.ByteWidth;
}

TEST_F(EngineTest, InitialisesTheDeviceAndEverythingItsViewsShare) {
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  EXPECT_TRUE(engine.IsInitialised());
  ASSERT_NE(engine.GetDevice(), nullptr);
  // 0x20 is the BGRA support flag, which Direct2D needs to share the device. The debug flag 0x2 is
  // absent, and so the debug interface below is null.
  EXPECT_EQ(engine.GetDevice()->GetCreationFlags(), 0x20u);
  EXPECT_EQ(engine.GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0);
  EXPECT_EQ(engine.GetDebug(), nullptr);
  EXPECT_NE(engine.GetContext(), nullptr);
  EXPECT_NE(engine.GetDxgiDevice(), nullptr);
  EXPECT_NE(engine.GetDxgiAdapter(), nullptr);
  EXPECT_NE(engine.GetDxgiFactory(), nullptr);
  EXPECT_NE(engine.GetD2DFactory(), nullptr);
  EXPECT_NE(engine.GetD2DDevice(), nullptr);
  EXPECT_NE(engine.GetD2DContext(), nullptr);
  EXPECT_NE(engine.GetDrawingStateBlock(), nullptr);
  EXPECT_NE(engine.GetDWriteFactory(), nullptr);
  ASSERT_NE(engine.GetConsoleFont(), nullptr);
  ASSERT_NE(engine.GetConsoleFont()->GetTextFormat(), nullptr);
  EXPECT_EQ(engine.GetConsoleFont()->GetTextFormat()->GetFontSize(), 10.0f);
  EXPECT_EQ(engine.GetConsoleFont()->GetTextFormat()->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_CENTER);
  EXPECT_NE(engine.GetConsoleFont()->GetBrush(), nullptr);

  EXPECT_EQ(D3D11ConstantBuffer::GetBufferSize(GlobalConstantBlock::kSize), 1600);
  EXPECT_EQ(BufferWidth(engine.GetGlobalConstants()->GetBuffer()), 1600u);
  // Constant buffer sizes go up to the next multiple of 16 even if they are one already: 32768
  // becomes 32784, and 400 becomes 416 below.
  EXPECT_EQ(BufferWidth(engine.GetSamplePatterns()->GetBuffer()), 32784u);
  EXPECT_EQ(BufferWidth(engine.GetHarmonicsConstants()->GetBuffer()), 416u);
  ASSERT_NE(engine.GetLightBuffer()->GetBuffer(), nullptr);
  D3D11_BUFFER_DESC lights{};
  engine.GetLightBuffer()->GetBuffer()->GetDesc(&lights);
  // Sixteen records of 300 bytes each.
  EXPECT_EQ(lights.ByteWidth, 4800u);
  EXPECT_EQ(lights.StructureByteStride, 300u);
  EXPECT_NE(engine.GetLightBuffer()->GetShaderResourceView(), nullptr);
  EXPECT_NE(engine.GetLightBuffer()->GetUnorderedAccessView(), nullptr);

  // A gizmo's index is also its kind, from 0 to 7; indexes on either side give null rather than
  // reading past the table.
  for (std::int32_t kind = 0; kind < 8; ++kind) {
    ASSERT_NE(engine.GetGizmo(kind), nullptr) << kind;
    EXPECT_EQ(engine.GetGizmo(kind)->GetGizmoKind(), kind);
  }
  EXPECT_EQ(engine.GetGizmo(8), nullptr);
  EXPECT_EQ(engine.GetGizmo(-1), nullptr);
  EXPECT_FALSE(engine.GetPlanarShadows()->IsCube());
  EXPECT_TRUE(engine.GetCubeShadows()->IsCube());
  EXPECT_EQ(DebugName(engine.GetWhiteTexture()->GetTexture()), "Texture - System White");
  EXPECT_EQ(DebugName(engine.GetBlackCube()->GetTexture()), "Texture (CubeMap) - System Black");
  EXPECT_TRUE(engine.GetWhiteCube()->HasFlag(D3D11Texture::FlagCube));
  EXPECT_FALSE(engine.GetBlackTexture()->HasFlag(D3D11Texture::FlagCube));
  ASSERT_NE(engine.GetDefaultEnvironment(), nullptr);
  // The default environment belongs to no scene node, but its irradiance texture must be there
  // from the start.
  EXPECT_EQ(engine.GetDefaultEnvironment()->GetNode(), nullptr);
  EXPECT_NE(engine.GetDefaultEnvironment()->GetIrradiance()->GetShaderResourceView(), nullptr);
  // The record exists at once but holds no programs and no constants yet.
  ASSERT_NE(engine.GetEnvironmentProgramRecord(), nullptr);
  EXPECT_EQ(engine.GetEnvironmentProgramRecord()->GetClassId(), 0);
  EXPECT_EQ(engine.GetEnvironmentProgramRecord()->GetPrograms().GetCount(), 0);
  EXPECT_EQ(engine.GetEnvironmentProgramRecord()->GetConstants(), nullptr);
}

TEST_F(EngineTest, BuiltInProgramsFollowTheTableOfLayouts) {
  struct Row {
    D3D11Engine::Program program;
    const char* file;
    std::int32_t stride;
    bool geometryShader;
  };
  // Two programs use the same shadow map file with the same stride, so a file name does not
  // identify a program. Only the gizmo program goes without a geometry shader.
  const Row rows[] = {
      {D3D11Engine::ProgramGizmo, "d3d11shader_base_gizmo.fx", 24, false},
      {D3D11Engine::ProgramLines, "d3d11shader_base_line.fx", 28, true},
      {D3D11Engine::ProgramLines2D, "d3d11shader_base_line_2d.fx", 36, true},
      {D3D11Engine::ProgramPoints, "d3d11shader_base_point.fx", 28, true},
      {D3D11Engine::ProgramPolygons, "d3d11shader_base_poly.fx", 28, true},
      {D3D11Engine::ProgramMaterialDefault, "d3d11shader_material_default.fx", 56, true},
      {D3D11Engine::ProgramShadowTriangles, "d3d11shader_shadow_map.fx", 12, true},
      {D3D11Engine::ProgramShadowPlanar, "d3d11shader_shadow_map.fx", 12, true},
      {D3D11Engine::ProgramShadowCube, "d3d11shader_shadow_map_cube.fx", 12, true},
      {D3D11Engine::ProgramCurve, "d3d11shader_curve.fx", 28, true},
      {D3D11Engine::ProgramCurveEditEdges, "d3d11shader_curve_edit_edge.fx", 28, true},
      {D3D11Engine::ProgramCurveEditVertices, "d3d11shader_curve_edit_vertex.fx", 28, true},
      {D3D11Engine::ProgramSurfaceEdges, "d3d11shader_surface_base_edge.fx", 12, true},
      {D3D11Engine::ProgramSurfaceVertices, "d3d11shader_surface_base_vertex.fx", 12, true},
      {D3D11Engine::ProgramSurfaceEditEdges, "d3d11shader_surface_edit_edge.fx", 28, true},
      {D3D11Engine::ProgramSurfaceEditPolygons, "d3d11shader_surface_edit_poly.fx", 48, true},
      {D3D11Engine::ProgramSurfaceEditVertices, "d3d11shader_surface_edit_vertex.fx", 28, true},
      {D3D11Engine::ProgramEnvironment, "d3d11shader_surface_environment.fx", 20, true},
  };
  // A program added to the enumeration without a row here stops the build.
  static_assert(sizeof(rows) / sizeof(rows[0]) == D3D11Engine::ProgramCount, "every built-in program");
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  for (const Row& row : rows) {
    const ShaderProgram* program = engine.GetProgram(row.program);
    ASSERT_NE(program, nullptr) << row.file;
    EXPECT_EQ(program->GetFile().ToUtf8(), row.file);
    EXPECT_EQ(program->GetStride(), row.stride) << row.file;
    // Nothing in this test calls Apply, so asking a program about its state or its shaders has to
    // compile it.
    EXPECT_TRUE(program->IsUsable()) << row.file;
    EXPECT_EQ(program->GetGeometryShader() != nullptr, row.geometryShader) << row.file;
    EXPECT_EQ(program->GetDefines(), nullptr);
    EXPECT_EQ(DebugName(program->GetVertexShader()), std::string("Vertex Shader - ") + row.file);
    EXPECT_EQ(DebugName(program->GetInputLayout()), std::string("Input Layout - ") + row.file);
    EXPECT_EQ(DebugName(program->GetPixelShader()), std::string("Pixel Shader - ") + row.file);
  }
  // The compute programs come from one source file, hence the same debug name for each.
  for (std::int32_t i = 0; i < D3D11Engine::ComputeCount; ++i) {
    const ComputeProgram* program = engine.GetComputeProgram(static_cast<D3D11Engine::Compute>(i));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(DebugName(program->GetShader()), "Compute Shader - d3d11shader_cs_harmonics.hlsl");
  }
}

// Compiling every effect held the first frame back: a program is made when first used, and the
// rest one at a time when idle time asks, so that a later first use does not wait either.
TEST_F(EngineTest, ProgramsAreMadeOnFirstUseOrOneAtATimeWhenIdle) {
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  // The cache is not part of the engine, so this holds only if it was empty before the test began.
  EXPECT_EQ(GetShaderCacheCount(), 0) << "nothing compiled before a program is used";
  const ShaderProgram* gizmo = engine.GetProgram(D3D11Engine::ProgramGizmo);
  ASSERT_NE(gizmo, nullptr);
  // Fetching a program does not compile it; the Apply call below does.
  EXPECT_TRUE(gizmo->IsDeferred());
  gizmo->Apply();
  EXPECT_FALSE(gizmo->IsDeferred());
  EXPECT_TRUE(gizmo->IsUsable());
  // The gizmo program has no geometry stage, so two compiled stages are all it adds.
  EXPECT_EQ(GetShaderCacheCount(), 2) << "its vertex and pixel code only";
  // Each call makes one program, and false means that none is left. The gizmo program is already
  // made and is not counted again: 17 of the 18 drawing programs remain, plus the compute
  // programs.
  std::int32_t realized = 0;
  while (engine.RealizeNextProgram()) ++realized;
  EXPECT_EQ(realized, D3D11Engine::ProgramCount - 1 + D3D11Engine::ComputeCount);
  // Taken after the last program was made; the queries below must not raise it.
  const std::int32_t compiled = GetShaderCacheCount();
  for (std::int32_t i = 0; i < D3D11Engine::ProgramCount; ++i) {
    const ShaderProgram* program = engine.GetProgram(static_cast<D3D11Engine::Program>(i));
    EXPECT_FALSE(program->IsDeferred()) << i;
    EXPECT_TRUE(program->IsUsable()) << i;
  }
  EXPECT_NE(engine.GetComputeProgram(D3D11Engine::ComputeReduce)->GetShader(), nullptr);
  EXPECT_EQ(GetShaderCacheCount(), compiled) << "nothing compiled twice";
}

TEST_F(EngineTest, WithoutEffectsTheEngineStillInitialisesAndItsProgramsApplyNothing) {
  // The sources are taken away before the engine is made, so that no effect can be found.
  SetShaderResources(nullptr);
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  for (std::int32_t i = 0; i < D3D11Engine::ProgramCount; ++i) {
    const ShaderProgram* program = engine.GetProgram(static_cast<D3D11Engine::Program>(i));
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsUsable());
    // Drawing code may apply a program without asking whether it is usable, so this call must
    // return quietly.
    program->Apply();
  }
  EXPECT_EQ(engine.GetComputeProgram(D3D11Engine::ComputeIntegrate)->GetShader(), nullptr);
  // A failed compilation leaves no entry in the cache.
  EXPECT_EQ(GetShaderCacheCount(), 0);
}

TEST_F(EngineTest, NamedStatesCarryTheirSettingsAndDebugNames) {
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  const struct {
    D3D11Engine::RasterState state;
    const char* name;
    D3D11_CULL_MODE cull;
  } rasters[] = {{D3D11Engine::RasterDefault, "Raster - Default", D3D11_CULL_BACK},
                 {D3D11Engine::RasterNoCull, "Raster - No Cull", D3D11_CULL_NONE},
                 {D3D11Engine::RasterInvertedCull, "Raster - Inverted Cull", D3D11_CULL_FRONT}};
  // The three states differ in their cull mode only; the other settings are checked to be equal.
  for (const auto& row : rasters) {
    ID3D11RasterizerState* state = engine.GetRasterState(row.state);
    ASSERT_NE(state, nullptr);
    D3D11_RASTERIZER_DESC desc{};
    state->GetDesc(&desc);
    EXPECT_EQ(desc.CullMode, row.cull) << row.name;
    EXPECT_EQ(desc.FillMode, D3D11_FILL_SOLID);
    // Counter-clockwise triangles are the front faces, the opposite of Direct3D's default. Culling
    // the back therefore removes clockwise ones.
    EXPECT_TRUE(desc.FrontCounterClockwise);
    EXPECT_TRUE(desc.DepthClipEnable);
    EXPECT_FALSE(desc.ScissorEnable);
    EXPECT_TRUE(desc.MultisampleEnable);
    EXPECT_TRUE(desc.AntialiasedLineEnable);
    EXPECT_EQ(DebugName(state), row.name);
  }
  const struct {
    D3D11Engine::BlendState state;
    const char* name;
    BOOL blend;
    D3D11_BLEND source;
    D3D11_BLEND destination;
  } blends[] = {{D3D11Engine::BlendSimple, "Blend State - Simple", TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA},
                {D3D11Engine::BlendNone, "Blend State - None", FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO}};
  for (const auto& row : blends) {
    ID3D11BlendState* state = engine.GetBlendState(row.state);
    ASSERT_NE(state, nullptr);
    D3D11_BLEND_DESC desc{};
    state->GetDesc(&desc);
    EXPECT_EQ(desc.RenderTarget[0].BlendEnable, row.blend) << row.name;
    EXPECT_EQ(desc.RenderTarget[0].SrcBlend, row.source);
    EXPECT_EQ(desc.RenderTarget[0].DestBlend, row.destination);
    // The alpha factors are the same in both states; where blending is off they have no effect.
    EXPECT_EQ(desc.RenderTarget[0].SrcBlendAlpha, D3D11_BLEND_SRC_ALPHA);
    EXPECT_EQ(desc.RenderTarget[0].DestBlendAlpha, D3D11_BLEND_DEST_ALPHA);
    EXPECT_EQ(desc.RenderTarget[0].RenderTargetWriteMask, D3D11_COLOR_WRITE_ENABLE_ALL);
    // Only target 0 is set up; the entry for target 1 stays at zero.
    EXPECT_EQ(desc.RenderTarget[1].BlendEnable, FALSE);
    EXPECT_EQ(desc.RenderTarget[1].RenderTargetWriteMask, 0);
    EXPECT_EQ(DebugName(state), row.name);
  }
  const struct {
    D3D11Engine::DepthState state;
    const char* name;
    D3D11_DEPTH_WRITE_MASK write;
    D3D11_COMPARISON_FUNC function;
  } depths[] = {
      {D3D11Engine::DepthDefault, "Depth State - Default", D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS_EQUAL},
      {D3D11Engine::DepthAlways, "Depth State - Always", D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_ALWAYS}};
  // The default state lets equal depths pass, so a surface can be drawn again over itself. The
  // other one passes everything and writes no depth, so what it draws covers the picture but
  // leaves the depth buffer as it was. Depth testing stays enabled in both.
  for (const auto& row : depths) {
    ID3D11DepthStencilState* state = engine.GetDepthState(row.state);
    ASSERT_NE(state, nullptr);
    D3D11_DEPTH_STENCIL_DESC desc{};
    state->GetDesc(&desc);
    EXPECT_TRUE(desc.DepthEnable);
    EXPECT_EQ(desc.DepthWriteMask, row.write) << row.name;
    EXPECT_EQ(desc.DepthFunc, row.function);
    EXPECT_FALSE(desc.StencilEnable);
    EXPECT_EQ(desc.StencilReadMask, 0xFF);
    EXPECT_EQ(desc.FrontFace.StencilFunc, D3D11_COMPARISON_ALWAYS);
    EXPECT_EQ(desc.BackFace.StencilPassOp, D3D11_STENCIL_OP_KEEP);
    EXPECT_EQ(DebugName(state), row.name);
  }
}

TEST_F(EngineTest, ThirteenSamplersOnTheirSlots) {
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  const D3D11_TEXTURE_ADDRESS_MODE modes[3] = {D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_MIRROR,
                                                D3D11_TEXTURE_ADDRESS_CLAMP};
  for (std::int32_t u = 0; u < 3; ++u) {
    for (std::int32_t v = 0; v < 3; ++v) {
      // The first nine samplers cover each pair of address modes: u = 1 and v = 2 give index 5,
      // mirrored across and clamped down. They share slot 0, so binding one replaces another.
      const D3D11Sampler* sampler = engine.GetSampler(3 * u + v);
      ASSERT_NE(sampler, nullptr);
      EXPECT_EQ(sampler->GetSlot(), 0);
      D3D11_SAMPLER_DESC desc{};
      sampler->GetState()->GetDesc(&desc);
      EXPECT_EQ(desc.AddressU, modes[u]);
      EXPECT_EQ(desc.AddressV, modes[v]);
      EXPECT_EQ(desc.AddressW, D3D11_TEXTURE_ADDRESS_WRAP);
      EXPECT_EQ(desc.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
      EXPECT_EQ(DebugName(sampler->GetState()), "Sampler State");
    }
  }
  // These four have slots of their own, 1 to 4, and so can stay bound beside any of the first
  // nine.
  const struct {
    std::int32_t index;
    std::int32_t slot;
    D3D11_FILTER filter;
    D3D11_TEXTURE_ADDRESS_MODE address;
    // A border of 1e14 lies beyond any usual depth. With the LESS comparison a reference outside
    // the texture is smaller than the border and passes.
    float border;
    D3D11_COMPARISON_FUNC comparison;
  } special[] = {
      {9, 1, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_WRAP, 0.0f, D3D11_COMPARISON_NEVER},
      {10, 2, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_BORDER, 0.0f, D3D11_COMPARISON_NEVER},
      {11, 3, D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_BORDER, 1e14f, D3D11_COMPARISON_NEVER},
      {12, 4, D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_BORDER, 1e14f, D3D11_COMPARISON_LESS},
  };
  for (const auto& row : special) {
    const D3D11Sampler* sampler = engine.GetSampler(row.index);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->GetSlot(), row.slot);
    D3D11_SAMPLER_DESC desc{};
    sampler->GetState()->GetDesc(&desc);
    EXPECT_EQ(desc.Filter, row.filter) << row.index;
    EXPECT_EQ(desc.AddressU, row.address);
    EXPECT_EQ(desc.AddressW, row.address);
    EXPECT_EQ(desc.BorderColor[0], row.border);
    EXPECT_EQ(desc.ComparisonFunc, row.comparison);
    // No upper limit on the mip level.
    EXPECT_EQ(desc.MaxLOD, D3D11_FLOAT32_MAX);
  }
  // Thirteen samplers take the indexes 0 to 12; anything outside gives null.
  EXPECT_EQ(engine.GetSampler(13), nullptr);
  EXPECT_EQ(engine.GetSampler(-1), nullptr);
}

TEST_F(EngineTest, SamplerModesOutsideTheTableKeepWrap) {
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  D3D11Sampler sampler(&engine, 0);
  // The arguments are the filter, then the modes for u and v: 1 is mirror and 2 is clamp.
  ASSERT_TRUE(sampler.Init(0, 1, 2));
  D3D11_SAMPLER_DESC desc{};
  sampler.GetState()->GetDesc(&desc);
  EXPECT_EQ(desc.AddressU, D3D11_TEXTURE_ADDRESS_MIRROR);
  EXPECT_EQ(desc.AddressV, D3D11_TEXTURE_ADDRESS_CLAMP);
  EXPECT_EQ(desc.AddressW, D3D11_TEXTURE_ADDRESS_WRAP);
  // Mode 5 is not in the table of three and falls back to wrap. Init may be called again on the
  // same sampler, so the state is fetched anew before each check.
  ASSERT_TRUE(sampler.Init(0, 5, 5));
  sampler.GetState()->GetDesc(&desc);
  EXPECT_EQ(desc.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
  EXPECT_EQ(desc.AddressV, D3D11_TEXTURE_ADDRESS_WRAP);
  // An unknown filter falls back as well, to linear.
  ASSERT_TRUE(sampler.Init(9, 0, 0));
  sampler.GetState()->GetDesc(&desc);
  EXPECT_EQ(desc.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
  EXPECT_EQ(desc.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
}

TEST_F(EngineTest, ConstantBufferSizesRoundToTheNextSixteenAbove) {
  // The rule is size / 16 * 16 + 16 in whole numbers: 17 gives 16 + 16 = 32, and 16 also gives 32.
  // The result is at least one byte larger than the request.
  const std::int32_t cases[][2] = {{16, 32}, {304, 320}, {1584, 1600}, {400, 416}, {32768, 32784}, {1, 16}, {17, 32}};
  for (const auto& row : cases) EXPECT_EQ(D3D11ConstantBuffer::GetBufferSize(row[0]), row[1]) << row[0];
}

TEST_F(EngineTest, DebugModeAddsTheDebugLayerAndLogsLifecycle) {
  UseLogFolder();
  {
    // The inner scope destroys the engine before the log is read, so that the shutdown lines are
    // in it.
    D3D11Engine engine(D3D11Engine::kWindowEngineId);
    EXPECT_EQ(D3D11Engine::GetDeviceFlags(), 0x22u);
    ASSERT_TRUE(engine.Init(nullptr));
    // 0x22 is BGRA support together with the debug flag 0x2, which is what makes the debug
    // interface available.
    EXPECT_EQ(engine.GetDevice()->GetCreationFlags(), 0x22u);
    EXPECT_NE(engine.GetDebug(), nullptr);
  }
  const std::string log = ReadLog();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // log begins with the header.
  EXPECT_EQ(log.rfind("***** Direct3D Log *****\n\n", 0), 0u);
  EXPECT_NE(log.find("Event: D3D11Engine::Init\n"), std::string::npos);
  EXPECT_NE(log.find("Event: D3D11Engine::Shutdown\n"), std::string::npos);
  EXPECT_NE(log.find("Stopping log\n"), std::string::npos);
}

TEST_F(EngineTest, TwoEnginesAliveKeepTheLinesOfBoth) {
  UseLogFolder();
  // Held by pointers so that the test can choose the order in which the engines end.
  auto first = std::make_unique<D3D11Engine>(D3D11Engine::kWindowEngineId);
  auto second = std::make_unique<D3D11Engine>(D3D11Engine::kHeadsetEngineId);
  first->LogEvent(u"first engine");
  second->LogEvent(u"second engine");
  // The end of one engine must not close the log for the other, which writes another line just
  // after this.
  second.reset();
  first->LogError(u"first engine again");
  first.reset();
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Event: first engine\n"), std::string::npos);
  EXPECT_NE(log.find("Event: second engine\n"), std::string::npos);
  EXPECT_NE(log.find("Error: first engine again\n"), std::string::npos);
}

TEST_F(EngineTest, AMissingEffectIsLoggedAndLeavesAnUnusableProgram) {
  UseLogFolder();
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  ShaderProgram program(&engine);
  // One position of three floats, 12 bytes, which matches the stride passed to Create.
  const D3D11_INPUT_ELEMENT_DESC element{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                                         D3D11_INPUT_PER_VERTEX_DATA, 0};
  program.Create(u"d3d11shader_not_there.fx", nullptr, &element, 1, 12, true);
  EXPECT_FALSE(program.IsUsable());
  // The engine is still alive here, so the line must have reached the file without waiting for
  // shutdown.
  EXPECT_NE(ReadLog().find("Error: Failed to compile vertex shader: d3d11shader_not_there.fx - Message: Failed "
                           "(S_FALSE)\n"),
            std::string::npos);
}

TEST_F(EngineTest, AGeometryStageThatFailsToCompileIsLogged) {
  UseLogFolder();
  // The effect has a vertex and a pixel entry but no geometry entry, while the last argument of
  // Create asks for one.
  effects.Put("d3d11shader_no_gs.fx",
              "float4 VS(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n"
              "float4 PS() : SV_Target { return float4(1, 0, 0, 1); }\n");
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  ShaderProgram program(&engine);
  const D3D11_INPUT_ELEMENT_DESC element{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                                         D3D11_INPUT_PER_VERTEX_DATA, 0};
  program.Create(u"d3d11shader_no_gs.fx", nullptr, &element, 1, 12, true);
  // A missing geometry stage does not make a program unusable; the failure shows in the log and in
  // the null shader.
  EXPECT_TRUE(program.IsUsable());
  EXPECT_EQ(program.GetGeometryShader(), nullptr);
  EXPECT_NE(ReadLog().find("Error: Failed to compile geometry shader: d3d11shader_no_gs.fx"), std::string::npos);
}

TEST_F(EngineTest, ShutdownTwiceReleasesNothingMoreAndForgetsTheEngineIdsResources) {
  class Resource : public D3DResource {
   public:
    Resource(D3D11Engine* engine, std::int32_t id) : D3DResource(engine, KindSurface, id) {}
  };
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine.InitCommon());
  D3DResourceList* list = RegisterD3DResourceList();
  ASSERT_NE(list, nullptr);
  // One list holds a resource for each of two engines. The second has a null engine pointer, so
  // only the id can tell whose it is.
  list->Add(new Resource(&engine, D3D11Engine::kRenderEngineId));
  list->Add(new Resource(nullptr, D3D11Engine::kWindowEngineId));
  EXPECT_NE(engine.FindResource(list->GetResourceId()), nullptr);

  EXPECT_TRUE(engine.Shutdown());
  EXPECT_FALSE(engine.IsInitialised());
  EXPECT_EQ(engine.GetDevice(), nullptr);
  EXPECT_EQ(engine.GetProgram(D3D11Engine::ProgramGizmo), nullptr);
  EXPECT_EQ(engine.GetGizmo(0), nullptr);
  EXPECT_EQ(engine.GetSampler(0), nullptr);
  EXPECT_EQ(engine.GetWhiteTexture(), nullptr);
  // Shutdown removes the resources filed under its own engine id and leaves those of other engines
  // in the same list.
  EXPECT_EQ(list->FindForEngine(D3D11Engine::kRenderEngineId), nullptr);
  EXPECT_NE(list->FindForEngine(D3D11Engine::kWindowEngineId), nullptr);
  // The second call finds nothing to release and still reports success.
  EXPECT_TRUE(engine.Shutdown());
  EXPECT_EQ(engine.GetDevice(), nullptr);

  // A new engine of the same id starts from nothing.
  D3D11Engine next(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(next.InitCommon());
  EXPECT_EQ(next.FindResource(list->GetResourceId()), nullptr);
  // The serial tells two engines apart that share an id, which the id alone cannot do.
  EXPECT_NE(next.GetSerial(), engine.GetSerial());
  // The list has outlived the first engine and still holds the window engine's resource, so the
  // test releases it.
  ReleaseD3DResources(list->GetResourceId());
}

TEST_F(EngineTest, LostAndResetDevicePassThroughTheViewsInOrder) {
  // Writes each call into a shared string and gives a fixed answer, which makes both the order and
  // the stopping point visible.
  class View : public D3DView {
   public:
    View(std::string* calls, const char* name, bool answer)
        : D3DView(nullptr, nullptr, nullptr), calls(calls), name(name), answer(answer) {}
    bool OnLostDevice() override {
      *calls += std::string("lost ") + name + ";";
      return answer;
    }
    bool OnResetDevice() override {
      *calls += std::string("reset ") + name + ";";
      return answer;
    }
    std::string* calls;
    const char* name;
    bool answer;
  };
  D3D11Engine engine(D3D11Engine::kWindowEngineId);
  // With no views registered there is nothing that could fail, so the answer is true.
  EXPECT_TRUE(engine.OnResetDevice());
  std::string calls;
  View a(&calls, "a", true);
  View b(&calls, "b", false);
  View c(&calls, "c", true);
  engine.AddView(&a);
  engine.AddView(&b);
  engine.AddView(&c);
  // The first view that answers false ends the round: b fails, c is not asked, and the engine
  // passes the failure on.
  EXPECT_FALSE(engine.OnLostDevice());
  EXPECT_FALSE(engine.OnResetDevice());
  EXPECT_EQ(calls, "lost a;lost b;reset a;reset b;");
  // The views' owners delete them: shut-down only forgets them.
  engine.Shutdown();
  EXPECT_EQ(engine.GetViews().GetCount(), 0);
}

TEST_F(EngineTest, TheHeadsetAdapterMustMatchItsLuid) {
  D3D11Engine engine(D3D11Engine::kHeadsetEngineId);
  // No adapter has this made-up LUID. The call must fail without falling back to another adapter,
  // so no device appears.
  EXPECT_FALSE(engine.InitOculusAdapter(LUID{0xDEAD, 7}));
  EXPECT_EQ(engine.GetDevice(), nullptr);

  // Asks DXGI for the first real adapter to get a LUID that is sure to match.
  IDXGIFactory2* factory = nullptr;
  ASSERT_GE(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), 0);
  IDXGIAdapter* adapter = nullptr;
  ASSERT_GE(factory->EnumAdapters(0, &adapter), 0);
  DXGI_ADAPTER_DESC desc{};
  adapter->GetDesc(&desc);
  // The description is a copy, so adapter and factory can be released before its LUID is used.
  adapter->Release();
  factory->Release();
  ASSERT_TRUE(engine.InitOculusAdapter(desc.AdapterLuid));
  ID3D11Device* device = engine.GetDevice();
  EXPECT_NE(device, nullptr);
  // What the headset made stays in use.
  EXPECT_TRUE(engine.InitCommon());
  // InitCommon adds the shared objects to the existing device; replacing it would lose the adapter
  // that was matched to the headset.
  EXPECT_EQ(engine.GetDevice(), device);
}

}  // namespace
}  // namespace QEL
