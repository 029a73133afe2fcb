// The offline renderer looking through the camera of a Blender scene imported from FBX.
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
#include "application/SceneViewQueries.h"
#include "application/WindowRender.h"
#include "application/WindowRenderSource.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/DefaultMaterialConstants.h"
#include "library/image/Bitmap.h"
#include "library/shading/Material.h"
#include "platform/fbx/FbxSdk.h"
#include "platform/gdiplus/Gdiplus.h"
#include "support/ExchangeFiles.h"

namespace QEL::test {
namespace {

namespace fs = std::filesystem;
using RP = RenderProperties;

using test::ExchangeFile;

// Joins the importer and the offline renderer on one document. Both leave process-wide state
// behind, which TearDown has to undo for the tests that follow.
class ImportedCameraRender : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    GdiplusStartupInput input;
    GdiplusStartup(&token, &input, nullptr);
    ASSERT_TRUE(RP::RegisterTemplate());
    DrawSurfacesThroughShippedEffects();
    // Camera views take their eye and frustum from the scene, as in the program.
    InstallSceneViewQueries();
    document = NewScene();
    services.currentDocument = document.get();
    // mkdtemp writes the folder's final name over the X characters, so the pattern must be a
    // writable array and not a literal.
    char pattern[] = "/tmp/vantor-fbx-cameraXXXXXX";
    folder = mkdtemp(pattern);
  }
  void TearDown() override {
    // The importer is released first, while the document it built into still exists.
    importer.Release();
    WindowRender::SetRendererFactory(nullptr);
    WindowRender::SetActiveViewRecord(nullptr);
    ClearSceneViewQueries();
    services.currentDocument = nullptr;
    document.reset();
    SetDefaultMaterial(nullptr);
    SetShaderResources(nullptr);
    ClearShaderCache();
    // The time mode is global to the FBX library, so it is set to a fixed value here in case a
    // file changed it.
    FbxTime::SetGlobalTimeMode(FbxTime::eFrames30);
    fs::remove_all(folder);
    GdiplusShutdown(token);
    DocumentFixture::TearDown();
  }

  // Filled by GdiplusStartup and needed again by GdiplusShutdown.
  ULONG_PTR token = 0;
  std::unique_ptr<DocumentScene> document;
  ImportFBX importer;
  std::string folder;
};

// The import points the first view at the file's camera; its frame shows the cube in the
// middle, lit, with the background around it.
TEST_F(ImportedCameraRender, TheStartUpScenesCameraShowsTheCubeInTheMiddle) {
  const std::string path = ExchangeFile("startup-scene.fbx");
  ASSERT_FALSE(path.empty()) << "startup-scene.fbx is missing";
  // Turns on every import option, so cameras and lights come along with the meshes, and then takes
  // welding out again.
  for (bool& option : importer.options) option = true;
  importer.options[ImportFBX::kOptionWeld] = false;
  // Shrinks the file's lengths a hundredfold: 200 units in the file become 2 in the scene.
  importer.scale = 0.01;
  ASSERT_TRUE(importer.ImportFile(String::FromUtf8(path.c_str())));
  ASSERT_TRUE(importer.BuildScene(true));
  document->FinishSceneEdit();

  CustomDataView* view = document->GetView(0);
  ASSERT_NE(view, nullptr);
  ASSERT_GE(view->GetCameraNodeId(), 0) << "the import chose the camera";
  // Having a camera node is not enough; the view must also be of the camera type to look through
  // it. The render settings below name the same node.
  view->GetAttributes()->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kCamera);
  view->GetAttributes()->SetInt32(CustomDataView::kShadingModeId, 1);
  WindowRender::SetActiveViewRecord(view);
  DataContainer* render = document->GetRenderSettings();
  ASSERT_NE(render, nullptr);
  render->SetString(RP::kOutputFolderId, String::FromUtf8(folder.c_str()));
  render->SetString(RP::kOutputFileId, u"Camera");
  render->SetInt32(RP::kOutputWidthId, 48);
  render->SetInt32(RP::kOutputHeightId, 48);
  // Start and end are the same, so one frame is rendered and its number appears in the file name
  // as 00001.
  render->SetInt32(RP::kStartFrameId, 1);
  render->SetInt32(RP::kEndFrameId, 1);
  render->SetInt32(RP::kFrameStepId, 1);
  render->SetBool(RP::kSaveOutputId, true);
  render->SetInt32(RP::kRenderViewId, view->GetCameraNodeId());

  // Has to be installed before StartRender, which takes its frames from the renderer set up here.
  // TearDown removes it through SetRendererFactory.
  OfflineFrameSource::Install();

  WindowRender window;
  ASSERT_TRUE(window.StartRender());
  RunUntilDone(window, 20000);
  std::unique_ptr<Bitmap> image(Bitmap::LoadFromFile(String::FromUtf8((folder + "/Camera_00001.png").c_str())));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetWidth(), 48);
  Color corner;
  image->GetPixel(corner, PointInt{1, 1});
  // Pixel (1, 1) serves as the background colour, and a pixel counts as covered when its channels
  // differ from it by more than 0.05 in total. This holds as long as the cube stays out of that
  // corner.
  auto covered = [&](std::int32_t x, std::int32_t y) {
    Color pixel;
    image->GetPixel(pixel, PointInt{x, y});
    return std::fabs(pixel.red - corner.red) + std::fabs(pixel.green - corner.green) + std::fabs(pixel.blue - corner.blue) > 0.05;
  };
  EXPECT_TRUE(covered(24, 24)) << "the cube covers the middle";
  Color centre;
  image->GetPixel(centre, PointInt{24, 24});
  // Being different from the background could also mean being darker, so brightness is checked on
  // its own.
  EXPECT_GT(centre.red + centre.green + centre.blue, 0.1) << "and is lit";
  // Compares the other three corners with the first, one pixel in from the edges of the 48 by 48
  // image. A cube filling the frame or shifted into a corner would fail here.
  EXPECT_FALSE(covered(46, 1));
  EXPECT_FALSE(covered(1, 46));
  EXPECT_FALSE(covered(46, 46));
}

}  // namespace
}  // namespace QEL::test
