/*
 * Checks the mapping, painting and mouse handling of three time controls: the animation window's
 * timeline, and the ruler and range bar of the timeline tool bar. Paints go into a recording
 * context, so tests look up fills by colour key and texts by position instead of reading pixels.
 * Painting also refreshes the rectangles that presses are tested against, so a test paints after
 * changing the time and before pressing. Mouse handlers are called directly with points local to
 * the control, and results are read from the scene, the tracks and the undo history. The second
 * fixture builds on the first by adding a tool bar.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "WindowsFixture.h"
#include "application/PreferencesGrid.h"
#include "application/windows/WindowToolBarTimeline.h"
#include "application/windows/animation/AnimationViews.h"
#include "application/windows/animation/ControlTimebar.h"
#include "application/windows/animation/ControlTimeline.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/DrawContext.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
// The range from -2^30 to 2^30 is 2^31 frames long, one more than an int32 can hold, so lengths
// have to be computed in a wider type.
constexpr std::int32_t kHuge = 1 << 30;

// What a paint asks of the context; every scheme colour is its own key.
class RecordingContext : public DrawContext {
 public:
  struct Fill {
    RectInt rect;
    std::uint32_t color;
  };
  struct Text {
    RectInt rect;
    String text;
  };
  using DrawContext::DrawRectangle;
  using DrawContext::FillRectangle;
  // Returning the key as the colour lets a test find fills by scheme key, such as 0xE910 for the
  // selected key, whatever the scheme really looks like.
  std::uint32_t GetSchemeColorRef(std::int32_t key) override { return static_cast<std::uint32_t>(key); }
  // The using declarations above keep the base class's other overloads visible, which an override
  // of the same name would hide. Position and size are stored as edges, so x 10 and width 8 become
  // left 10 and right 18.
  void FillRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t color) override {
    fills.push_back(Fill{RectInt{x, y, x + width, y + height}, color});
  }
  void DrawRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t color) override {
    outlines.push_back(Fill{RectInt{x, y, x + width, y + height}, color});
  }
  // The text colour is dropped; tests tell texts apart by their rectangles.
  void DrawText(const RectInt& rect, std::uint32_t, String text) override { texts.push_back(Text{rect, text}); }

  std::vector<Fill> Filled(std::uint32_t color) const {
    std::vector<Fill> found;
    for (const Fill& fill : fills) {
      if (fill.color == color) found.push_back(fill);
    }
    return found;
  }
  // Ticks of the colour and height.
  std::vector<std::int32_t> Columns(std::uint32_t color, std::int32_t height) const {
    std::vector<std::int32_t> found;
    for (const Fill& fill : fills) {
      // Ticks of one colour differ in height alone, so the height tells their kind: the grid test
      // asks for 6, 10 and 14.
      if (fill.color == color && fill.rect.bottom - fill.rect.top == height) found.push_back(fill.rect.left);
    }
    return found;
  }

  std::vector<Fill> fills;
  std::vector<Fill> outlines;
  std::vector<Text> texts;
};

class TimelineControls : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    nodes[0] = AddGroup(u"Mover");
    nodes[1] = AddGroup(u"Other");
    ASSERT_NE(nodes[0], nullptr);
    ASSERT_NE(nodes[1], nullptr);
    window = new WindowAnimation(nullptr, false);
    // Tracks are collected after both groups exist, otherwise the search below would not find
    // theirs.
    window->CollectTracks();
    for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
      const AnimationTrackEntry& entry = window->GetTracks()[i];
      if (!entry.track || entry.track->GetType() != AnimationTrack::ValueFloat64) continue;
      for (std::int32_t n = 0; n < 2; ++n) {
        // Takes the first float track of each group; later ones are skipped because the slot is
        // filled. tracks[n] thus belongs to nodes[n].
        if (entry.objectId == nodes[n]->GetObjectId() && !tracks[n]) tracks[n] = entry.track;
      }
    }
    ASSERT_NE(tracks[0], nullptr);
    ASSERT_NE(tracks[1], nullptr);
    view = window->GetCurveView();
    timeline = window->GetTimeline();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(timeline, nullptr);
    window->Show(true);
    VirtualScreen::Pump();
    // Sizes are set after the window is shown and its messages have run, so its own layout does
    // not replace them. Both controls are 800 wide, which puts the centre of the time axis at
    // column 400 in each.
    view->SetRect(view->GetX(), view->GetY(), 800, 400);
    timeline->SetRect(timeline->GetX(), timeline->GetY(), 800, 30);
    SetTime(1, 1, 100);
  }
  void TearDown() override {
    // The window goes before the base fixture takes down the document whose tracks it lists.
    // Deleting a null pointer is harmless if SetUp stopped early.
    delete window;
    WindowsFixture::TearDown();
  }

  DataContainer& Attributes() { return *Scene().GetAttributes(); }
  void SetTime(std::int32_t frame, std::int32_t start, std::int32_t end) {
    Attributes().SetInt32(DocumentScene::kPlayStartId, start);
    Attributes().SetInt32(DocumentScene::kPlayEndId, end);
    Attributes().SetInt32(DocumentScene::kCurrentFrameId, frame);
  }
  void SetScene(std::int32_t start, std::int32_t end) {
    Attributes().SetInt32(DocumentScene::kSceneStartId, start);
    Attributes().SetInt32(DocumentScene::kSceneEndId, end);
  }
  std::int32_t Frame() { return Scene().GetCurrentFrame(); }
  std::int32_t Steps() { return Scene().GetHistory()->GetUndoCount(); }
  // Replaces the track's keys and flags the track as selected, without which the timeline shows no
  // boxes for it. The other track flags are kept.
  static void Fill(AnimationTrack& track, const std::vector<std::int32_t>& frames) {
    track.ClearKeys();
    for (const std::int32_t frame : frames) {
      AnimationKey key;
      key.frame = frame;
      key.flags = WindowAnimation::kNewKeyFlags;
      track.SetKey(key);
    }
    track.SetFlags(track.GetFlags() | AnimationTrack::kFlagSelected);
  }
  void Paint(RecordingContext& context) { timeline->Paint(context); }
  // For tests that need the key boxes and the indicator brought up to date but do not look at what
  // was drawn.
  void Paint() {
    RecordingContext context;
    Paint(context);
  }
  // Control column of a frame under the shared mapping.
  std::int32_t Column(double frame) const {
    return static_cast<std::int32_t>(std::lround(timeline->WorldToPixel(Vector{frame}).x));
  }
  void SetGrid(double timeStep, std::int32_t timeCount) {
    DataContainer* grid = library.grid->GetAttributes();
    grid->SetFloat64(PreferencesGrid::kCurveTimeStepId, timeStep);
    grid->SetInt32(PreferencesGrid::kCurveTimeSubdivisionsId, timeCount);
  }
  // Lists the key frames in track order. Duplicates are kept, so two keys on one frame appear
  // twice.
  std::vector<std::int32_t> Frames(const AnimationTrack& track) const {
    std::vector<std::int32_t> frames;
    for (std::int32_t i = 0; i < track.GetKeyCount(); ++i) frames.push_back(track.GetKey(i).frame);
    return frames;
  }

  Node* nodes[2] = {};
  AnimationTrack* tracks[2] = {};
  WindowAnimation* window = nullptr;
  ControlAnimationView* view = nullptr;
  ControlAnimationTimeline* timeline = nullptr;
};

TEST_F(TimelineControls, TheAnimationTimelineSharesOnlyTheCurveEditorsTimeAxis) {
  // The window's defaults: centre (10, 0), 0.05 frames per pixel.
  EXPECT_NEAR(timeline->CurveToCentered(20.0).x, view->CurveToCentered(20.0, 1.0).x, 1e-9);
  EXPECT_EQ(timeline->CurveToCentered(20.0).y, 0.0);
  // Going to pixels and back must return the same frame, both for positions and, on the next line,
  // for distances, which ignore the centre.
  EXPECT_NEAR(timeline->CenteredToCurve(timeline->CurveToCentered(-3.5).x).x, -3.5, 1e-9);
  EXPECT_NEAR(timeline->CenteredDeltaToCurve(timeline->CurveDeltaToCentered(7.0).x).x, 7.0, 1e-9);
  // Frame 20 is 10 frames right of the centre, and 10 / 0.05 = 200 pixels from column 400 gives
  // 600.
  EXPECT_EQ(Column(20.0), 600);

  view->SetCenter(Vector{10.0, 3.0, 2.0, 1.0});
  // The centre is shared, but the timeline may change its time part alone. The three 99s must not
  // show up in the curve editor.
  timeline->SetCenter(Vector{40.0, 99.0, 99.0, 99.0});
  EXPECT_EQ(view->GetCenter().x, 40.0);
  EXPECT_EQ(view->GetCenter().y, 3.0) << "the values stay the curve editor's";
  EXPECT_EQ(view->GetCenter().z, 2.0);
  EXPECT_EQ(view->GetCenter().w, 0.0);

  // Panning here moves time only; zooming here changes the editor's spacing and back.
  timeline->NavigatePan(PointInt{-100, 50}, PointInt{});
  // Panning by -100 pixels at 0.05 frames a pixel adds 5 frames to the centre of 40. The 50 pixels
  // of vertical movement have no effect.
  EXPECT_NEAR(view->GetCenter().x, 45.0, 1e-9);
  EXPECT_EQ(view->GetCenter().y, 3.0);
  const double valueScale = view->GetScale().y;
  timeline->NavigateZoom(PointInt{100, 100}, PointInt{});
  // Moving 100 pixels divides the scale by 1.3, and the opposite move in the curve editor
  // multiplies it back to 0.05.
  EXPECT_NEAR(view->GetScale().x, 0.05 / 1.3, 1e-12);
  EXPECT_EQ(view->GetScale().y, valueScale);
  view->NavigateZoom(PointInt{-100, 0}, PointInt{});
  EXPECT_NEAR(timeline->GetScale().x, 0.05, 1e-12);
  for (const std::int32_t dx : {-1000000, 1000000}) {
    // Repeated huge moves must settle exactly on the limits of 100 and 0.001 frames a pixel
    // instead of running to infinity or zero.
    for (std::int32_t i = 0; i < 40; ++i) timeline->NavigateZoom(PointInt{dx, 0}, PointInt{});
    EXPECT_EQ(timeline->GetScale().x, dx < 0 ? 100.0 : 0.001);
  }
}

TEST_F(TimelineControls, KeyBoxesShowTheFlaggedTracksAndTheIndicatorTheCurrentFrame) {
  Fill(*tracks[0], {10, 20});
  Fill(*tracks[1], {30});
  // Filling a track also flags it, so the flag is taken off again here to leave the key at 30
  // without a box.
  tracks[1]->SetFlags(tracks[1]->GetFlags() & ~AnimationTrack::kFlagSelected);
  window->SetSelection(AnimationSelection::kKey, nodes[0]->GetObjectId(), tracks[0], tracks[0]->EditKey(1));
  SetTime(20, 1, 100);
  RecordingContext context;
  Paint(context);
  // Key boxes are local to the control while fills are recorded in the window's coordinates, hence
  // the added left edge in the paint checks.
  const RectInt rect = timeline->GetRect();

  ASSERT_EQ(timeline->GetKeyBoxes().GetCount(), 2) << "keys of tracks not flagged show no box";
  for (std::int32_t i = 0; i < 2; ++i) {
    const AnimationKeyBox& box = timeline->GetKeyBoxes()[i];
    const std::int32_t g = Column(i == 0 ? 10.0 : 20.0);
    EXPECT_EQ(box.key, tracks[0]->EditKey(i));
    // The box reaches 5 pixels left and 3 right of its frame's column. For the key at frame 10 in
    // column 400 that is 395 to 403.
    EXPECT_EQ(box.rect.left, g - 5);
    EXPECT_EQ(box.rect.right, g + 3);
    EXPECT_EQ(box.rect.top, 2);
    EXPECT_EQ(box.rect.bottom, 12);
  }
  const auto plain = context.Filled(0xE900);
  const auto lit = context.Filled(0xE910);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(lit.size(), 1u) << "the selected key";
  EXPECT_EQ(plain[0].rect.left, rect.left + Column(10.0) - 1);
  EXPECT_EQ(lit[0].rect.left, rect.left + Column(20.0) - 1);

  ASSERT_TRUE(timeline->HasIndicator());
  const std::int32_t h = Column(20.0);
  // For frame 20 in column 600 the indicator spans 593 to 605, and its time code starts at that
  // right edge.
  EXPECT_EQ(timeline->GetIndicatorRect().left, h - 7);
  EXPECT_EQ(timeline->GetIndicatorRect().right, h + 5);
  EXPECT_EQ(context.Filled(0x1A10).size(), 1u);
  bool labelled = false;
  for (const auto& text : context.texts) labelled |= text.rect.left == rect.left + h + 5;
  EXPECT_TRUE(labelled) << "the current frame's time code beside the indicator";

  // A frame far outside the view shows no indicator, and a press there hits nothing.
  SetTime(5000, 1, 10000);
  // Frame 5000 falls on column 400 + 4990 / 0.05 = 100200, far beyond the 800 columns. The play
  // range was widened so that the frame itself is valid.
  Paint();
  EXPECT_FALSE(timeline->HasIndicator());
}

TEST_F(TimelineControls, ClicksAndFrameDragsStayInTheirRanges) {
  Paint();
  // Left of the play range: its start.
  SetTime(50, 5, 100);
  // Frame -20 lies at column -200, outside the control, and the click is held at the play start of
  // 5.
  timeline->OnMouseLButtonDown(0, PointInt{Column(-20.0), 5});
  timeline->OnMouseLButtonUp(0, PointInt{Column(-20.0), 5});
  EXPECT_EQ(Frame(), 5);
  timeline->OnMouseLButtonDown(0, PointInt{Column(25.2), 5});
  timeline->OnMouseLButtonUp(0, PointInt{Column(25.2), 5});
  // The click at 25.2 is column 704 and rounds to the whole frame 25.
  EXPECT_EQ(Frame(), 25);
  EXPECT_FALSE(timeline->IsDraggingFrame()) << "a click on the ruler starts no drag";

  // The indicator has to be painted at its new frame before the test can grab it in column 700.
  Paint();
  ASSERT_TRUE(timeline->HasIndicator());
  PointInt point{Column(25.0), 20};
  timeline->OnMouseHover(point);
  EXPECT_EQ(window->GetCursorId(), ControlAnimationTimeline::kCursorOver);
  timeline->OnMouseHover(PointInt{Column(40.0), 20});
  EXPECT_EQ(window->GetCursorId(), 0);
  timeline->OnMouseLButtonDown(0, point);
  ASSERT_TRUE(timeline->IsDraggingFrame());
  EXPECT_EQ(window->GetCursorId(), ControlAnimationTimeline::kCursorDrag);
  // At 0.05 frames a pixel, 100 pixels are the five frames from 25 to 30.
  point.x += 100;  // five frames
  timeline->OnMouseMove(0, point);
  EXPECT_EQ(Frame(), 30);
  point.x -= 100000;
  timeline->OnMouseMove(0, point);
  // The drag goes down to frame 1 although the play range starts at 5, so it has a lower limit of
  // its own, unlike the click above.
  EXPECT_EQ(Frame(), 1) << "never below frame 1";
  timeline->OnKillFocus(nullptr);
  EXPECT_FALSE(timeline->IsDraggingFrame()) << "losing the focus ends the drag";
  EXPECT_EQ(window->GetCursorId(), 0);
}

TEST_F(TimelineControls, AKeyDragIsOneUndoStepOverEveryObjectAndStopsAtNeighbours) {
  Fill(*tracks[0], {10, 20, 24});
  Fill(*tracks[1], {5, 20, 40});
  Paint();
  // Both tracks have a key on frame 20 and their boxes coincide, so one press picks up a key of
  // each object.
  ASSERT_EQ(timeline->PickKeyBoxes(PointInt{Column(20.0), 6}), 2);
  const std::int32_t before = Steps();
  PointInt point{Column(20.0), 6};
  timeline->OnMouseLButtonDown(0, point);
  ASSERT_TRUE(timeline->IsDraggingKeys());
  ASSERT_EQ(Steps(), before + 1) << "recorded at the press, before anything moved";
  const HistoryCommand* step = Scene().GetHistory()->GetUndo(0);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetDataCount(), 2) << "one snapshot per object";
  // The flag 0x20 marks the keys being dragged. It is set by the press and gone after the release.
  EXPECT_TRUE(tracks[0]->GetKey(1).flags & 0x20);
  EXPECT_TRUE(tracks[1]->GetKey(1).flags & 0x20);

  point.x += 60;  // three frames
  timeline->OnMouseMove(0, point);
  EXPECT_EQ(Frames(*tracks[0]), (std::vector<std::int32_t>{10, 23, 24}));
  EXPECT_EQ(Frames(*tracks[1]), (std::vector<std::int32_t>{5, 23, 40}));
  // With the 60 pixels before, the drag now stands at 23 frames, which would put the keys on 43.
  // Each one stops at the neighbour in its own track instead, at 24 and at 40.
  point.x += 400;
  timeline->OnMouseMove(0, point);
  EXPECT_EQ(Frames(*tracks[0]), (std::vector<std::int32_t>{10, 24, 24})) << "stops on its neighbour";
  EXPECT_EQ(Frames(*tracks[1]), (std::vector<std::int32_t>{5, 40, 40}));
  point.x -= 100000;
  timeline->OnMouseMove(0, point);
  // Dragged far left, the keys come to rest on 10 and 5. Sharing a frame with the neighbour does
  // not merge them, so the key count stays at three.
  EXPECT_EQ(Frames(*tracks[0]), (std::vector<std::int32_t>{10, 10, 24}));
  EXPECT_EQ(Frames(*tracks[1]), (std::vector<std::int32_t>{5, 5, 40}));
  timeline->OnMouseLButtonUp(0, point);
  EXPECT_FALSE(timeline->IsDraggingKeys());
  EXPECT_FALSE(tracks[0]->GetKey(1).flags & 0x20);
  EXPECT_FALSE(tracks[1]->GetKey(1).flags & 0x20);
  EXPECT_EQ(Steps(), before + 1) << "moves record nothing";

  Scene().GetHistory()->Undo();
  // The tracks are collected again after the undo, and the check goes through the new list and not
  // through the pointers kept from SetUp.
  window->CollectTracks();
  std::vector<std::vector<std::int32_t>> restored;
  for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
    const AnimationTrackEntry& entry = window->GetTracks()[i];
    // Tracks without keys are skipped, which leaves the two that were filled, in the order of
    // their objects.
    if (entry.track && entry.track->GetKeyCount() > 0) restored.push_back(Frames(*entry.track));
  }
  EXPECT_EQ(restored, (std::vector<std::vector<std::int32_t>>{{10, 20, 24}, {5, 20, 40}}));
}

// The grid preferences are outside input: a step that is not finite and positive draws no
// ticks of its kind, a count below 1 no subdivisions, and a paint ends promptly.
TEST_F(TimelineControls, BrokenGridSettingsDrawOnlyTheTicksTheyCan) {
  struct Case {
    double step;
    std::int32_t count;
    double scale;
    bool steps, subdivisions;
  };
  // In the first case a step is 20 pixels and two subdivisions are 10 pixels apart, wide enough to
  // draw. With a step of 1e-300 the steps still appear but the subdivisions do not.
  for (const Case& c : {Case{1.0, 2, 0.05, true, true}, Case{1.0, 0, 0.05, true, false},
                        Case{1.0, -5, 0.05, true, false}, Case{0.0, 5, 0.05, false, false},
                        Case{-1.0, 5, 0.05, false, false}, Case{kNaN, 5, 0.05, false, false},
                        Case{kInfinity, 5, 0.05, false, false}, Case{1e-300, 10, 0.001, true, false},
                        // Only frame 0 lies on a step line.
                        Case{1e300, 10, 100.0, true, true}}) {
    SetGrid(c.step, c.count);
    timeline->SetScale(Vector{c.scale});
    const auto start = std::chrono::steady_clock::now();
    RecordingContext context;
    Paint(context);
    // A loop that advanced by 1e-300 from one edge of the view to the other would not finish, so
    // the time limit guards the choice of steps.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.step;
    // Ticks 14 high are the step lines with a label, 10 high those without one, and 6 high the
    // subdivisions.
    const auto medium = context.Columns(0x1110, 10), labelled = context.Columns(0x1110, 14);
    const auto fine = context.Columns(0x1110, 6);
    EXPECT_EQ(!medium.empty() || !labelled.empty(), c.steps) << c.step << " " << c.count;
    EXPECT_EQ(!fine.empty(), c.subdivisions) << c.step << " " << c.count;
    // The control has 800 columns, so no setting may lead to more ticks than one a column.
    EXPECT_LE(medium.size() + labelled.size() + fine.size(), 800u);
  }
  // Whole frames 20 pixels apart: a tick every frame, subdivisions 4 pixels apart are left out.
  SetGrid(1.0, 5);
  timeline->SetScale(Vector{0.05});
  RecordingContext context;
  Paint(context);
  EXPECT_EQ(context.Columns(0x1110, 6).size(), 0u);
  // 800 columns at 20 pixels a frame hold 40 step lines, labelled or not.
  EXPECT_EQ(context.Columns(0x1110, 10).size() + context.Columns(0x1110, 14).size(), 40u);
}

class TimelineRuler : public TimelineControls {
 protected:
  void SetUp() override {
    TimelineControls::SetUp();
    bar = new WindowToolBarTimeline(nullptr);
    ruler = static_cast<ControlTimeline*>(bar->GetRuler());
    rangeBar = static_cast<ControlTimebar*>(bar->GetRangeBar());
    ASSERT_NE(ruler, nullptr);
    ASSERT_NE(rangeBar, nullptr);
    // Fixed sizes give the round figures used below: 568 usable columns on the ruler and 400 on
    // the range bar.
    ruler->SetRect(0, 0, 600, 28);
    rangeBar->SetRect(0, 30, 428, 20);
  }
  void TearDown() override {
    // The tool bar goes first, while the scene it is bound to still exists.
    delete bar;
    TimelineControls::TearDown();
  }
  void PaintBar(RecordingContext& context) { rangeBar->Paint(context); }
  void PaintBar() {
    RecordingContext context;
    PaintBar(context);
  }
  // A press, moves and the release at local points of the range bar.
  void DragBar(std::int32_t from, std::int32_t to) {
    // The press picks a handle or the range from the rectangles of the last paint, so the bar is
    // painted again between two drags.
    rangeBar->OnMouseLButtonDown(0, PointInt{from, 10});
    rangeBar->OnMouseMove(0, PointInt{to, 10});
    rangeBar->OnMouseLButtonUp(0, PointInt{to, 10});
  }
  std::int32_t PlayStart() { return Scene().GetPlayStartFrame(); }
  std::int32_t PlayEnd() { return Scene().GetPlayEndFrame(); }

  WindowToolBarTimeline* bar = nullptr;
  ControlTimeline* ruler = nullptr;
  ControlTimebar* rangeBar = nullptr;
};

TEST_F(TimelineRuler, TheRulerMapsPlayRangesOfAnyLengthBothWays) {
  // 600 pixels leave 568 usable columns, from 16 to 584.
  struct Row {
    std::int32_t start, end;
  };
  for (const Row& row : {Row{1, 2}, Row{1, 100}, Row{-kHuge, kHuge}, Row{kMin, kMax}, Row{0, kHuge}}) {
    SetTime(row.start, row.start, row.end);
    EXPECT_EQ(ruler->FrameToX(Scene(), row.start), 16) << row.end;
    EXPECT_EQ(ruler->FrameToX(Scene(), row.end), 584) << row.end;
    const bool wide = static_cast<std::int64_t>(row.end) - row.start > 568;
    // More than 568 frames means more than one frame a column. Only then does the middle frame
    // have to fall near the middle column, 16 + 568 / 2 = 300.
    if (wide) {
      const std::int64_t middle = (static_cast<std::int64_t>(row.start) + row.end) / 2;
      EXPECT_NEAR(static_cast<double>(ruler->FrameToX(Scene(), middle)), 300.0, 1.0) << row.end;
    }
    for (const std::int32_t x : {16, 300, 584}) {
      // In a short range most columns have no frame of their own. With frames 1 and 2 only 16 and
      // 584 do, so column 300 could not map back to itself.
      if (x == 300 && !wide) continue;
      ruler->SetFrameAtX(x);
      EXPECT_EQ(ruler->FrameToX(Scene(), Frame()), x) << row.end << " at " << x;
    }
    // Positions beyond the usable columns are held at the ends of the play range, even where those
    // are the int32 limits.
    ruler->SetFrameAtX(-1000);
    EXPECT_EQ(Frame(), row.start);
    ruler->SetFrameAtX(100000);
    EXPECT_EQ(Frame(), row.end);
  }

  // Frames 1 and 2 both labelled, one at each end of the usable columns.
  SetTime(1, 1, 2);
  RecordingContext context;
  ruler->Paint(context);
  std::vector<std::int32_t> labels;
  for (const auto& text : context.texts) {
    // Frame labels are told from other texts by their top and their width of 48. The label's left
    // edge lies 23 pixels before its tick, so the tick in column 16 has a label starting at -7.
    if (text.rect.top == 1 && text.rect.right - text.rect.left == 48) labels.push_back(text.rect.left + 23);
  }
  EXPECT_EQ(labels, (std::vector<std::int32_t>{16, 584}));
}

TEST_F(TimelineRuler, KeyIndicatorsMarkTheSelectionsKeysAndTheDraggedFrame) {
  Node* keyed = AddGroup(u"Keyed");
  Select(keyed);
  for (const std::int32_t frame : {5, 30}) {
    Attributes().SetInt32(DocumentScene::kCurrentFrameId, frame);
    Scene().KeySelectedTransforms();
  }
  EXPECT_TRUE(ControlTimeline::HasKeyAt(30));
  EXPECT_FALSE(ControlTimeline::HasKeyAt(31));
  // Keying left frame 30 current. Moving to 50 keeps the current frame's indicator apart from both
  // keys.
  SetTime(50, 1, 100);
  RecordingContext context;
  ruler->Paint(context);
  std::vector<std::int32_t> keys;
  // A key mark starts 3 pixels left of its frame's column. The ruler sits at the origin, so no
  // offset has to be added.
  for (const auto& fill : context.Filled(0x1A00)) keys.push_back(fill.rect.left + 3);
  EXPECT_EQ(keys, (std::vector<std::int32_t>{static_cast<std::int32_t>(ruler->FrameToX(Scene(), 5)),
                                             static_cast<std::int32_t>(ruler->FrameToX(Scene(), 30))}));
  EXPECT_FALSE(context.Filled(0x1A10).empty());

  ruler->OnMouseLButtonDown(0, PointInt{300, 10});
  EXPECT_TRUE(ruler->IsDragging());
  const std::int32_t pressed = Frame();
  ruler->OnMouseMove(0, PointInt{584, 10});
  EXPECT_EQ(Frame(), 100);
  EXPECT_NE(pressed, 100);
  RecordingContext dragged;
  ruler->Paint(dragged);
  // While dragged, the indicator changes its colour key from 0x1A10 to 0x1A20, so the old colour
  // must be gone and the new one present.
  EXPECT_TRUE(dragged.Filled(0x1A10).empty());
  EXPECT_FALSE(dragged.Filled(0x1A20).empty()) << "the dragged indicator";
  ruler->OnMouseLButtonUp(0, PointInt{584, 10});
  EXPECT_FALSE(ruler->IsDragging());

  // The widest range paints promptly.
  SetTime(0, kMin, kMax);
  const auto start = std::chrono::steady_clock::now();
  RecordingContext wide;
  ruler->Paint(wide);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The number of fills has to follow the ruler's width and not the number of frames in the range.
  EXPECT_LE(wide.fills.size(), 1000u);
}

TEST_F(TimelineRuler, TheRangeBarMapsAndDragsWithinTheSceneRange) {
  // 428 pixels leave 400 usable columns, from 14 to 414.
  for (const auto& [start, end] : {std::pair{0, 400}, std::pair{-kHuge, kHuge}, std::pair{kMin, kMax}}) {
    SetScene(start, end);
    EXPECT_EQ(rangeBar->FrameToX(start), 14);
    EXPECT_EQ(rangeBar->FrameToX(end), 414) << end;
    EXPECT_EQ(rangeBar->XToFrame(14), start);
    EXPECT_EQ(rangeBar->XToFrame(414), end);
    // Columns round to the nearest frame, frames down to their column.
    for (const std::int32_t x : {14, 100, 214, 413}) EXPECT_NEAR(rangeBar->FrameToX(rangeBar->XToFrame(x)), x, 1) << end;
  }

  // One frame a column.
  SetScene(0, 400);
  SetTime(100, 100, 200);
  PaintBar();
  // With one frame a column, frame 100 sits at 14 + 100 = 114. The handles lie outside the range
  // and are 12 pixels wide: 102 to 114 at the start and 214 to 226 at the end.
  EXPECT_EQ(rangeBar->GetRangeRect().left, 114);
  EXPECT_EQ(rangeBar->GetRangeRect().right, 214);
  EXPECT_EQ(rangeBar->GetStartRect().left, 102);
  EXPECT_EQ(rangeBar->GetEndRect().right, 226);

  // Column 150 is inside the range, so both ends move together. The scene end stops them at 400,
  // which leaves the start at 300 with the length of 100 unchanged.
  DragBar(150, 1000);
  EXPECT_EQ(PlayEnd(), 400) << "against the scene end the range keeps its length";
  EXPECT_EQ(PlayStart(), 300);
  PaintBar();
  DragBar(350, -1000);
  EXPECT_EQ(PlayStart(), 0);
  EXPECT_EQ(PlayEnd(), 100);
  PaintBar();
  DragBar(8, 10);  // the start handle, by its grip: 2 columns right
  EXPECT_EQ(PlayStart(), 2);
  PaintBar();
  // After the last drag the start handle spans 4 to 16, so column 12 is on it.
  DragBar(12, 1000);
  EXPECT_EQ(PlayStart(), 99) << "one frame before the end";
  PaintBar();
  // With the play end at 100 the end handle begins at column 114, and 118 is on it. Pulling it far
  // left changes nothing, since 100 is already one frame after the start at 99.
  DragBar(118, -1000);
  EXPECT_EQ(PlayEnd(), 100) << "one frame after the start";
  PaintBar();
  DragBar(118, 1000);
  EXPECT_EQ(PlayEnd(), 400);
  EXPECT_EQ(PlayStart(), 99);

  // Nothing maps on an empty scene range: only the background, and presses hit nothing.
  SetScene(50, 50);
  RecordingContext empty;
  PaintBar(empty);
  // A scene range of zero length has no scale to map with. The single fill is the background, and
  // the drag after it leaves the play range at 99 to 400.
  EXPECT_EQ(empty.fills.size(), 1u);
  DragBar(200, 300);
  EXPECT_EQ(PlayStart(), 99);
  EXPECT_EQ(PlayEnd(), 400);
}

}  // namespace
}  // namespace QEL::test
