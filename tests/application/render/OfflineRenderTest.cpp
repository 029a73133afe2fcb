/*
 * Renders a range of frames through the offline render window and inspects the image files it
 * saves. The fixture places one cube in a new scene, gives the renderer a front view and writes
 * into a temporary folder. A test may animate the cube first; it then starts the render, runs it
 * to the end and loads the images back from disk. The active view, the current document and the
 * renderer factory are shared by the process, so TearDown clears them before the objects they
 * refer to are destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "../../library/d3d/d3d11/CubeScene.h"
#include "../../library/d3d/d3d11/ShippedEffects.h"
#include "../document/DocumentFixture.h"
#include "RenderWindowRun.h"
#include "application/RenderProperties.h"
#include "application/WindowRender.h"
#include "application/WindowRenderSource.h"
#include "library/d3d/d3d11/D3D11ResourceEvents.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/DefaultMaterialConstants.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/image/Bitmap.h"
#include "library/shading/Material.h"
#include "platform/gdiplus/Gdiplus.h"

namespace QEL::test {
namespace {

using RP = RenderProperties;

class OfflineRender : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    GdiplusStartupInput input;
    GdiplusStartup(&token, &input, nullptr);
    ASSERT_TRUE(RP::RegisterTemplate());
    DrawSurfacesThroughShippedEffects();
    document = NewScene();
    services.currentDocument = document.get();
    auto* cube = static_cast<NodeSurfacePoly*>(CreateObjectOfClass(document.get(), nullptr, NodeSurfacePoly::kClassId));
    ASSERT_NE(cube, nullptr);
    document->GetClassLibrary()->AddObject(cube, nullptr);
    // The class library makes the cube part of the document, and linking it below the root node
    // puts it into the scene that is drawn.
    Node::AddChild(Node::FromObject(document->GetRootNode()), cube, nullptr);
    cube->SetGeometry(SixQuadCube());
    document->FinishSceneEdit();
    // The local variable hides the field of the same name, hence the explicit this.
    this->cube = cube;

    // A front view of the origin, six units high, shaded.
    view.reset(static_cast<CustomDataView*>(CustomDataView::Create()));
    ASSERT_TRUE(view->InitDefaultAttributes());
    DataContainer* attributes = view->GetAttributes();
    attributes->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kFront);
    attributes->SetVector(CustomDataView::kCenterId, Vector{0, 0, 0, 1});
    attributes->SetVector(CustomDataView::kExtentId, Vector{6, 6, 6, 0});
    attributes->SetInt32(CustomDataView::kShadingModeId, 1);
    // The renderer is given a plain pointer while the fixture keeps ownership, so the view must
    // outlive every render and be withdrawn before it is reset.
    WindowRender::SetActiveViewRecord(view.get());

    DataContainer* render = document->GetRenderSettings();
    ASSERT_NE(render, nullptr);
    char pattern[] = "/tmp/vantor-offlineXXXXXX";
    folder = mkdtemp(pattern);
    render->SetString(RP::kOutputFolderId, String::FromUtf8(folder.c_str()));
    render->SetString(RP::kOutputFileId, u"Cube");
    render->SetInt32(RP::kOutputWidthId, 48);
    render->SetInt32(RP::kOutputHeightId, 48);
    render->SetInt32(RP::kStartFrameId, 1);
    render->SetInt32(RP::kEndFrameId, 10);
    // From 1 in steps of 4 the frames are 1, 5 and 9. The next would be 13, past the end at 10, so
    // frame 10 itself is not rendered.
    render->SetInt32(RP::kFrameStepId, 4);
    render->SetBool(RP::kSaveOutputId, true);
    OfflineFrameSource::Install();
  }
  void TearDown() override {
    WindowRender::SetRendererFactory(nullptr);
    WindowRender::SetActiveViewRecord(nullptr);
    services.currentDocument = nullptr;
    document.reset();
    view.reset();
    SetDefaultMaterial(nullptr);
    SetShaderResources(nullptr);
    ClearShaderCache();
    std::filesystem::remove_all(folder);
    GdiplusShutdown(token);
    DocumentFixture::TearDown();
  }

  // Whether the cube covers the pixel of the image saved for the frame.
  bool Covered(std::int32_t frame, std::int32_t x) const {
    char name[32];
    std::snprintf(name, sizeof(name), "/Cube_%05d.png", frame);
    std::unique_ptr<Bitmap> image(Bitmap::LoadFromFile(String::FromUtf8((folder + name).c_str())));
    if (!image || image->GetWidth() != 48) {
      ADD_FAILURE() << "no image of frame " << frame;
      return false;
    }
    Color corner, pixel;
    image->GetPixel(corner, PointInt{1, 1});
    image->GetPixel(pixel, PointInt{x, 24});
    return std::fabs(pixel.red - corner.red) + std::fabs(pixel.green - corner.green) +
               std::fabs(pixel.blue - corner.blue) > 0.05;
  }

  ULONG_PTR token = 0;
  // Belongs to the document once it is in the class library, so it must not be used after the
  // document is reset.
  NodeSurfacePoly* cube = nullptr;
  std::unique_ptr<DocumentScene> document;
  std::unique_ptr<CustomDataView> view;
  std::string folder;
};

TEST_F(OfflineRender, EveryFrameOfTheRangeIsSavedWithTheCubeInIt) {
  // Remembered before the render so that the check at the end can show the user's current frame
  // was not moved.
  const std::int32_t currentFrame = document->GetAttributes()->GetInt32(DocumentScene::kCurrentFrameId);
  WindowRender window;
  ASSERT_TRUE(window.StartRender());
  RunUntilDone(window, 20000);
  EXPECT_EQ(window.GetValues().GetString(WindowRender::kStatusId).ToUtf8(), "Rendering Completed!");
  for (const char* name : {"Cube_00001.png", "Cube_00005.png", "Cube_00009.png"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Bitmap> image(Bitmap::LoadFromFile(String::FromUtf8((folder + "/" + name).c_str())));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 48);
    Color corner, centre;
    image->GetPixel(corner, PointInt{1, 1});
    image->GetPixel(centre, PointInt{24, 24});
    const double difference = std::fabs(centre.red - corner.red) + std::fabs(centre.green - corner.green) +
                              std::fabs(centre.blue - corner.blue);
    EXPECT_GT(difference, 0.05) << "the cube covers the centre";
    EXPECT_GT(centre.red + centre.green + centre.blue, 0.1) << "and is lit";
  }
  // Frame 2 lies inside the range but off the step, so a file for it would mean the step was
  // ignored.
  EXPECT_FALSE(std::filesystem::exists(folder + "/Cube_00002.png"));
  EXPECT_EQ(document->GetAttributes()->GetInt32(DocumentScene::kCurrentFrameId), currentFrame)
      << "the render evaluates its own copy, never the document the user edits";
}

// Keys at frames 1 and 9 move the cube from x -1.5 to +1.5: the six-unit view shows it a
// quarter of the image off centre at either end and over the centre at frame 5.
TEST_F(OfflineRender, EachFrameShowsTheSceneEvaluatedAtThatFrame) {
  Data* translation = cube->GetXFormAttributes()->Find(Node::kTranslationId);
  ASSERT_NE(translation, nullptr);
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{-1.5, 0, 0, 0});
  // The key takes the value the attribute holds at this moment, so each position is set before its
  // key is added.
  translation->AddKey(1, false);
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{1.5, 0, 0, 0});
  translation->AddKey(9, false);
  document->FinishSceneEdit();
  WindowRender window;
  ASSERT_TRUE(window.StartRender());
  RunUntilDone(window, 20000);
  // Six units across 48 pixels make 8 pixels a unit, so 1.5 units are 12 pixels and the cube is
  // centred on column 12 or 36. Which of the two is left open, so the test does not depend on the
  // direction in which the view shows x.
  const bool firstLeft = Covered(1, 12), firstRight = Covered(1, 36);
  EXPECT_NE(firstLeft, firstRight) << "frame 1 shows the cube at one side";
  EXPECT_FALSE(Covered(1, 24));
  // Frame 5 is halfway between the keys, (5 - 1) / (9 - 1) = 0.5, which puts the cube at x = 0 and
  // over column 24.
  EXPECT_TRUE(Covered(5, 24));
  EXPECT_FALSE(Covered(5, 12));
  EXPECT_FALSE(Covered(5, 36));
  // The end position mirrors the start, so each side column must now show what the opposite one
  // showed in frame 1.
  EXPECT_EQ(Covered(9, 12), firstRight) << "frame 9 shows it at the other";
  EXPECT_EQ(Covered(9, 36), firstLeft);
  EXPECT_FALSE(Covered(9, 24));
}

}  // namespace
}  // namespace QEL::test
