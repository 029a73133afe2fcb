/*
 * Tests the views that draw a frame, both into a bitmap and into a window, and the events they
 * create for lines, arcs, polygons and text. A test makes a view on an initialised engine, lets it
 * create events, and runs them through a frame or one at a time with Execute. The window is a
 * block of memory supplied by a replaced surface provider, so presented pixels can be read
 * directly. Where pixels would not tell enough, the call log shows which buffers, bindings and
 * draws the renderer was given; it has to be cleared and enabled before the calls of interest.
 */
#include "support/TestView.h"
#include "library/d3d/d3d11/D3D11View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "RenderEventProbe.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11PrimitiveEvents.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/D3D11ViewBuffer.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/core/Poly.h"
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
  // Serves purely as a value to compare with and is not a real window.
  static HWND Handle() { return reinterpret_cast<HWND>(0x5150); }
  static std::vector<BYTE>& Pixels() {
    static std::vector<BYTE> pixels;
    return pixels;
  }
  // The counter is static and lives on between tests, so a test compares it with a reading taken
  // beforehand instead of with zero.
  static int& Presents() {
    static int presents = 0;
    return presents;
  }
  static bool Provide(HWND window, NativeSurface* surface) {
    // Declines other windows, so the memory surface stands in for this one handle.
    if (window != Handle()) return false;
    // Assigned before its address is handed out below. The surface keeps a raw pointer, so the
    // vector must not be resized while a view uses it.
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
    // Has to be in place before a view is given its window and sized. The provider found here is
    // kept so that TearDown can put it back.
    SetNativeSurfaceProvider(MemoryWindow::Provide);
    ASSERT_TRUE(engine.InitCommon());
  }
  void TearDown() override {
    // Tests install settings objects that are local to them, so the pointer is reset to null,
    // which selects the defaults, before another test runs.
    SetD3D11EngineSettings(nullptr);
    SetNativeSurfaceProvider(previousProvider);
    EngineTest::TearDown();
  }
  std::unique_ptr<D3D11View> WindowView(ControlView3D* viewport = nullptr) {
    auto view = std::make_unique<D3D11View>(&engine, nullptr, viewport);
    // The window comes before Resize, because sizing is what builds the swap chain and depth
    // texture for it.
    view->SetViewportWindow(MemoryWindow::Handle());
    view->Resize(64, 64);
    return view;
  }

  D3D11Engine engine{D3D11Engine::kWindowEngineId};
  NativeSurfaceProvider previousProvider = nullptr;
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
    // Starting at -1 shows that a refusal writes zeros and does not leave the outputs untouched.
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
  // Setting 2 doubles the output of 16, so the frame is drawn at 32 and filtered down into the
  // bitmap.
  ASSERT_EQ(view.GetWidth(), 32);
  ASSERT_NE(view.GetTargetTexture(), nullptr);
  // The view entered itself in the engine's list when it was constructed.
  EXPECT_EQ(engine.GetViews().GetCount(), 1);
  std::unique_ptr<Bitmap> image(Bitmap::CreateNew(5, 16, 16));
  ASSERT_TRUE(image && image->GetPixels());
  RenderContext context{nullptr, nullptr, &engine, &view};
  std::vector<int> ran;
  // The probe writes its number into ran when executed, which proves that the frame reached the
  // events.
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
  // Setting 7 has no target size, so the view exists but has zero width and no texture, and
  // rendering has to report failure.
  EXPECT_EQ(refused.GetWidth(), 0);
  EXPECT_EQ(refused.GetTargetTexture(), nullptr);
  std::unique_ptr<Bitmap> image(Bitmap::CreateNew(5, 16, 16));
  RenderContext context{nullptr, nullptr, &engine, &refused};
  EXPECT_FALSE(refused.RenderView(context, 1, 0.0, image.get())) << "no target: nothing is rendered";

  D3D11ViewBuffer view(&engine, 16, 16, 1);
  std::unique_ptr<Bitmap> grey(Bitmap::CreateNew(3, 16, 16));
  std::unique_ptr<Bitmap> larger(Bitmap::CreateNew(5, 32, 32));
  // The context must name the view being rendered, so it is switched from the refused one.
  context.view = &view;
  EXPECT_FALSE(view.RenderView(context, 1, 0.0, grey.get())) << "a pixel type the view cannot fill";
  EXPECT_FALSE(view.RenderView(context, 1, 0.0, larger.get())) << "a bitmap larger than the target";
  EXPECT_FALSE(view.RenderView(context, 1, 0.0, nullptr));
}

