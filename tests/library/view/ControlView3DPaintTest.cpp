/*
 * Paints view controls into a recording context and checks both ways a picture is made. Without
 * Direct3D the control draws into its own back bitmap and copies that to the context; with a
 * renderer view it collects events, runs the renderer's frame steps and excludes the presented
 * rectangle from the window's copy. The context records bitmaps, clips and border lines, and the
 * test engine records the steps of the window and headset parts. The frame counter is checked on
 * both ways, also for views that show no scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/d3d/d3d11/D3DEngine.h"
#include "support/D3DViewRecorder.h"
#include "library/gui/DrawContext.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

// Packed with red in the low byte: red 0x10, green 0x20, blue 0x40. As the three differ, a swapped
// channel order would not match.
constexpr std::uint32_t kBackground = 0x00402010;

// What a paint asks of the drawing context.
class RecordingContext : public DrawContext {
 public:
  // Notes only the position. The pixels are read from the view's back bitmap instead, through
  // Count.
  void DrawBitmap(const PointInt& topLeft, const Bitmap* bitmap) override {
    bitmaps.push_back(topLeft);
    (void)bitmap;
  }
  void ExcludeClip(const RectInt& rect) override { excluded.push_back(rect); }
  // Both directions share one counter, because the tests ask only whether a border was drawn at
  // all.
  void DrawLineHorizontal(std::int32_t, std::int32_t, std::int32_t, std::uint32_t) override { ++borderLines; }
  void DrawLineVertical(std::int32_t, std::int32_t, std::int32_t, std::uint32_t) override { ++borderLines; }

  std::vector<PointInt> bitmaps;
  std::vector<RectInt> excluded;
  std::int32_t borderLines = 0;
};

std::uint32_t RefOf(const Color& c) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(v * 255.0 + 0.5) & 0xFF; };
  return byte(c.red) | (byte(c.green) << 8) | (byte(c.blue) << 16);
}

class ViewPaint : public ViewTest {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    ViewTest::SetUp();
    // The program holds only a pointer to this member, so TearDown clears it before the fixture
    // and its log are destroyed.
    TestProgram().events = &log;
    view.SetSchemeColor(0x2100, kBackground);
    view.SetSchemeColor(0x2200, 0x0000C0C0);
    view.SetSchemeColor(0x2210, 0x00A0A0A0);
    view.SetSchemeColor(0x2220, 0x00606060);
  }
  void TearDown() override {
    TestProgram().events = nullptr;
    ViewTest::TearDown();
  }

  // How many pixels of the back bitmap have the colour.
  std::int32_t Count(std::uint32_t colorRef) const {
    // With no back bitmap the outer loop ends at once and the count is 0, so a missing picture
    // fails a check for background pixels instead of crashing.
    const Bitmap* bitmap = view.GetBackBitmap();
    std::int32_t n = 0;
    for (std::int32_t y = 0; bitmap && y < bitmap->GetHeight(); ++y) {
      for (std::int32_t x = 0; x < bitmap->GetWidth(); ++x) {
        Color c;
        bitmap->GetPixel(c, PointInt{x, y});
        if (RefOf(c) == colorRef) ++n;
      }
    }
    return n;
  }

  // Keeps the type 2 entries, which are the painted frames, as "source | description" in log
  // order, so that other events in the log do not disturb the comparison.
  std::vector<std::string> Frames() const {
    std::vector<std::string> frames;
    for (std::int32_t i = 0; i < log.GetListedCount(); ++i) {
      const EventRecord event = log.GetListedEvent(i);
      if (event.type == 2) frames.push_back(event.source.ToUtf8() + " | " + event.description.ToUtf8());
    }
    return frames;
  }

  ManagerEvent log;
  RecordingContext context;
};

TEST_F(ViewPaint, WithoutDirect3DTheBackBitmapShowsTheBackgroundAndTheGroundGrid) {
  SetKind(ViewGeometry::kOrthoBall);
  // Direction and up are unit vectors at right angles (0.36 + 0.64 = 1, and -0.48 + 0.48 = 0). The
  // negative y of the direction makes the view look down at the ground, which brings the grid into
  // sight.
  Values().SetVector(CustomDataView::kDirectionId, Vector{0, -0.6, -0.8, 0});
  Values().SetVector(CustomDataView::kUpVectorId, Vector{0, 0.8, -0.6, 0});
  view.Paint(context);
  ASSERT_NE(view.GetBackBitmap(), nullptr);
  EXPECT_EQ(view.GetBackBitmapWidth(), 320);
  EXPECT_EQ(view.GetBackBitmapHeight(), 240);
  ASSERT_EQ(context.bitmaps.size(), 1u);
  // The lines are drawn smoothed, so they show as pixels that differ from the background.
  const std::int32_t background = Count(kBackground);
  // Of 76800 pixels more than half must stay plain and more than 1000 must not. The first bound
  // catches a picture flooded with lines, the second a grid that was not drawn.
  EXPECT_GT(background, 320 * 240 / 2);
  EXPECT_GT(320 * 240 - background, 1000) << "the ground grid's lines";
  Values().SetBool(0x1530, false);
  view.Paint(context);
  EXPECT_EQ(Count(kBackground), 320 * 240) << "without the grid only the background is left";
  EXPECT_TRUE(context.excluded.empty()) << "nothing is presented over the GDI picture";
  EXPECT_GT(context.borderLines, 0);
}

TEST_F(ViewPaint, EveryPaintIsOneLoggedFrame) {
  view.Paint(context);
  view.Paint(context);
  // The logged number is the counter before the frame: the first paint logs 0, the second 1, and
  // the counter then stands at 2.
  EXPECT_EQ(Frames(), (std::vector<std::string>{"X-Y (Front) | Frame: 0", "X-Y (Front) | Frame: 1"}));
  EXPECT_FALSE(log.GetListedEvent(0).duration.IsEmpty()) << "the frame is timed";
  EXPECT_EQ(view.GetFrameCounter(), 2);
}

TEST_F(ViewPaint, ViewsThatShowNoSceneStillCountLogAndBorderTheirFrame) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    std::int32_t shadingMode;
    std::int32_t viewIndex;
    // Whether a back bitmap is still drawn and copied. A zero size or a bad shading mode stops
    // before that, while an index outside the views is painted as an empty view with plain
    // background.
    bool background;
  } cases[] = {
      {"a view of 0 x 0", 0, 0, 0, 0, false},
      {"shading mode 3", 320, 240, 3, 0, false},
      {"a negative shading mode, read unsigned", 320, 240, -1, 0, false},
      {"a view index outside the views", 320, 240, 0, 40, true},
      {"a negative view index", 320, 240, 0, -7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written in each round, also when it is 0, so that the 3 or -1 of an earlier case does not
    // stay in the shared view values.
    Values().SetInt32(CustomDataView::kShadingModeId, c.shadingMode);
    RecordingContext drawn;
    TestView control;
    control.UseDocumentView(c.viewIndex);
    control.SetRect(0, 0, c.width, c.height);
    control.Paint(drawn);
    EXPECT_EQ(control.GetFrameCounter(), 1);
    EXPECT_GT(drawn.borderLines, 0);
    EXPECT_EQ(drawn.bitmaps.size(), c.background ? 1u : 0u);
    if (c.background) {
      Color pixel;
      control.GetBackBitmap()->GetPixel(pixel, PointInt{5, 5});
      EXPECT_EQ(RefOf(pixel), kBackground);
      EXPECT_EQ(control.GetLineBatches().GetCount(), 0) << "an empty view has no grid";
    }
  }
  // One frame from each of the five controls, all written to the same log.
  EXPECT_EQ(Frames().size(), 5u);
}

TEST_F(ViewPaint, AResizedToNothingViewKeepsItsBitmapUntilItHasASizeAgain) {
  view.Paint(context);
  // Serves only for comparing addresses: the paint at 0 x 0 has to keep this very bitmap. It is
  // not used after the next resize, when the view may have replaced it.
  const Bitmap* first = view.GetBackBitmap();
  view.SetRect(-1, -1, 0, 0);
  view.Paint(context);
  EXPECT_EQ(view.GetBackBitmap(), first);
  view.SetRect(-1, -1, 64, 48);
  view.Paint(context);
  EXPECT_EQ(view.GetBackBitmapWidth(), 64);
  EXPECT_EQ(view.GetBackBitmapHeight(), 48);
}

TEST_F(ViewPaint, TheFrameCollectsTheToolGizmoAndSubmitsTheBatchesThroughGdi) {
  SetKind(ViewGeometry::kOrthoBall);
  view.Paint(context);
  // Checked before the second paint, so the list holds the calls of the first frame alone.
  EXPECT_EQ(tool.calls, std::vector<std::string>{"gizmo"});
  // The ground grid's minor, major and axis batches.
  EXPECT_EQ(view.GetLineBatches().GetCount(), 3);
  Values().SetBool(0x1530, false);
  view.Paint(context);
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0) << "batches are rebuilt every frame";
}

TEST_F(ViewPaint, WithoutDirect3DTheOrthographicViewsDrawNoGrid) {
  for (std::int32_t kind : {ViewGeometry::kFront, ViewGeometry::kTop, ViewGeometry::kSide}) {
    SCOPED_TRACE(kind);
    // The same view changes kind from round to round, so batches or pixels left over from the
    // round before would also fail the counts.
    SetKind(kind);
    view.Paint(context);
    EXPECT_EQ(view.GetLineBatches().GetCount(), 0);
    EXPECT_EQ(Count(kBackground), 320 * 240) << "only the background in the back bitmap";
  }
}

// View records from damaged files: every paint, pick and navigation ends and leaves no
// number that is not one in the record.
TEST_F(ViewPaint, DamagedViewRecordsPaintPickAndNavigate) {
  // Ordered comparisons with NaN are false, so a check written as x <= 0 lets it through. The huge
  // value is finite, but its square exceeds the range of a double and becomes infinity.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double huge = 1e300;
  struct Case {
    const char* name;
    std::int32_t kind;
    Vector centre, direction, up, extent;
    std::int32_t shadingMode;
    // Written to the camera, light and orbit target ids alike. The stale cases use 9999 and the
    // others -1.
    std::int32_t nodeId;
  } cases[] = {
      {"zero extent", ViewGeometry::kFront, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, 0, -1},
      {"negative extent", ViewGeometry::kTop, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {-8, -8, -8, 0}, 0, -1},
      {"NaN extent", ViewGeometry::kSide, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {nan, nan, nan, 0}, 1, -1},
      {"huge centre", ViewGeometry::kFront, {huge, -huge, huge, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 2, -1},
      {"zero direction", ViewGeometry::kOrthoBall, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 0, -1},
      {"NaN direction", ViewGeometry::kOrthoBall, {0, 0, 0, 1}, {nan, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 0, -1},
      {"direction along up", ViewGeometry::kOrthoBall, {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 0,
       -1},
      {"stale camera", ViewGeometry::kCamera, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 0, 9999},
      {"stale light", ViewGeometry::kSpotlight, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 0, 9999},
      {"stale orbit target", ViewGeometry::kOrbit, {nan, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 0,
       9999},
      {"kind out of range", 77, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}, 0, -1},
      {"shading mode out of range", ViewGeometry::kFront, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0},
       123456, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetKind(c.kind);
    // The whole set of values is rewritten for each case, since the moves further down change the
    // record and would otherwise carry over into the next case.
    Values().SetVector(CustomDataView::kCenterId, c.centre);
    Values().SetVector(CustomDataView::kDirectionId, c.direction);
    Values().SetVector(CustomDataView::kUpVectorId, c.up);
    Values().SetVector(CustomDataView::kExtentId, c.extent);
    Values().SetInt32(CustomDataView::kShadingModeId, c.shadingMode);
    for (std::int32_t id : {CustomDataView::kCameraId, CustomDataView::kLightId, CustomDataView::kOrbitTargetId})
      Values().SetInt32(id, c.nodeId);
    RecordingContext drawn;
    view.Paint(drawn);
    // The middle of the 320 x 240 view, where a pick has to end without a node even if the ray
    // cannot be worked out sensibly.
    EXPECT_EQ(view.PickNodeAt(PointInt{160, 120}, false), nullptr);
    const PointInt delta{7, -3}, total{7, -3};
    // The moves are called directly, so they also run for kinds on which a mouse gesture would not
    // start them. Each begins from the record the one before left behind, which lets bad values
    // build up through the chain.
    view.NavigatePan(delta, total);
    view.NavigateDolly(delta, total);
    view.NavigateZoom(delta, total);
    view.NavigateRoll(delta, total);
    view.NavigateRotate(delta, total);
    view.NavigateLook(delta, total);
    view.OnMouseWheel(0, PointInt{1, 1}, 120);
    const double six[6] = {1, 2, 3, 4, 5, 6};
    view.OnSpaceMouseMotion(1, six);
    // This paint reads the record as the moves have left it. It draws into the same context as the
    // first, so the border check below covers the two together.
    view.Paint(drawn);
    EXPECT_GT(drawn.borderLines, 0);
  }
}

// A renderer view that records the frame steps it is asked for; a step whose context names
// another view is marked.
class FrameRecorder : public D3DViewRecorder {
 public:
  // The list belongs to the engine and is only borrowed here, so the engine has to outlive the
  // views it creates.
  explicit FrameRecorder(std::vector<std::string>* steps) : steps(steps) {}
  bool RenderView(RenderContext& context) override {
    Note("begin", context);
    return true;
  }
  bool RenderShadowMaps(RenderContext& context, std::int32_t pass) override {
    Note("shadows " + std::to_string(pass), context);
    return true;
  }
  bool RenderReflectionMaps(RenderContext& context, std::int32_t pass) override {
    Note("maps " + std::to_string(pass), context);
    return true;
  }
  bool RenderView(RenderContext& context, std::int32_t pass, ControlView3D*, double, bool overlays) override {
    // Counts the lines events waiting at the moment of the render step. A batch handed over twice
    // therefore shows up as a higher number in the noted step.
    std::int32_t lines = 0;
    for (const RecordedCollection* collection : GetCollections())
      for (const RecordedRenderEvent* event : collection->GetEvents())
        if (event->kind == D3DRenderEvent::KindLines) ++lines;
    Note("render " + std::to_string(pass) + (overlays ? " overlays" : "") + " lines " + std::to_string(lines), context);
    // Once counted, the events are dropped, so the next frame on this recorder counts only its
    // own.
    DeleteEvents();
    return true;
  }
  void Note(const std::string& step, const RenderContext& context) {
    steps->push_back(context.view == this ? step : step + " (another view)");
  }
  // The measured time differs from run to run. Only the entry number is noted, which keeps the
  // step lists comparable as text.
  void AddTime(std::int32_t, std::int32_t entry, double) override { steps->push_back("time " + std::to_string(entry)); }
  void NextFrame() override { steps->push_back("next"); }

  std::vector<std::string>* steps;
};

class RecordingEngine : public D3DEngine {
 public:
  std::int32_t GetId() const override { return 0; }
  // Window and headset views write to separate lists, so one engine can serve both and a test can
  // still tell which part of the frame asked for a step.
  D3DView* CreateView(Window*, ControlView3D*) override { return new FrameRecorder(&window); }
  D3DView* CreateOculusView(Window*) override { return new FrameRecorder(&headset); }
  std::vector<std::string> window, headset;
};

// Stands for the headset camera family.
class HeadsetCamera : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1212;
  // The factory given to RegisterClass, through which document.Add can make this node from its
  // class id.
  static BaseClass* Make() { return new HeadsetCamera; }
  std::int32_t GetClassId() const override { return kClassId; }
};

class ViewFrameSteps : public ViewPaint {
 protected:
  // The batches of the last frame part that make a lines event.
  std::int32_t DrawnBatches() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < view.GetLineBatches().GetCount(); ++i) {
      const ViewLineBatch& batch = *view.GetLineBatches()[i];
      // A batch without segments sends no lines event, so counting it here would make the expected
      // number too high.
      if (batch.kind == ViewLineBatch::kLines && batch.segments.GetCount() > 0) ++n;
    }
    return n;
  }
  void SetUp() override {
    ViewPaint::SetUp();
    // SetUp runs for each test, but a registered class stays for the whole process, so the
    // registration is made once only.
    static bool registered = false;
    if (!registered) RegisterClass(u"HeadsetCamera", u"Headset", HeadsetCamera::kClassId, -1, HeadsetCamera::Make, nullptr);
    registered = true;
    TestView::Program().direct3D = true;
    TestView::Program().windowEngine = &engine;
    TestView::Program().headsetEngine = &engine;
    TestView::Program().headsetRunning = true;
  }
  void TearDown() override {
    // The flag sits in the program object that the tests share, so it is switched off again for
    // those that paint through GDI.
    TestView::Program().direct3D = false;
    ViewPaint::TearDown();
  }
  RecordingEngine engine;
};

TEST_F(ViewFrameSteps, AWindowFrameRunsItsStepsAndSubmitsTheLineBatchesOnce) {
  // The renderer's view exists once this has run, so it comes before the paint whose steps are to
  // be recorded.
  view.OnWindowCreated(nullptr);
  ASSERT_NE(view.GetWindowView(), nullptr);
  view.Paint(context);
  // The grid and the origin arrows, one lines event for each batch and no second one, and
  // the three axes of the corner tripod.
  const std::int32_t batches = DrawnBatches();
  EXPECT_GE(batches, 3);
  // The whole list is compared, so an extra, missing or misplaced step fails. The lines number is
  // the control's own batches plus the three tripod axes.
  EXPECT_EQ(engine.window, (std::vector<std::string>{"begin", "shadows 3", "maps 5",
                                                     "render 1 overlays lines " + std::to_string(batches + 3), "time 0",
                                                     "time 2", "next"}));
  // A headset engine is set and marked as running, yet this view does not look through a headset
  // camera, so that part stays idle.
  EXPECT_TRUE(engine.headset.empty());
  ASSERT_EQ(context.excluded.size(), 1u) << "the presented picture is kept from the window's copy";
  EXPECT_EQ(context.excluded[0].right - context.excluded[0].left, 320);
  EXPECT_TRUE(context.bitmaps.empty());
  EXPECT_FALSE(view.GetWindowView()->GetShowHiddenLines());
  // Changed while the renderer's view already exists, so the value has to be carried over on each
  // paint and not just when the view is created.
  TestView::Program().hiddenLines = true;
  view.Paint(context);
  EXPECT_TRUE(view.GetWindowView()->GetShowHiddenLines()) << "the General preference reaches the renderer's view";
}

TEST_F(ViewPaint, TheCornerTripodIsOneCollectionAtTheOverlayPass) {
  for (std::int32_t kind : {ViewGeometry::kFront, ViewGeometry::kOrthoBall}) {
    SCOPED_TRACE(kind);
    SetKind(kind);
    Values().SetBool(0x1530, false);
    Values().SetBool(0x1531, true);
    D3DViewRecorder recorder;
    view.SetD3DView(&recorder);
    // Collects without painting, so the events stay in the recorder to be read instead of being
    // consumed by a render step.
    view.CollectRenderEvents();
    std::vector<const RecordedCollection*> overlays;
    for (const RecordedCollection* collection : recorder.GetCollections())
      if (collection->GetSortKey() == D3DRenderEvent::SortOverlayLines) overlays.push_back(collection);
    ASSERT_EQ(overlays.size(), 1u);
    const RecordedList<RecordedRenderEvent>& events = overlays[0]->GetEvents();
    ASSERT_EQ(events.GetCount(), 4);
    EXPECT_EQ(events[0]->kind, D3DRenderEvent::KindMatrix);
    // Event 0 is the matrix, so the axes sit at 1 to 3 and the tables are read at i - 1: the first
    // axis has full red, the third full blue, the second neither.
    const double reds[3] = {1, 0, 0}, blues[3] = {0, 0, 1};
    for (std::int32_t i = 1; i < 4; ++i) {
      EXPECT_EQ(events[i]->kind, D3DRenderEvent::KindLines);
      EXPECT_EQ(events[i]->color.red, reds[i - 1]);
      EXPECT_EQ(events[i]->color.blue, blues[i - 1]);
      EXPECT_FALSE(events[i]->flags[0] || events[i]->flags[1]);
    }
    // The recorder is a local of this round, so the view lets go of it before it is destroyed.
    view.SetD3DView(nullptr);
  }
}

TEST_F(ViewFrameSteps, AHeadsetCameraViewDrawsTheHeadsetFrameWithTheSceneOnly) {
  Node* camera = document.Add(HeadsetCamera::kClassId);
  ASSERT_NE(camera, nullptr);
  SetKind(ViewGeometry::kCamera);
  Values().SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
  // This switch alone does not bring up the headset part. The camera's class counts too: the plain
  // camera test further down sets the same switch and gets a window frame only.
  Values().SetBool(0x1600, true);
  Values().SetInt32(CustomDataView::kHeadsetPassModeId, 1);
  Values().SetInt32(CustomDataView::kHeadsetMirrorId, 0);
  view.OnWindowCreated(nullptr);
  view.Paint(context);
  EXPECT_EQ(engine.headset, (std::vector<std::string>{"begin", "shadows 3", "maps 5", "render 2 lines 0", "time 0",
                                                      "time 2", "next"}))
      << "pass mode 1: two passes, no grid, no overlays";
  EXPECT_TRUE(engine.window.empty()) << "no mirror: the window part is skipped";
  EXPECT_EQ(context.excluded.size(), 1u);
  EXPECT_EQ(tool.calls, std::vector<std::string>{}) << "the scene only: no tool gizmo";
  EXPECT_FALSE(view.IsHeadsetPass()) << "the pass ends with the collection";
  EXPECT_FALSE(view.AcceptsInput());

  // Only the headset list needs clearing. The window list is still empty from the first paint, so
  // its 7 entries below are exactly one frame.
  engine.headset.clear();
  Values().SetInt32(CustomDataView::kHeadsetMirrorId, 1);
  Values().SetInt32(CustomDataView::kHeadsetPassModeId, 0);
  view.Paint(context);
  // Each frame part also draws the three axes of the corner tripod.
  EXPECT_EQ(engine.headset.at(3), "render 1 lines " + std::to_string(DrawnBatches() + 3))
      << "another pass mode: one pass with the grids and the axes";
  EXPECT_EQ(engine.window.at(3), "render 1 overlays lines " + std::to_string(DrawnBatches() + 3))
      << "the window draws its own batches, not the headset's again";
  EXPECT_GT(DrawnBatches(), 0);
  EXPECT_EQ(engine.window.size(), 7u) << "with a mirror the window is drawn too";
  EXPECT_TRUE(view.AcceptsInput());
}

TEST_F(ViewFrameSteps, AViewThatShowsNoSceneAsksTheRendererForNothing) {
  view.OnWindowCreated(nullptr);
  ASSERT_NE(view.GetWindowView(), nullptr);
  for (std::int32_t mode : {3, -1}) {
    SCOPED_TRACE(mode);
    Values().SetInt32(CustomDataView::kShadingModeId, mode);
    view.Paint(context);
    // The lists are not cleared between rounds, so finding them empty after the second round
    // covers both paints.
    EXPECT_TRUE(engine.window.empty());
    EXPECT_TRUE(engine.headset.empty());
  }
  EXPECT_EQ(view.GetFrameCounter(), 2) << "the frames still count";
}

TEST_F(ViewFrameSteps, APlainCameraWithHeadsetOutputDrawsOnlyTheWindow) {
  Node* camera = document.Add(ClassId::Node);
  SetKind(ViewGeometry::kCamera);
  Values().SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
  Values().SetBool(0x1600, true);
  view.OnWindowCreated(nullptr);
  view.Paint(context);
  EXPECT_TRUE(engine.headset.empty());
  // Seven steps are one complete window frame: begin, shadows, maps, render, two times and next.
  EXPECT_EQ(engine.window.size(), 7u);
}

}  // namespace
}  // namespace QEL::test
