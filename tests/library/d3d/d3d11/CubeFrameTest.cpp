#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "../../nodes/NodeTestFixture.h"
#include "CubeScene.h"
#include "EngineFixture.h"
#include "ShippedEffects.h"
#include "support/TestView.h"
#include "library/d3d/d3d11/D3D11Light.h"
#include "library/d3d/d3d11/D3D11ResourceEvents.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/D3D11Surface.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3D11ViewBuffer.h"
#include "library/d3d/d3d11/DefaultMaterialConstants.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/GeometryRenderHooks.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/image/Bitmap.h"
#include "library/view/ControlView3D.h"
#include "library/shading/Material.h"
#include "platform/d3d11/NativeSurface.h"

namespace QEL::test {
namespace {

// A window of the memory surface provider, 64 x 64.
HWND CubeWindow() { return reinterpret_cast<HWND>(0x5160); }
bool ProvideCubeWindow(HWND window, NativeSurface* surface) {
  static std::vector<BYTE> pixels;
  if (window != CubeWindow()) return false;
  pixels.assign(64 * 64 * 4, 0);
  surface->kind = NativeSurfaceKind::Memory;
  surface->width = 64;
  surface->height = 64;
  surface->pixels = pixels.data();
  surface->pitch = 64 * 4;
  surface->presented = [](HWND, void*) {};
  return true;
}

class CubeFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSurfaceNodes();
    TestProgram().currentDocument = &document;
    CreateD3DResourceRegistry();
    ClearShaderCache();
    SetShaderResources(&ShippedEffectPackage());
    previousProvider = GetNativeSurfaceProvider();
    SetNativeSurfaceProvider(ProvideCubeWindow);
    InstallGeometryRenderHooks();
    SetDefaultMaterialSource([](Document*) -> Material* {
      static WhiteMaterial material;
      return &material;
    });
    ASSERT_TRUE(engine.InitCommon());
    node = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
    ASSERT_NE(node, nullptr);
    node->SetGeometry(SixQuadCube());
    node->EvaluateGeometry(false);
    ASSERT_NE(node->GetSurface(), nullptr);
  }
  void TearDown() override {
    SetDefaultMaterialSource(nullptr);
    for (std::int32_t kind : {D3DRenderEvent::KindSurface, D3DRenderEvent::KindSurfaceEdit, D3DRenderEvent::KindCurve,
                              D3DRenderEvent::KindCurveEdit})
      SetD3DResourceOwnerHooks(kind, nullptr);
    SetNativeSurfaceProvider(previousProvider);
    SetShaderResources(nullptr);
    ClearShaderCache();
    TestProgram().currentDocument = nullptr;
  }

  // The cube's resource for the engine, made by the surface event.
  D3D11Surface* SurfaceOf(D3DView& view) {
    D3DRenderEvent* event = view.CreateSurfaceEvent(nullptr, node, 0, false, false);
    if (!event) return nullptr;
    D3DResourceList* list = FindD3DResources(node->GetGeometryResourceId());
    D3DResource* resource = list ? list->FindForEngine(engine.GetEngineId()) : nullptr;
    return resource && resource->GetKind() == D3DResource::KindSurface ? static_cast<D3D11Surface*>(resource) : nullptr;
  }

  // Looking at the origin from +z+y at distance 6, 45-degree field.
  void Camera() {
    Matrix view, projection;
    view.SetLookAt(Vector{0, 2, 6, 1}, Vector{0, 0, 0, 1}, Vector{0, 1, 0, 0}, 0.0);
    projection.SetPerspective(0.5, 100.0, 45.0, 45.0);
    engine.SetViewProjection(view, projection);
    engine.SetWorldMatrix(Matrix::Identity());
    engine.SetShadingMode(1);
    // A light from over the camera's shoulder, as a viewport's headlight gives it.
    engine.SetAmbient(Color{0.2, 0.2, 0.2, 1.0});
    engine.SetDirectionalLight(0, Vector{-0.3, -0.4, -1.0, 0.0}, Color{0.8, 0.8, 0.8, 1.0});
    engine.SetLightCount(2);
    engine.UploadLights();
    engine.UpdateDrawConstants();
  }