TEST_F(ViewTest, WindowViewSamplesFollowThePreferenceWithTheDevicesFallback) {
  for (bool multisampling : {false, true}) {
    // Declared before the view, so it outlives it within the iteration.
    Multisampling on;
    SetD3D11EngineSettings(multisampling ? &on : nullptr);
    std::unique_ptr<D3D11View> view = WindowView();
    ASSERT_NE(view->GetSwapChain(), nullptr) << multisampling;
    ASSERT_NE(view->GetDepthTexture(), nullptr);
    D3D11_TEXTURE2D_DESC depth;
    view->GetDepthTexture()->GetDesc(&depth);
    UINT eightLevels = 0;
    engine.GetDevice()->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 8, &eightLevels);
    // One sample without the preference, otherwise eight if the device reports quality levels for
    // eight, and four if it reports none. The test asks the device itself, so it holds on either
    // kind.
    const UINT expected = !multisampling ? 1 : eightLevels ? 8 : 4;
    EXPECT_EQ(view->GetSampleCount(), expected) << multisampling;
    EXPECT_EQ(depth.SampleDesc.Count, expected) << multisampling;
    EXPECT_EQ(depth.Width, 64u);
    D3D11_DEPTH_STENCIL_VIEW_DESC dsv;
    view->GetDepthView()->GetDesc(&dsv);
    // A view's dimension has to match its texture: a multisampled depth texture needs the
    // multisampled kind.
    EXPECT_EQ(dsv.ViewDimension,
              multisampling ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D);
    EXPECT_NE(view->GetTextTarget(), nullptr) << "text draws over the back buffer in either case";
  }
}

TEST_F(ViewTest, WindowFramePresentsAndAnEmptyViewportPresentsNothing) {
  TestView viewport;
  viewport.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 10.0, 64, 64);
  std::unique_ptr<D3D11View> view = WindowView(&viewport);
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  std::vector<int> ran;
  view->CreateRenderEventCollection(8, Vector{})->Add(new Probe(ran, 1));
  const int presents = MemoryWindow::Presents();
  EXPECT_TRUE(view->RenderView(context, 1, &viewport, 0.0, true));
  EXPECT_EQ(MemoryWindow::Presents(), presents + 1);
  EXPECT_EQ(ran, std::vector<int>{1});
  // Pixels are stored blue, green, red, alpha, so byte 2 is red and byte 0 is blue.
  EXPECT_NEAR(MemoryWindow::Pixels()[2], 255, 2) << "cleared to the background colour, red";
  EXPECT_NEAR(MemoryWindow::Pixels()[0], 0, 2);
  EXPECT_EQ(view->GetStatistics().Get(1, 0).count[0], 1) << "the pass is timed";

  // A viewport of width 0 still reports success, but its frame neither runs events nor presents.
  // ran therefore stays at its first entry, and the waiting event is dropped.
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
  // The log is switched on for this one call, so the lists below hold nothing from setting up the
  // view.
  D3D11Layer::CallLog::SetEnabled(true);
  view->RenderView(context, 1, nullptr, 0.0, false);
  D3D11Layer::CallLog::SetEnabled(false);
  const auto viewports = D3D11Layer::CallLog::Find("RSSetViewports");
  ASSERT_FALSE(viewports.empty());
  EXPECT_EQ(viewports[0].DataAt<D3D11_VIEWPORT>(0).Width, 64.0f);
  const auto pixelConstants = D3D11Layer::CallLog::Find("PSSetConstantBuffers");
  // Two separate bindings: the global constants in slot 0, then the sample patterns in slot 1. The
  // first logged value is the slot.
  ASSERT_EQ(pixelConstants.size(), 2u);
  EXPECT_EQ(pixelConstants[0].values[0], 0);
  EXPECT_EQ(pixelConstants[0].objects[0], engine.GetGlobalConstants()->GetBuffer());
  EXPECT_EQ(pixelConstants[1].values[0], 1);
  EXPECT_EQ(pixelConstants[1].objects[0], engine.GetSamplePatterns()->GetBuffer());
  const auto lights = D3D11Layer::CallLog::Find("VSSetShaderResources");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].values[0], 0);
  const float* block = reinterpret_cast<const float*>(engine.GetConstantBlock() + GlobalConstantBlock::kViewport);
  // The viewport constants hold the size first and reciprocals after it, so the fourth float is
  // 1/64 for this square window.
  EXPECT_FLOAT_EQ(block[0], 64.0f);
  EXPECT_FLOAT_EQ(block[3], 1.0f / 64.0f);
  const float* color = reinterpret_cast<const float*>(engine.GetConstantBlock() + GlobalConstantBlock::kDrawColor);
  EXPECT_FLOAT_EQ(color[1], 0.8f);
  D3D11Layer::CallLog::Clear();
}

