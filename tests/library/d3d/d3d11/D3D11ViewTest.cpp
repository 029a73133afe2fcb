#include "library/d3d/d3d11/D3D11View.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11ViewBuffer.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/image/Bitmap.h"
#include "library/view/ControlView3D.h"
#include "platform/d3d11/CallLog.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/NativeSurface.h"

namespace QEL::test {
namespace {

// A window of the memory surface provider: what a viewport hands its view in tests.
struct MemoryWindow {
  static HWND Handle() { return reinterpret_cast<HWND>(0x5150); }
  static std::vector<BYTE>& Pixels() {
    static std::vector<BYTE> pixels;
    return pixels;
  }
  static int& Presents() {
    static int presents = 0;
    return presents;
  }
  static bool Provide(HWND window, NativeSurface* surface) {
    if (window != Handle()) return false;
    Pixels().assign(64 * 64 * 4, 0);
    surface->kind = NativeSurfaceKind::Memory;
    surface->width = 64;
    surface->height = 64;
    surface->pixels = Pixels().data();
    surface->pitch = 64 * 4;
    surface->presented = [](HWND, void*) { ++Presents(); };
    return true;
  }
};

struct Multisampling : D3D11EngineSettings {
  bool IsMultisampling() const override { return true; }
};

class ViewTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    previousProvider = GetNativeSurfaceProvider();
    SetNativeSurfaceProvider(MemoryWindow::Provide);
    ASSERT_TRUE(engine.InitCommon());
  }
  void TearDown() override {
    SetD3D11EngineSettings(nullptr);
    SetNativeSurfaceProvider(previousProvider);
    EngineTest::TearDown();
  }
  std::unique_ptr<D3D11View> WindowView(ControlView3D* viewport = nullptr) {
    auto view = std::make_unique<D3D11View>(&engine, nullptr, viewport);
    view->SetViewportWindow(MemoryWindow::Handle());
    view->Resize(64, 64);
    return view;
  }

  D3D11Engine engine{D3D11Engine::kWindowEngineId};
  NativeSurfaceProvider previousProvider = nullptr;
};

// An event that notes that it ran.
class Probe : public D3DRenderEvent {
 public:
  Probe(std::vector<int>& ran, int tag) : ran(ran), tag(tag) {}
  bool Execute(RenderContext&) override {
    ran.push_back(tag);
    return true;
  }

 private:
  std::vector<int>& ran;
  int tag;
};