  SceneDocument document;
  NodeSurfacePoly* node = nullptr;
  D3D11Engine engine{D3D11Engine::kWindowEngineId};
  NativeSurfaceProvider previousProvider = nullptr;
};

TEST_F(CubeFrame, TheWindowViewsSurfaceEventBuildsTheCubeOnce) {
  D3D11View view(&engine, nullptr, nullptr);
  view.SetViewportWindow(CubeWindow());
  view.Resize(64, 64);
  D3D11Surface* surface = SurfaceOf(view);
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(surface->IsReady());
  const D3D11VertexBuffer* shaded = surface->GetBuffer(D3D11Surface::BufferShaded);
  ASSERT_NE(shaded, nullptr);
  EXPECT_EQ(shaded->GetVertexCount(), 36);
  std::vector<std::pair<int, int>> commands;
  for (std::int32_t i = 0; i < shaded->GetCommands().GetCount(); ++i) {
    const DrawCommand& c = *shaded->GetCommands()[i];
    commands.push_back({c.kind, c.kind == DrawCommand::KindDraw ? c.count : (c.kind == DrawCommand::KindShading ? c.flag : c.value)});
  }
  const std::vector<std::pair<int, int>> expected = {
      {DrawCommand::KindShading, 0}, {DrawCommand::KindMaterial, -1}, {DrawCommand::KindDraw, 36}};
  EXPECT_EQ(commands, expected);
  const D3D11VertexBuffer* edges = surface->GetBuffer(D3D11Surface::BufferEdges);
  ASSERT_NE(edges, nullptr);
  EXPECT_EQ(edges->GetVertexCount(), 8);
  EXPECT_EQ(edges->GetIndexCount(), 24);
  EXPECT_EQ(SurfaceOf(view), surface) << "the next frame's event finds the built cube";
}

TEST_F(CubeFrame, TheOffscreenFrameShowsTheLitCubeOverTheBackground) {
  D3D11ViewBuffer view(&engine, 64, 64, 1);
  ASSERT_NE(view.GetTargetTexture(), nullptr);
  RenderContext context{&document, nullptr, &engine, &view};
  // The frame's set-up (lights, headlight, ambient) as the viewport runs it, then its camera.
  view.RenderView(context);
  Camera();
  ASSERT_NE(SurfaceOf(view), nullptr);
  std::unique_ptr<Bitmap> image(Bitmap::CreateNew(5, 64, 64));
  ASSERT_TRUE(image && image->GetPixels());
  ASSERT_TRUE(view.RenderView(context, 1, 0.0, image.get()));
  float background[4];
  D3D11Engine::GetSchemeColorFloat(0x2100, background);
  // Blue, green, red, alpha bytes.
  const std::uint8_t* corner = image->GetPixels();
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(corner[c], std::lround(background[2 - c] * 255.0f), 2) << "background channel " << c;
  const std::uint8_t* centre = image->GetPixels() + 4 * (32 * 64 + 32);
  int difference = 0, brightness = 0;
  for (int c = 0; c < 3; ++c) {
    difference += std::abs(centre[c] - corner[c]);
    brightness += centre[c];
  }
  EXPECT_GT(difference, 6) << "the cube covers the centre";
  EXPECT_GT(brightness, 30) << "and is lit, not black";
}