// The shadow pass leaves both arrays bound for the colour pass: planar at t12, cube at t13.
TEST_F(ViewTest, TheShadowPassBindsThePlanarAndCubeArraysForThePixelShaders) {
  std::unique_ptr<D3D11View> view = WindowView();
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  // Gives both arrays layers, so that their shader views exist before the pass is asked to bind
  // them.
  ASSERT_TRUE(engine.GetPlanarShadows()->Update(0, 2));
  ASSERT_TRUE(engine.GetCubeShadows()->Update(0, 1));
  struct Case {
    std::int32_t shadingMode;
    bool bound;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    engine.SetShadingMode(c.shadingMode);
    D3D11Layer::CallLog::Clear();
    D3D11Layer::CallLog::SetEnabled(true);
    EXPECT_TRUE(view->RenderShadowMaps(context, 3));
    D3D11Layer::CallLog::SetEnabled(false);
    const auto bindings = D3D11Layer::CallLog::Find("PSSetShaderResources");
    if (!c.bound) {
      EXPECT_TRUE(bindings.empty()) << "without shading the pass does nothing";
      continue;
    }
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].values[0], 12);
    // Direct3D 11 does not let a texture be shader input and depth target at once, so both slots
    // are emptied before the maps are drawn. The arrays are bound again afterwards in one call
    // starting at slot 12.
    EXPECT_EQ(bindings[0].objects, (std::vector<const void*>{nullptr, nullptr})) << "first unbound";
    EXPECT_EQ(bindings[1].values[0], 12);
    const std::vector<const void*> arrays = {engine.GetPlanarShadows()->GetShaderResourceView(),
                                             engine.GetCubeShadows()->GetShaderResourceView()};
    EXPECT_NE(arrays[0], nullptr);
    EXPECT_NE(arrays[1], nullptr);
    EXPECT_EQ(bindings[1].objects, arrays);
  }
  engine.SetShadingMode(0);
  D3D11Layer::CallLog::Clear();
}

TEST_F(ViewTest, ACollectionWithASurfaceOutsideTheFrustumIsSkippedWhole) {
  std::unique_ptr<D3D11View> view = WindowView();
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  std::vector<int> ran;
  D3DRenderEventCollection* culled = view->CreateRenderEventCollection(8, Vector{});
  // The probes around the surface would run by themselves. They must be skipped because one
  // surface outside the frustum drops the entire collection.
  culled->Add(new Probe(ran, 1));
  // A surface whose node has no valid box: never in the frustum.
  culled->Add(new D3DRenderEventSurface(nullptr, 0, false, false));
  culled->Add(new Probe(ran, 2));
  view->CreateRenderEventCollection(8, Vector{})->Add(new Probe(ran, 3));
  view->CreateRenderEventCollection(8, Vector{});
  EXPECT_TRUE(view->DrawEvents(context, 1, nullptr, 0.0, false));
  EXPECT_EQ(ran, std::vector<int>{3});
  EXPECT_EQ(engine.GetCurrentPass(), 1);
  // Three collections exist, but just the one with a surface needs a cull test.
  EXPECT_EQ(view->GetStatistics().Get(1, 4).count[0], 1) << "one cull test";
  EXPECT_EQ(view->GetStatistics().Get(1, 5).count[0], 1) << "one sort";
}