TEST(D3D11ViewBuffer, TargetSizesOfOutputAndAntiAliasing) {
  struct Case {
    std::int32_t width, height, setting;
    bool made;
    std::int32_t targetWidth, targetHeight;
  } cases[] = {
      {800, 600, 0, true, 3200, 2400},   {512, 512, 0, true, 4096, 4096},  {513, 512, 0, true, 2052, 2048},
      {1920, 1080, 4, true, 7680, 4320}, {4000, 1000, 4, true, 8000, 8000}, {640, 480, 1, true, 640, 480},
      {640, 480, 2, true, 1280, 960},    {640, 480, 3, true, 2560, 1920},   {8192, 100, 1, true, 8192, 100},
      {800, 600, 7, false, 0, 0},        {800, 600, -1, false, 0, 0},       {9000, 100, 1, false, 0, 0},
      {9000, 100, 2, false, 0, 0},       {0, 600, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::int32_t w = -1, h = -1;
    EXPECT_EQ(D3D11ViewBuffer::GetTargetSize(c.width, c.height, c.setting, w, h), c.made)
        << c.width << " x " << c.height << " setting " << c.setting;
    EXPECT_EQ(w, c.targetWidth) << c.width << " x " << c.height << " setting " << c.setting;
    EXPECT_EQ(h, c.targetHeight) << c.width << " x " << c.height << " setting " << c.setting;
    if (c.made) {
      EXPECT_GE(w, c.width) << "the target never falls below the output it is filtered into";
      EXPECT_GE(h, c.height);
    }
  }
}

TEST_F(ViewTest, BufferViewFillsTheBitmapWithTheBackgroundColour) {
  D3D11ViewBuffer view(&engine, 16, 16, 2);
  ASSERT_EQ(view.GetWidth(), 32);
  ASSERT_NE(view.GetTargetTexture(), nullptr);
  EXPECT_EQ(engine.GetViews().GetCount(), 1);
  std::unique_ptr<Bitmap> image(Bitmap::CreateNew(5, 16, 16));
  ASSERT_TRUE(image && image->GetPixels());
  RenderContext context{nullptr, nullptr, &engine, &view};
  std::vector<int> ran;
  view.CreateRenderEventCollection(8, Vector{})->Add(new Probe(ran, 1));
  ASSERT_TRUE(view.RenderView(context, 1, 0.0, image.get()));
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(view.GetEvents().GetCount(), 0) << "the frame's events are gone after the frame";
  // No scheme: opaque red, in the target's blue-green-red-alpha order.
  for (std::int32_t i : {0, 16 * 8 + 8, 16 * 16 - 1}) {
    const std::uint8_t* p = image->GetPixels() + 4 * i;
    EXPECT_NEAR(p[0], 0, 2);
    EXPECT_NEAR(p[1], 0, 2);
    EXPECT_NEAR(p[2], 255, 2);
    EXPECT_NEAR(p[3], 255, 2);
  }
}

TEST_F(ViewTest, BufferViewRefusesWhatItCannotFill) {
  D3D11ViewBuffer refused(&engine, 800, 600, 7);
  EXPECT_EQ(refused.GetWidth(), 0);
  EXPECT_EQ(refused.GetTargetTexture(), nullptr);
  std::unique_ptr<Bitmap> image(Bitmap::CreateNew(5, 16, 16));
  RenderContext context{nullptr, nullptr, &engine, &refused};
  EXPECT_FALSE(refused.RenderView(context, 1, 0.0, image.get())) << "no target: nothing is rendered";

  D3D11ViewBuffer view(&engine, 16, 16, 1);
  std::unique_ptr<Bitmap> grey(Bitmap::CreateNew(3, 16, 16));
  std::unique_ptr<Bitmap> larger(Bitmap::CreateNew(5, 32, 32));
  context.view = &view;
  EXPECT_FALSE(view.RenderView(context, 1, 0.0, grey.get())) << "a pixel type the view cannot fill";
  EXPECT_FALSE(view.RenderView(context, 1, 0.0, larger.get())) << "a bitmap larger than the target";
  EXPECT_FALSE(view.RenderView(context, 1, 0.0, nullptr));
}

TEST_F(ViewTest, WindowViewSamplesFollowThePreferenceWithTheDevicesFallback) {
  for (bool multisampling : {false, true}) {
    Multisampling on;
    SetD3D11EngineSettings(multisampling ? &on : nullptr);
    std::unique_ptr<D3D11View> view = WindowView();
    ASSERT_NE(view->GetSwapChain(), nullptr) << multisampling;
    ASSERT_NE(view->GetDepthTexture(), nullptr);
    D3D11_TEXTURE2D_DESC depth;
    view->GetDepthTexture()->GetDesc(&depth);
    UINT eightLevels = 0;
    engine.GetDevice()->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 8, &eightLevels);
    const UINT expected = !multisampling ? 1 : eightLevels ? 8 : 4;
    EXPECT_EQ(view->GetSampleCount(), expected) << multisampling;
    EXPECT_EQ(depth.SampleDesc.Count, expected) << multisampling;
    EXPECT_EQ(depth.Width, 64u);
    D3D11_DEPTH_STENCIL_VIEW_DESC dsv;
    view->GetDepthView()->GetDesc(&dsv);
    EXPECT_EQ(dsv.ViewDimension,
              multisampling ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D);
    EXPECT_NE(view->GetTextTarget(), nullptr) << "text draws over the back buffer in either case";
  }
}

TEST_F(ViewTest, WindowFramePresentsAndAnEmptyViewportPresentsNothing) {
  ControlView3D viewport;
  viewport.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 10.0, 64, 64);
  std::unique_ptr<D3D11View> view = WindowView(&viewport);
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  std::vector<int> ran;
  view->CreateRenderEventCollection(8, Vector{})->Add(new Probe(ran, 1));
  const int presents = MemoryWindow::Presents();
  EXPECT_TRUE(view->RenderView(context, 1, &viewport, 0.0, true));
  EXPECT_EQ(MemoryWindow::Presents(), presents + 1);
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_NEAR(MemoryWindow::Pixels()[2], 255, 2) << "cleared to the background colour, red";
  EXPECT_NEAR(MemoryWindow::Pixels()[0], 0, 2);
  EXPECT_EQ(view->GetStatistics().Get(1, 0).count[0], 1) << "the pass is timed";

  viewport.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 10.0, 0, 64);
  view->CreateRenderEventCollection(8, Vector{})->Add(new Probe(ran, 2));
  EXPECT_TRUE(view->RenderView(context, 1, &viewport, 0.0, true));
  EXPECT_EQ(MemoryWindow::Presents(), presents + 1);
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(view->GetEvents().GetCount(), 0) << "nothing is carried into the next frame";
}