// A shadowed light over the cube: a spot (type 2) or point light (type 1) at (0, 5, 0) whose
// +z axis is turned onto -y, so that it looks down at the cube.
class LightOverCube {
 public:
  LightOverCube(D3D11Engine* engine, std::int32_t type) : light(engine, &node) {
    auto* nodeGroup = new DataContainer(u"", 0x100);
    Matrix world = Matrix::Identity();
    world.SetRotationX(90.0);
    world.m[1][3] = 5.0;
    nodeGroup->SetMatrix(Node::kWorldMatrixId, world);
    nodeGroup->SetVector(Node::kWorldPositionId, Vector{0.0, 5.0, 0.0, 1.0});
    tree.SetContainer(0x100, nodeGroup);
    auto* own = new DataContainer(u"", 0x200);
    tree.SetContainer(0x200, own);
    node.SetAttributeTree(&tree);
    own->SetInt32(D3D11Light::kTypeId, type);
    own->SetColor(D3D11Light::kColorId, Color{1.0, 1.0, 1.0, 1.0});
    own->SetFloat64(D3D11Light::kIntensityId, 1.0);
    own->SetFloat64(D3D11Light::kMaxRangeId, 50.0);
    own->SetFloat64(D3D11Light::kConeAngleId, 60.0);
    own->SetFloat64(D3D11Light::kPenumbraAngleId, 70.0);
    own->SetBool(D3D11Light::kEnableShadowsId, true);
    own->SetBool(D3D11Light::kShadowMapEnabledId, true);
  }
  ~LightOverCube() { node.SetAttributeTree(nullptr); }

  DataContainer tree{u"", 0};
  Node node;
  D3D11Light light;
};

// The saved map's grey at a pixel.
double GreyAt(const std::string& file, std::int32_t x, std::int32_t y) {
  std::unique_ptr<Bitmap> image(Bitmap::LoadFromFile(String::FromUtf8(file.c_str())));
  if (!image) {
    ADD_FAILURE() << "no image " << file;
    return -1.0;
  }
  Color c;
  image->GetPixel(c, PointInt{x, y});
  return c.red;
}

TEST_F(CubeFrame, EachShadowedLightRendersTheCubesDepthIntoItsMap) {
  char pattern[] = "/tmp/vantor-shadowXXXXXX";
  const std::string folder = mkdtemp(pattern);
  D3D11ViewBuffer view(&engine, 64, 64, 1);
  RenderContext context{&document, nullptr, &engine, &view};
  engine.SetShadingMode(1);
  TestView collector;
  collector.SetD3DView(&view);
  collector.SetDocument(&document);
  node->Draw(&collector);
  ASSERT_GT(view.GetEvents().GetCount(), 0);
  for (std::int32_t type : {2, 1}) {
    SCOPED_TRACE(type);
    LightOverCube over(&engine, type);
    over.light.Rebuild(&document);
    const bool cube = type == 1;
    D3D11ShadowArray& array = cube ? *engine.GetCubeShadows() : *engine.GetPlanarShadows();
    ASSERT_TRUE(array.Update(0, 2));
    ASSERT_NE(over.light.GetShadowMap(), nullptr);
    EXPECT_FALSE(over.light.GetShadowMap()->RenderShadowMap(context, over.light, array, &over.node, 2))
        << "outside the array";
    // The first map sees nothing, so that the images stretch the depths between the cube's
    // and the far plane's.
    D3D11ViewBuffer empty(&engine, 64, 64, 1);
    RenderContext nothing{&document, nullptr, &engine, &empty};
    ASSERT_TRUE(over.light.GetShadowMap()->RenderShadowMap(nothing, over.light, array, &over.node, 0));
    ASSERT_TRUE(over.light.GetShadowMap()->RenderShadowMap(context, over.light, array, &over.node, 1));
    ASSERT_TRUE(array.SaveShadowMaps(String::FromUtf8(folder.c_str()), u"Map"));
    // The second map holds the cube: nearer than the cleared far plane at its centre; a
    // cube map shows it on its -y face, the fourth of the six stacked.
    const std::string second = folder + "/Map_2.tga";
    const std::int32_t top = cube ? 3 * 64 : 0;
    EXPECT_LT(GreyAt(second, 32, top + 32), GreyAt(second, 1, top + 1) - 0.2) << "the cube is drawn";
    if (cube) {
      EXPECT_NEAR(GreyAt(second, 32, 32), GreyAt(second, 1, 1), 0.01) << "the +x face sees nothing";
    }
    EXPECT_NEAR(GreyAt(folder + "/Map_1.tga", 32, top + 32), GreyAt(folder + "/Map_1.tga", 1, top + 1), 0.01)
        << "the first map holds only the far plane";
  }
  view.DeleteEvents();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace QEL::test
