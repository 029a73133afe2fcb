#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "../../nodes/NodeTestFixture.h"
#include "CubeFrameFixture.h"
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
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/data/CustomDataView.h"
#include "library/image/Bitmap.h"
#include "library/view/ControlView3D.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialUniversal.h"
#include "platform/d3d11/NativeSurface.h"

namespace QEL::test {
namespace {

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

// A universal material drawn by the engine compiles its effect with the material's own defines
// and block: a green material without highlight shows the cube green, not in the node's red.
TEST_F(CubeFrame, AUniversalMaterialDrawsThroughItsOwnEffect) {
  static const bool registered =
      RegisterClass(u"Material Universal", u"Material Universal", MaterialUniversal::kUniversalClassId, -1,
                    MaterialUniversal::NewObject, MaterialUniversal::BuildAttributeTemplate);
  ASSERT_TRUE(registered);
  MaterialUniversal* universal = MaterialUniversal::Create(&document);
  ASSERT_NE(universal, nullptr);
  document.GetClassLibrary()->AddObject(universal, nullptr);
  universal->GetLevel2Attributes()->SetColor(MaterialUniversal::kDiffuseColorId, Color{0.0, 1.0, 0.0, 1.0});
  universal->GetLevel2Attributes()->SetBool(MaterialUniversal::kSpecularSwitchId, false);
  universal->FillConstantBlock();
  SetDefaultMaterial(universal);
  D3D11ViewBuffer view(&engine, 64, 64, 1);
  RenderContext context{&document, nullptr, &engine, &view};
  view.RenderView(context);
  Camera();
  ASSERT_NE(SurfaceOf(view), nullptr);
  std::unique_ptr<Bitmap> image(Bitmap::CreateNew(5, 64, 64));
  ASSERT_TRUE(image && image->GetPixels());
  ASSERT_TRUE(view.RenderView(context, 1, 0.0, image.get()));
  SetDefaultMaterial(&material);
  // Blue, green, red, alpha bytes.
  const std::uint8_t* centre = image->GetPixels() + (32 * 64 + 32) * 4;
  EXPECT_GT(centre[1], 30) << "green, lit";
  EXPECT_LT(centre[2], 3) << "not the node's red";
  EXPECT_LT(centre[0], 3);
}

// A shadowed light over the cube: a spot (type 2) or point light (type 1) at (0, 5, 0) whose
// +z axis is turned onto -y, so that it looks down at the cube.
class LightOverCube {
 public:
  LightOverCube(D3D11Engine* engine, std::int32_t type) : light(engine, &node) {
    tree.SetContainer(0x100, LookingDownFromAbove());
    tree.SetContainer(0x200, WhiteLight(type, 60.0, 70.0, true));
    node.SetAttributeTree(&tree);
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

class ShadowedFloor : public CubeFrame {
 protected:
  void SetUp() override {
    CubeFrame::SetUp();
    static const bool registered =
        RegisterClass(u"DocumentLight", u"Light", DocumentLight::kClassId, -1, DocumentLight::Make, nullptr);
    ASSERT_TRUE(registered);
    floor = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
    ASSERT_NE(floor, nullptr);
    floor->SetGeometry(Finished(Floor(-1.01, 5.0)));
    // The normals of the six quads point inwards: turned, the cube's faces look outwards.
    node->SetGeometry(Finished(SixQuadCube(), true));
    node->EvaluateGeometry(false);
    floor->EvaluateGeometry(false);
    ASSERT_TRUE(record.InitDefaultAttributes());
  }

  // A spot at (0, 5, 0) looking straight down.
  void AddSpotOverCube(bool shadows) {
    light = document.Add(DocumentLight::kClassId);
    ASSERT_NE(light, nullptr);
    DataContainer* tree = light->GetAttributeTree();
    ASSERT_NE(tree, nullptr);
    tree->SetContainer(0x100, LookingDownFromAbove());
    DataContainer* own = WhiteLight(2, 80.0, 90.0, shadows);
    own->SetFloat64(D3D11Light::kShadowMapBiasId, 0.01);
    tree->SetContainer(0x200, own);
  }

  // One offscreen frame as the render thread runs it: lights, events, shadow and reflection
  // maps, the colour pass; seen from the front and above.
  std::unique_ptr<Bitmap> RenderFrame() {
    D3D11ViewBuffer view(&engine, 64, 64, 1);
    RenderContext context{&document, &record, &engine, &view};
    EXPECT_TRUE(engine.UpdateLights(&document, &view, false));
    LookAt(Vector{0, 6, 7, 1}, Vector{0, -1, 0, 1}, 60.0, 2);
    TestView collector;
    collector.SetD3DView(&view);
    collector.SetDocument(&document);
    node->Draw(&collector);
    floor->Draw(&collector);
    EXPECT_TRUE(view.RenderShadowMaps(context, D3DEngine::PassPlanarShadows));
    EXPECT_TRUE(view.RenderReflectionMaps(context, D3DEngine::PassPlanarReflection));
    std::unique_ptr<Bitmap> image(Bitmap::CreateNew(5, 64, 64));
    EXPECT_TRUE(image && view.RenderView(context, D3DEngine::PassColor, 0.0, image.get()));
    return image;
  }

  static int Brightness(const Bitmap& image, PointInt at) {
    const std::uint8_t* p = image.GetPixels() + 4 * (at.y * 64 + at.x);
    return p[0] + p[1] + p[2];
  }

  NodeSurfacePoly* floor = nullptr;
  Node* light = nullptr;
  CustomDataView record;
};

TEST_F(ShadowedFloor, TheFloorIsDarkerInsideTheCubesShadowThanOutsideIt) {
  AddSpotOverCube(true);
  std::unique_ptr<Bitmap> image = RenderFrame();
  ASSERT_TRUE(image);
  // The light at height 5 throws the cube's top (height 1, half width 1) onto the floor 1.5
  // from the centre: the floor just in front of the cube is in its shadow, farther out it is lit.
  const PointInt shadowed = PixelOf(engine, Vector{0.0, -1.01, 1.25, 1.0});
  const PointInt lit = PixelOf(engine, Vector{0.0, -1.01, 2.5, 1.0});
  const PointInt litSide = PixelOf(engine, Vector{-2.5, -1.01, 1.25, 1.0});
  ASSERT_NE(shadowed.y, lit.y) << "the two floor points are apart on the screen";
  const int dark = Brightness(*image, shadowed);
  EXPECT_LT(dark + 60, Brightness(*image, lit)) << "behind the cube, seen from the light";
  EXPECT_LT(dark + 60, Brightness(*image, litSide)) << "beside the shadow";
}

TEST_F(ShadowedFloor, WithoutShadowsTheFloorNearTheCubeIsLitAsFarFromIt) {
  AddSpotOverCube(false);
  std::unique_ptr<Bitmap> image = RenderFrame();
  ASSERT_TRUE(image);
  const int near = Brightness(*image, PixelOf(engine, Vector{0.0, -1.01, 1.25, 1.0}));
  const int far = Brightness(*image, PixelOf(engine, Vector{0.0, -1.01, 2.5, 1.0}));
  EXPECT_GT(near, 60) << "the spot lights the floor";
  EXPECT_NEAR(near, far, 60) << "no shadow where no light casts one";
}

}  // namespace
}  // namespace QEL::test