TEST_F(ViewTest, FramePassHandsTheRendererItsConstantsAndBindings) {
  std::unique_ptr<D3D11View> view = WindowView();
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  D3D11Layer::CallLog::Clear();
  D3D11Layer::CallLog::SetEnabled(true);
  view->RenderView(context, 1, nullptr, 0.0, false);
  D3D11Layer::CallLog::SetEnabled(false);
  const auto viewports = D3D11Layer::CallLog::Find("RSSetViewports");
  ASSERT_FALSE(viewports.empty());
  EXPECT_EQ(viewports[0].DataAt<D3D11_VIEWPORT>(0).Width, 64.0f);
  const auto pixelConstants = D3D11Layer::CallLog::Find("PSSetConstantBuffers");
  ASSERT_EQ(pixelConstants.size(), 2u);
  EXPECT_EQ(pixelConstants[0].values[0], 0);
  EXPECT_EQ(pixelConstants[0].objects[0], engine.GetGlobalConstants()->GetBuffer());
  EXPECT_EQ(pixelConstants[1].values[0], 1);
  EXPECT_EQ(pixelConstants[1].objects[0], engine.GetSamplePatterns()->GetBuffer());
  const auto lights = D3D11Layer::CallLog::Find("VSSetShaderResources");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].values[0], 0);
  const float* block = reinterpret_cast<const float*>(engine.GetConstantBlock() + GlobalConstantBlock::kViewport);
  EXPECT_FLOAT_EQ(block[0], 64.0f);
  EXPECT_FLOAT_EQ(block[3], 1.0f / 64.0f);
  const float* color = reinterpret_cast<const float*>(engine.GetConstantBlock() + GlobalConstantBlock::kDrawColor);
  EXPECT_FLOAT_EQ(color[1], 0.8f);
  D3D11Layer::CallLog::Clear();
}

TEST_F(ViewTest, ACollectionWithASurfaceOutsideTheFrustumIsSkippedWhole) {
  std::unique_ptr<D3D11View> view = WindowView();
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  std::vector<int> ran;
  D3DRenderEventCollection* culled = view->CreateRenderEventCollection(8, Vector{});
  culled->Add(new Probe(ran, 1));
  // A surface whose node has no valid box: never in the frustum.
  culled->Add(new D3DRenderEventSurface(nullptr, 0, false, false));
  culled->Add(new Probe(ran, 2));
  view->CreateRenderEventCollection(8, Vector{})->Add(new Probe(ran, 3));
  view->CreateRenderEventCollection(8, Vector{});
  EXPECT_TRUE(view->DrawEvents(context, 1, nullptr, 0.0, false));
  EXPECT_EQ(ran, std::vector<int>{3});
  EXPECT_EQ(engine.GetCurrentPass(), 1);
  EXPECT_EQ(view->GetStatistics().Get(1, 4).count[0], 1) << "one cull test";
  EXPECT_EQ(view->GetStatistics().Get(1, 5).count[0], 1) << "one sort";
}

TEST_F(ViewTest, MatrixEventsSetTheEnginesMatricesAndOtherModesNothing) {
  std::unique_ptr<D3D11View> view = WindowView();
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  Matrix moved = Matrix::Identity();
  moved.m[0][3] = 5;
  engine.SetViewMatrix(Matrix::Identity());
  D3DRenderEvent* toView = view->CreateMatrixEvent(nullptr, -2, moved);
  ASSERT_NE(toView, nullptr);
  EXPECT_EQ(toView->GetKind(), D3DRenderEvent::KindMatrix);
  toView->Execute(context);
  EXPECT_DOUBLE_EQ(engine.GetViewMatrix().m[0][3], 5.0);
  moved.m[0][3] = 9;
  EXPECT_TRUE(view->CreateMatrixEvent(nullptr, -4, moved)->Execute(context));
  EXPECT_DOUBLE_EQ(engine.GetViewMatrix().m[0][3], 5.0);
  EXPECT_EQ(view->CreateStateEvent(nullptr, 1, 2, 3)->GetKind(), D3DRenderEvent::KindState);
  EXPECT_EQ(view->CreateMaterialEvent(nullptr, nullptr, Color{1, 0, 0, 1})->GetKind(), D3DRenderEvent::KindMaterial);
  EXPECT_EQ(view->GetEvents().GetCount(), 4);
}

TEST_F(ViewTest, ResizeBeforeTheDeviceOnlyAnswersTrue) {
  D3D11Engine bare(D3D11Engine::kHeadsetEngineId);
  D3D11View view(&bare, nullptr, nullptr);
  EXPECT_EQ(view.GetWidth(), 512);
  EXPECT_TRUE(view.Resize(64, 64));
  EXPECT_EQ(view.GetWidth(), 512);
  EXPECT_EQ(bare.GetViews().GetCount(), 1);
}

}  // namespace
}  // namespace QEL::test