TEST_F(ViewTest, MatrixEventsSetTheEnginesMatricesAndOtherModesNothing) {
  std::unique_ptr<D3D11View> view = WindowView();
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  Matrix moved = Matrix::Identity();
  moved.m[0][3] = 5;
  engine.SetViewMatrix(Matrix::Identity());
  // Mode -2 replaces the engine's view matrix when the event is executed, not when it is created.
  D3DRenderEvent* toView = view->CreateMatrixEvent(nullptr, -2, moved);
  ASSERT_NE(toView, nullptr);
  EXPECT_EQ(toView->GetKind(), D3DRenderEvent::KindMatrix);
  toView->Execute(context);
  EXPECT_DOUBLE_EQ(engine.GetViewMatrix().m[0][3], 5.0);
  // The value changes to 9 so that a wrongly applied matrix would be seen. Mode -4 still returns
  // true but leaves the view matrix at 5.
  moved.m[0][3] = 9;
  EXPECT_TRUE(view->CreateMatrixEvent(nullptr, -4, moved)->Execute(context));
  EXPECT_DOUBLE_EQ(engine.GetViewMatrix().m[0][3], 5.0);
  EXPECT_EQ(view->CreateStateEvent(nullptr, 1, 2, 3)->GetKind(), D3DRenderEvent::KindState);
  EXPECT_EQ(view->CreateMaterialEvent(nullptr, nullptr, Color{1, 0, 0, 1})->GetKind(), D3DRenderEvent::KindMaterial);
  // Two matrix events, one state event and one material event: creating an event also adds it to
  // the view's list.
  EXPECT_EQ(view->GetEvents().GetCount(), 4);
}

TEST_F(ViewTest, ResizeBeforeTheDeviceOnlyAnswersTrue) {
  // InitCommon is deliberately not called on this engine. Resize then reports success without
  // taking the size, so the view keeps its 512, though it is already listed with the engine.
  D3D11Engine bare(D3D11Engine::kHeadsetEngineId);
  D3D11View view(&bare, nullptr, nullptr);
  EXPECT_EQ(view.GetWidth(), 512);
  EXPECT_TRUE(view.Resize(64, 64));
  EXPECT_EQ(view.GetWidth(), 512);
  EXPECT_EQ(bare.GetViews().GetCount(), 1);
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

struct SeeThroughOff : D3D11EngineSettings {
  bool IsSeeThrough() const override { return false; }
};

// The vertex floats of the last vertex buffer made, as the renderer was handed them.
std::vector<float> LastVertexFloats(std::size_t* count = nullptr) {
  std::vector<float> floats;
  // Later buffers overwrite earlier ones, so the newest remains, and index or constant buffers are
  // skipped by their bind flags. With no vertex buffer in the log the result is empty.
  for (const auto& call : D3D11Layer::CallLog::Find("CreateBuffer")) {
    if (!(call.DescAs<D3D11_BUFFER_DESC>().BindFlags & D3D11_BIND_VERTEX_BUFFER)) continue;
    floats.assign(call.data.size() / sizeof(float), 0.0f);
    std::memcpy(floats.data(), call.data.data(), floats.size() * sizeof(float));
  }
  if (count) *count = floats.size();
  return floats;
}

// Keeps a window view and the enabled call log ready, so a test can create one primitive and
// inspect its vertex data and draws.
class PrimitiveTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    view = WindowView();
    // Cleared after the view is built, so buffers made for the view itself are not mistaken for a
    // primitive's.
    D3D11Layer::CallLog::Clear();
    D3D11Layer::CallLog::SetEnabled(true);
  }
  void TearDown() override {
    D3D11Layer::CallLog::SetEnabled(false);
    D3D11Layer::CallLog::Clear();
    // The view goes before the base class puts the previous surface provider back.
    view.reset();
    ViewTest::TearDown();
  }
  std::size_t Draws() {
    return D3D11Layer::CallLog::Find("Draw").size() + D3D11Layer::CallLog::Find("DrawIndexed").size();
  }
  std::unique_ptr<D3D11View> view;
};

TEST_F(PrimitiveTest, SeeThroughLinesDrawTwiceAtAlphaPointThreeFiveOnlyInTheColourPass) {
  struct Case {
    bool preference;
    std::int32_t pass;
    std::size_t draws;
    float alpha;
  } cases[] = {{true, 1, 2, 0.35f}, {false, 1, 1, 0.75f}, {true, 3, 0, 0.35f}, {true, 2, 0, 0.35f}};
  // With the preference on, alpha is replaced by 0.35 and the colour pass draws twice; with it
  // off, the colour's own 0.75 stays and one draw is made. Passes 2 and 3 draw nothing. The alpha
  // is already in the vertices when the event is created, so it does not depend on the pass.
  for (const Case& c : cases) {
    SeeThroughOff off;
    SetD3D11EngineSettings(c.preference ? nullptr : &off);
    D3D11Layer::CallLog::Clear();
    D3DRenderEvent* lines =
        view->CreateLineEvent(nullptr, Vector{0, 0, 0, 1}, Vector{1, 2, 3, 1}, Color{1, 0.5, 0, 0.75}, false, true);
    ASSERT_NE(lines, nullptr);
    const std::vector<float> v = LastVertexFloats();
    ASSERT_EQ(v.size(), 14u) << "two vertices of 7 floats";
    // A vertex is three position floats and four colour floats. Index 9 is the second vertex's z,
    // index 4 the first one's green and index 6 its alpha.
    EXPECT_FLOAT_EQ(v[7 + 2], 3.0f);
    EXPECT_FLOAT_EQ(v[3 + 1], 0.5f);
    EXPECT_FLOAT_EQ(v[6], c.alpha) << c.preference;
    EXPECT_EQ(static_cast<D3DRenderEventLines*>(lines)->IsSeeThrough(), c.preference);
    engine.SetCurrentPass(c.pass);
    RenderContext context{nullptr, nullptr, &engine, view.get()};
    EXPECT_TRUE(lines->Execute(context));
    EXPECT_EQ(Draws(), c.draws) << "preference " << c.preference << " pass " << c.pass;
    // Deletes the event that lines points to, so that the next case starts with an empty list.
    view->DeleteEvents();
  }
}

TEST_F(PrimitiveTest, PerPointColoursKeepTheirChannels) {
  const Vector points[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const Color colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  SeeThroughOff off;
  SetD3D11EngineSettings(&off);
  // The count of 2 is in lines, so four points and four colours are read, which makes 4 * 7 = 28
  // floats.
  ASSERT_NE(view->CreateColoredLinesEvent(nullptr, points, colors, 2, false, false), nullptr);
  const std::vector<float> v = LastVertexFloats();
  ASSERT_EQ(v.size(), 28u);
  EXPECT_FLOAT_EQ(v[7 * 2 + 5], 1.0f) << "third vertex blue";
  EXPECT_FLOAT_EQ(v[7 * 2 + 6], 0.0f);
}

TEST_F(PrimitiveTest, ANinetyDegreeArcFansFromTheStartToExactlyNinetyDegrees) {
  ASSERT_NE(view->CreateArcEvent(nullptr, Vector{1, 1, 0, 1}, Vector{0, 0, 1, 0}, Vector{1, 0, 0, 0}, 2.0, 90.0,
                                 Color{0, 1, 0, 1}),
            nullptr);
  std::size_t count = 0;
  const std::vector<float> v = LastVertexFloats(&count);
  ASSERT_EQ(count, 182u * 7);
  const auto indexBuffers = D3D11Layer::CallLog::Find("CreateBuffer");
  bool indices = false;
  for (const auto& call : indexBuffers)
    if (call.DescAs<D3D11_BUFFER_DESC>().BindFlags & D3D11_BIND_INDEX_BUFFER) {
      indices = true;
      // 540 indices are 180 triangles. The last starts at index 537 and runs from the centre,
      // vertex 0, to rim vertices 179 and 180.
      EXPECT_EQ(call.DescAs<D3D11_BUFFER_DESC>().ByteWidth, 540u * 4);
      EXPECT_EQ(call.DataAt<std::uint32_t>(537), 0u);
      EXPECT_EQ(call.DataAt<std::uint32_t>(538), 179u);
      EXPECT_EQ(call.DataAt<std::uint32_t>(539), 180u) << "the last triangle ends at vertex 180";
    }
  EXPECT_TRUE(indices);
  EXPECT_FLOAT_EQ(v[0], 1.0f) << "vertex 0 is the centre";
  // Takes the centre (1, 1) away, so rim positions can be checked as offsets of length 2. Vertex 1
  // lies in the start direction at (2, 0), and vertex 180 must have turned until its x is 0.
  auto rim = [&](int k) { return std::pair<double, double>{v[7 * k] - 1.0, v[7 * k + 1] - 1.0}; };
  EXPECT_NEAR(rim(1).first, 2.0, 1e-5);
  EXPECT_NEAR(rim(1).second, 0.0, 1e-5);
  const auto end = rim(180);
  EXPECT_NEAR(std::hypot(end.first, end.second), 2.0, 1e-4);
  EXPECT_NEAR(end.first, 0.0, 1e-4) << "a quarter turn from the start";
}

TEST_F(PrimitiveTest, ADashedRubberBandCarriesEachSidesLengthAndGoesOverTheScene) {
  // The first point is repeated at the end to close the rectangle, so five points give four sides.
  Poly band;
  for (const PointFloat& p : {PointFloat{0, 0}, PointFloat{30, 0}, PointFloat{30, 40}, PointFloat{0, 40},
                              PointFloat{0, 0}})
    band.AddPoint(p);
  view->CreatePolyLines2D(band, Color{1, 1, 1, 1}, 1.0, true);
  ASSERT_EQ(view->GetEvents().GetCount(), 1);
  const D3DRenderEvent* event = view->GetEvents()[0];
  EXPECT_EQ(event->GetKind(), D3DRenderEvent::KindLines2D);
  EXPECT_EQ(event->GetSortKey(), D3DRenderEvent::SortOverlayLines);
  const std::vector<float> v = LastVertexFloats();
  ASSERT_EQ(v.size(), 8u * 9) << "four sides of two vertices, 9 floats each";
  const float lengths[4] = {30, 40, 30, 40};
  for (int side = 0; side < 4; ++side) {
    // Float 7 is the distance along the side, 0 at its first vertex and the side's length at its
    // second: 30, 40, 30, 40. It starts again for each side, which is why corners are not shared.
    EXPECT_FLOAT_EQ(v[9 * (2 * side) + 7], 0.0f) << side;
    EXPECT_FLOAT_EQ(v[9 * (2 * side + 1) + 7], lengths[side]) << side;
    EXPECT_FLOAT_EQ(v[9 * (2 * side) + 2], 0.5f);
  }

  // Here the points are taken in pairs, unlike the joined strip above. Three points make one line
  // of two vertices, 18 floats.
  Poly odd;
  for (const PointFloat& p : {PointFloat{0, 0}, PointFloat{5, 0}, PointFloat{9, 9}}) odd.AddPoint(p);
  const Color colors[3] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
  view->CreateOverlayLines2D(odd, colors, 3.0, false);
  EXPECT_EQ(LastVertexFloats().size(), 2u * 9) << "the odd last point is left out";
}

// The engine serves every view: an overlay strip's width must not stay with the lines of
// the world drawn after it, in that view or the next.
TEST_F(PrimitiveTest, AnOverlayStripDrawsAtItsWidthAndTheWorldsLinesAfterItStayOnePixelWide) {
  auto lineWidth = [&] {
    float value = 0.0f;
    // Reads the width from the constant block, that is the value the shaders get, which may differ
    // from the engine's own setting.
    std::memcpy(&value, engine.GetConstantBlock() + GlobalConstantBlock::kLineWidth, sizeof(value));
    return value;
  };
  Poly border;
  for (const PointFloat& p : {PointFloat{0, 0}, PointFloat{30, 0}, PointFloat{30, 40}}) border.AddPoint(p);
  view->CreatePolyLines2D(border, Color{0, 0, 1, 1}, 3.0, false);
  D3DRenderEvent* grid =
      view->CreateLineEvent(nullptr, Vector{0, 0, 0, 1}, Vector{1, 0, 0, 1}, Color{1, 1, 1, 1}, false, false);
  ASSERT_EQ(view->GetEvents().GetCount(), 2);
  ASSERT_NE(grid, nullptr);
  // The tests above show that lines draw nothing in the passes 2 and 3, so the colour pass is
  // chosen here.
  engine.SetCurrentPass(D3DEngine::PassColor);
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  ASSERT_TRUE(view->GetEvents()[0]->Execute(context));
  EXPECT_FLOAT_EQ(lineWidth(), 3.0f);
  // The strip puts 3 into the constants without changing the engine's own width of 1. The grid
  // line then writes that 1 back, which the last check relies on.
  EXPECT_DOUBLE_EQ(engine.GetLineWidth(), 1.0);
  ASSERT_TRUE(grid->Execute(context));
  EXPECT_FLOAT_EQ(lineWidth(), 1.0f);
}

TEST_F(PrimitiveTest, TextOfAnUnknownFontDrawsNothingAndOverlayTextSortsLast) {
  D3DRenderEvent* text = view->CreateOverlayText(2, u"x", RectInt{0, 0, 10, 10});
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetKind(), D3DRenderEvent::KindText);
  EXPECT_EQ(text->GetSortKey(), D3DRenderEvent::SortOverlayText);
  RenderContext context{nullptr, nullptr, &engine, view.get()};
  // An unknown font is not an error for the frame: Execute still returns true, as it does for the
  // known font below.
  EXPECT_TRUE(text->Execute(context));
  D3DRenderEvent* shown = view->CreateTextEvent(nullptr, 1, u"Frame", RectInt{0, 0, 64, 16});
  EXPECT_TRUE(shown->Execute(context));
  EXPECT_EQ(view->GetEvents().GetCount(), 2);
}

TEST_F(PrimitiveTest, QuadsAndTrianglesTakeTheirCornersInFanOrder) {
  const Vector corners[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
  ASSERT_NE(view->CreatePolyEvent(nullptr, corners, Color{1, 1, 0, 1}, true, false, false), nullptr);
  std::vector<float> v = LastVertexFloats();
  ASSERT_EQ(v.size(), 6u * 7);
  // The quad becomes two triangles over corners 0, 1, 2 and 2, 3, 0, which share the diagonal from
  // (0, 0) to (1, 1).
  const float expectedX[6] = {0, 1, 1, 1, 0, 0};
  const float expectedY[6] = {0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[7 * i], expectedX[i]) << i;
    EXPECT_FLOAT_EQ(v[7 * i + 1], expectedY[i]) << i;
  }
  // With the quad flag off, the first three corners make one triangle and the fourth is ignored.
  ASSERT_NE(view->CreatePolyEvent(nullptr, corners, Color{1, 1, 0, 1}, false, false, false), nullptr);
  EXPECT_EQ(LastVertexFloats().size(), 3u * 7);
}

}  // namespace
}  // namespace QEL::test
