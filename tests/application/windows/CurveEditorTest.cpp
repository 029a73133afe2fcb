/*
 * Checks the curve view of the animation window: its mapping between curve units and pixels, and
 * its drawing, picking, dragging and framing. The fixture makes a group node and a
 * WindowAnimation, takes two of the node's float tracks and sizes the view to 800 by 400, on which
 * the pixel numbers in the tests rest. A typical test fills a track, calls Render to bring the
 * bitmap and the hit list up to date, and sends mouse calls at points worked out by Screen.
 * Results are read from the keys, the window's selection and cursor, and the scene's undo count.
 * Centre and scale are shared between window and view, so a change through one shows in the other.
 */
#include "application/windows/animation/ControlAnimationView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "WindowsFixture.h"
#include "application/PreferencesGrid.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/Messages.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/ManagerHistory.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Only what Fill writes for each key. Tangents are left out; tests that need them set them through
// EditKey after the Fill.
struct KeyAt {
  std::int32_t frame;
  double value;
};

class CurveEditor : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    // The node has to exist before CollectTracks runs, or its tracks would be missing from the
    // list searched below.
    node = AddGroup(u"Mover");
    ASSERT_NE(node, nullptr);
    window = new WindowAnimation(nullptr, false);
    window->CollectTracks();
    for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
      const AnimationTrackEntry& entry = window->GetTracks()[i];
      // The list may hold entries of other objects and entries without a track, so both are passed
      // over before the type is read.
      if (entry.objectId != node->GetObjectId() || !entry.track) continue;
      if (entry.track->GetType() != AnimationTrack::ValueFloat64) continue;
      (first ? second : first) = entry.track;
      // The first match fills first and the next one fills second, because the conditional picks
      // second only once first is set. The search ends when both are found.
      if (second) break;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    view = window->GetCurveView();
    ASSERT_NE(view, nullptr);
    window->Show(true);
    VirtualScreen::Pump();
    // Sized after the window was shown and pumped, so that a layout done while showing cannot
    // replace the size. The middle of the view is then pixel (400, 200).
    view->SetRect(view->GetX(), view->GetY(), 800, 400);
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, while the scene and library it works
    // on still exist.
    delete window;
    WindowsFixture::TearDown();
  }

  // Keys of the new-key flags; the track is drawn, whatever else is selected.
  static void Fill(AnimationTrack& track, const std::vector<KeyAt>& keys) {
    // Old keys are dropped first, so a test can call Fill again on the same track and start
    // afresh.
    track.ClearKeys();
    for (const KeyAt& k : keys) {
      AnimationKey key;
      key.frame = k.frame;
      key.value = k.value;
      key.flags = WindowAnimation::kNewKeyFlags;
      track.SetKey(key);
    }
    // The flag is added to those already set, so the track's other settings stay as they were.
    track.SetFlags(track.GetFlags() | AnimationTrack::kFlagSelected);
  }
  void Render() {
    // Painting is what refreshes the bitmap and the hits, so a test calls this after changing keys
    // or display mode and before it reads either. A failed assertion in here leaves only this
    // helper; the calling test carries on.
    window->Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
    ASSERT_NE(view->GetBackBitmap(), nullptr);
    ASSERT_EQ(view->GetBackBitmap()->GetWidth(), 800);
  }
  // Returns copies, so the result outlives the next paint. Positions are in centred coordinates,
  // with the middle of the view as zero and y growing upwards; the key pointer in a hit still
  // refers to the track's own key.
  std::vector<AnimationViewHit> Hits(std::int32_t kind) const {
    std::vector<AnimationViewHit> found;
    for (std::int32_t i = 0; i < view->GetHits().GetCount(); ++i) {
      if (view->GetHits()[i].kind == kind) found.push_back(view->GetHits()[i]);
    }
    return found;
  }
  Color PixelAt(std::int32_t x, std::int32_t y) const {
    Color pixel;
    view->GetBackBitmap()->GetPixel(pixel, PointInt{x, y});
    return pixel;
  }
  // Screen pixel of a curve point under the view's mapping.
  PointInt Screen(double frame, double value) const {
    // The mapping gives fractions of a pixel, which are rounded to the nearest one. With the
    // default centre and scale, frame 20 and value 1 give (600, 180).
    const Vector pixel = view->WorldToPixel(Vector{frame, value, 0.0, 0.0});
    return PointInt{static_cast<std::int32_t>(std::lround(pixel.x)), static_cast<std::int32_t>(std::lround(pixel.y))};
  }
  void Click(const PointInt& point) {
    // Press and release come at the same point with no move between them, so a click picks without
    // dragging.
    view->OnMouseLButtonDown(0, point);
    view->OnMouseLButtonUp(0, point);
  }
  static void HoldShift(bool down) {
    // The mouse calls in these tests do not say whether shift is down. It reaches the view through
    // the virtual keyboard, which therefore has to be pumped before the click.
    VirtualScreen::Key(VK_RSHIFT, down);
    VirtualScreen::Pump();
  }
  // Counts the steps of the whole scene. Tests that expect exactly 0 or 1 rely on SetUp leaving no
  // undo step behind.
  std::int32_t Steps() { return Scene().GetHistory()->GetUndoCount(); }
  void SetGrid(double timeStep, double valueStep, std::int32_t timeCount, std::int32_t valueCount) {
    // Values are written to the preferences without any check, so a test can hand the painter
    // zero, negative or non-finite steps.
    DataContainer* grid = library.grid->GetAttributes();
    grid->SetFloat64(PreferencesGrid::kCurveTimeStepId, timeStep);
    grid->SetFloat64(PreferencesGrid::kCurveValueStepId, valueStep);
    grid->SetInt32(PreferencesGrid::kCurveTimeSubdivisionsId, timeCount);
    grid->SetInt32(PreferencesGrid::kCurveValueSubdivisionsId, valueCount);
  }

  Node* node = nullptr;
  // Made in SetUp and deleted in TearDown. The view comes from this window and must not be used
  // once the window is gone.
  WindowAnimation* window = nullptr;
  ControlAnimationView* view = nullptr;
  AnimationTrack* first = nullptr;
  AnimationTrack* second = nullptr;
};

TEST_F(CurveEditor, TheMappingsRoundTripThroughTheSharedCentreAndScale) {
  // The window's defaults: centre (10, 0), 0.05 frames and values per pixel.
  const Vector centred = view->CurveToCentered(20.0, 1.0);
  // From centre 10 to frame 20 is 10 frames, and 10 / 0.05 = 200. Value 1 is 1 / 0.05 = 20 above
  // the centre.
  EXPECT_NEAR(centred.x, 200.0, 1e-9);
  EXPECT_NEAR(centred.y, 20.0, 1e-9);
  // Pixels count from the top left: 400 + 200 = 600 across and 200 - 20 = 180 down, so the sign of
  // y turns between centred and pixel coordinates.
  EXPECT_EQ(Screen(20.0, 1.0).x, 600);
  EXPECT_EQ(Screen(20.0, 1.0).y, 180);
  for (const Vector& point : {Vector{20.0, 1.0, 0, 0}, Vector{-3.5, 7.25, 0, 0}, Vector{1e5, -1e4, 0, 0}}) {
    const Vector pixel = view->WorldToPixel(point);
    const Vector back = view->PixelToWorld(pixel.x, pixel.y);
    // The tolerance grows with the coordinate, as the rounding error does: for frame 100000 it is
    // about 0.1, for frame 20 about 0.00002.
    EXPECT_NEAR(back.x, point.x, 1e-6 * (1 + std::fabs(point.x)));
    EXPECT_NEAR(back.y, point.y, 1e-6 * (1 + std::fabs(point.y)));
    const Vector delta = view->CenteredDeltaToCurve(view->CurveDeltaToCentered(point.x, point.y).x,
                                                    view->CurveDeltaToCentered(point.x, point.y).y);
    EXPECT_NEAR(delta.x, point.x, 1e-6 * (1 + std::fabs(point.x)));
  }
  // Another kind of value becomes a Vector.
  window->GetViewCenter()->SetInt32(3);
  view->SetCenter(Vector{4.0, 2.0, 0.0, 0.0});
  EXPECT_EQ(window->GetViewCenter()->GetKind(), DataKindVector);
  EXPECT_EQ(view->GetCenter().x, 4.0);
}

TEST_F(CurveEditor, PanAndZoomMoveTheSharedValuesWithinTheirLimits) {
  struct Case {
    PointInt drag;
    double scaleX, scaleY;
  };
  // The expected numbers fit a division by 1 + 0.003 per pixel: 1000 pixels give 0.05 / 4 =
  // 0.0125. For 9000 pixels that divisor would be 28, but the result is 0.005, so one step zooms
  // in by ten at most. The huge drags the other way end at the upper limit of 100. Dragging right
  // or up zooms in.
  for (const Case& c : {Case{{1000, 0}, 0.0125, 0.05}, Case{{9000, 0}, 0.005, 0.05}, Case{{-1000000, 0}, 100.0, 0.05},
                        Case{{0, -1000}, 0.05, 0.0125}, Case{{0, 1000000}, 0.05, 100.0},
                        Case{{0, 0}, 0.05, 0.05}}) {
    // The scale is put back for each case so that the cases do not build on one another. The z
    // part must come through a zoom unchanged.
    view->SetScale(Vector{0.05, 0.05, 0.05, 0.0});
    view->NavigateZoom(c.drag, c.drag);
    EXPECT_NEAR(view->GetScale().x, c.scaleX, 1e-12) << c.drag.x << "," << c.drag.y;
    EXPECT_NEAR(view->GetScale().y, c.scaleY, 1e-12) << c.drag.x << "," << c.drag.y;
    EXPECT_EQ(view->GetScale().z, 0.05);
  }
  // Starting close to the lower limit, even the largest single step, a tenth, would give 0.0002.
  // Both axes stop at 0.001 instead.
  view->SetScale(Vector{0.002, 0.002, 0.05, 0.0});
  view->NavigateZoom(PointInt{1000000, -1000000}, PointInt{});
  EXPECT_EQ(view->GetScale().x, 0.001);
  EXPECT_EQ(view->GetScale().y, 0.001);

  // A wheel notch forward zooms the values only.
  view->SetScale(Vector{0.05, 0.05, 0.05, 0.0});
  EXPECT_TRUE(view->OnMouseWheel(0, PointInt{400, 200}, 120));
  // A notch of 120 follows the same rule as the drag: 1 + 120 * 0.003 = 1.36.
  EXPECT_NEAR(view->GetScale().y, 0.05 / 1.36, 1e-12);
  EXPECT_EQ(view->GetScale().x, 0.05);

  view->SetScale(Vector{0.05, 0.05, 0.05, 0.0});
  view->NavigatePan(PointInt{40, 0}, PointInt{});
  // The contents follow the pointer, so the centre goes the other way: 40 pixels to the right are
  // 40 * 0.05 = 2 frames, and 10 - 2 = 8.
  EXPECT_NEAR(view->GetCenter().x, 8.0, 1e-12);
  view->NavigatePan(PointInt{0, 20}, PointInt{});
  EXPECT_NEAR(view->GetCenter().y, 1.0, 1e-12) << "dragging down moves the curves down";
  // The timeline shares the values.
  window->OnWindowToolReset();
  EXPECT_EQ(view->GetCenter().x, 10.0);
}

TEST_F(CurveEditor, CurvePointsFollowTheHermiteSegments) {
  // Paints first, so each call samples the curve as the keys and flags stand at that moment, then
  // turns the hits back into frames and values.
  auto curvePoints = [&] {
    Render();
    std::vector<Vector> points;
    for (const AnimationViewHit& hit : Hits(AnimationViewHit::kCurve)) points.push_back(view->CenteredToCurve(hit.x, hit.y));
    return points;
  };
  // Writes the two handles that shape the segment between the keys: the outgoing one of key 0 and
  // the incoming one of key 1.
  auto setTangents = [&](double outDx, double outDy, double inDx, double inDy) {
    first->EditKey(0)->outDx = outDx;
    first->EditKey(0)->outDy = outDy;
    first->EditKey(1)->inDx = inDx;
    first->EditKey(1)->inDy = inDy;
  };
  Fill(*first, {{0, 0.0}, {10, 1.0}});
  setTangents(0, 0, 0, 0);
  const std::vector<Vector> straight = curvePoints();
  // The checks below run over the points found, so an empty list would pass them unseen.
  ASSERT_GE(straight.size(), 8u);
  // With all tangents zero the segment from (0, 0) to (10, 1) is a straight line, so frame 5 has
  // value 0.5.
  for (const Vector& p : straight) EXPECT_NEAR(p.y, p.x / 10.0, 1e-9);

  first->EditKey(0)->flags |= AnimationKey::kFlagHold;
  for (const Vector& p : curvePoints()) EXPECT_NEAR(p.y, 0.0, 1e-9) << "a hold key keeps its value";
  // The hold flag is cleared again because the tangent checks below use the same keys, and a held
  // segment would ignore their tangents.
  first->EditKey(0)->flags &= ~AnimationKey::kFlagHold;

  // Tangents reaching 60 frames over a 10-frame segment draw as those scaled to 40.
  setTangents(36.0, 12.0, -24.0, 6.0);
  const std::vector<Vector> long_ = curvePoints();
  // These are the tangents above times 40 / 60: 36 becomes 24, 12 becomes 8, -24 becomes -16 and 6
  // becomes 4. The two curves must agree point by point.
  setTangents(24.0, 8.0, -16.0, 4.0);
  const std::vector<Vector> scaled = curvePoints();
  ASSERT_EQ(long_.size(), scaled.size());
  for (std::size_t i = 0; i < long_.size(); ++i) {
    EXPECT_NEAR(long_[i].x, scaled[i].x, 1e-9);
    EXPECT_NEAR(long_[i].y, scaled[i].y, 1e-9);
  }

  // Keys on one frame draw a vertical piece.
  Fill(*first, {{5, 0.0}, {6, 3.0}});
  // The key is filled at frame 6 and then moved through EditKey, which leaves a segment of zero
  // length. Dividing by that length would give values that are not finite, hence the check on
  // them.
  first->EditKey(1)->frame = 5;
  for (const Vector& p : curvePoints()) {
    EXPECT_TRUE(std::isfinite(p.y));
    EXPECT_NEAR(p.x, 5.0, 1e-9);
  }
}

TEST_F(CurveEditor, KeysGridAndCurrentFrameAreDrawnWhereTheMappingSays) {
  Fill(*first, {{20, 1.0}});
  view->SetCenter(Vector{10.3, 0.2, 0.0, 0.0});
  Render();
  const Color background = PixelAt(5, 5);
  EXPECT_NEAR(background.red, 80 / 255.0, 0.01);
  // Compares the three colour channels one by one and leaves alpha out.
  auto near = [](const Color& a, const Color& b, double within) {
    return std::fabs(a.red - b.red) < within && std::fabs(a.green - b.green) < within &&
           std::fabs(a.blue - b.blue) < within;
  };
  const PointInt key = Screen(20.0, 1.0);
  // With the centre at (10.3, 0.2), the key is (20 - 10.3) / 0.05 = 194 pixels right of 400 and (1
  // - 0.2) / 0.05 = 16 above 200.
  ASSERT_EQ(key.x, 594);
  ASSERT_EQ(key.y, 184);
  bool keyDrawn = false;
  // A match in the 3 by 3 block round the point is enough, which allows for one pixel of rounding
  // in the drawing.
  for (std::int32_t dy = -1; dy <= 1; ++dy) {
    for (std::int32_t dx = -1; dx <= 1; ++dx) keyDrawn = keyDrawn || near(PixelAt(key.x + dx, key.y + dy), first->GetColour(), 0.05);
  }
  EXPECT_TRUE(keyDrawn);
  // Ten pixels are half a unit, so this point is frame 20.5 and value 0.5, halfway between whole
  // steps on both axes.
  EXPECT_TRUE(near(PixelAt(key.x + 10, key.y + 10), background, 0.01)) << "between the grid lines";
  ASSERT_EQ(Hits(AnimationViewHit::kKey).size(), 1u);
  EXPECT_NEAR(Hits(AnimationViewHit::kKey)[0].x, view->CurveToCentered(20.0, 1.0).x, 1e-9);
  EXPECT_NEAR(Hits(AnimationViewHit::kKey)[0].y, 16.0, 1e-9);

  // The value axis at frame 0 (darker than the step lines) and the current frame's line,
  // both over the full height.
  const PointInt axis = Screen(0.0, 0.0);
  const PointInt current = Screen(Scene().GetCurrentFrame(), 0.0);
  bool axisDrawn = false, currentDrawn = false;
  // The axis is looked for in row 390 and the current frame in row 10, near opposite edges, again
  // with one pixel of play. The axis must have less than half the background's red of 80.
  for (std::int32_t dx = -1; dx <= 1; ++dx) {
    axisDrawn = axisDrawn || PixelAt(axis.x + dx, 390).red < 40 / 255.0;
    currentDrawn = currentDrawn || PixelAt(current.x + dx, 10).red > 0.8;
  }
  EXPECT_TRUE(axisDrawn) << axis.x;
  EXPECT_TRUE(currentDrawn) << current.x;
  // Value labels at the left edge.
  EXPECT_GT(view->GetTexts().GetCount(), 0);

  // Only selected tracks show while the window asks so.
  first->SetFlags(first->GetFlags() & ~AnimationTrack::kFlagSelected);
  Render();
  EXPECT_TRUE(Hits(AnimationViewHit::kKey).empty());
  // The filter is on when the window opens. This command lifts it, so the key of the track that is
  // no longer selected appears again.
  window->OnWindowCommand(WindowAnimation::kCommandSelectedOnly);
  Render();
  EXPECT_EQ(Hits(AnimationViewHit::kKey).size(), 1u);
}

TEST_F(CurveEditor, APressPicksTheKeyHandleOrNothing) {
  window->OnWindowCommand(WindowAnimation::kCommandTangentDisplay);  // every key shows its handles
  Fill(*first, {{10, 0.0}, {30, 0.0}});
  first->EditKey(0)->outDx = 2.0;
  first->EditKey(0)->outDy = 0.0;
  Render();
  const PointInt key = Screen(10.0, 0.0);
  bool found = false;
  for (const AnimationViewHit& hit : Hits(AnimationViewHit::kOutTangent)) {
    if (hit.key == first->EditKey(0)) {
      found = true;
      // A handle is drawn at a quarter of its tangent: 2.0 / 4 is half a frame, and 0.5 / 0.05 =
      // 10 pixels from the key.
      EXPECT_NEAR(hit.x - view->CurveToCentered(10.0, 0.0).x, 10.0, 1e-9);
    }
  }
  EXPECT_TRUE(found);

  struct Case {
    PointInt point;
    bool shift;
    std::int32_t kind;
  };
  // The first two cases press 4 pixels from the key and 6 from its handle, within reach of both:
  // the key wins unless shift is held. Twenty pixels above the curve there is nothing. The last
  // point, 200 pixels on, is frame 20, between the keys and 3 pixels off the curve, so it picks
  // the track.
  for (const Case& c : {Case{{key.x + 4, key.y}, false, AnimationSelection::kKey},
                        Case{{key.x + 4, key.y}, true, AnimationSelection::kOutTangent},
                        Case{{key.x, key.y - 20}, false, AnimationSelection::kNothing},
                        Case{{key.x + 200, key.y + 3}, false, AnimationSelection::kTrack}}) {
    HoldShift(c.shift);
    Click(c.point);
    HoldShift(false);
    EXPECT_EQ(window->GetSelection().kind, c.kind) << c.point.x << "," << c.point.y << " shift " << c.shift;
    if (c.kind != AnimationSelection::kNothing) {
      EXPECT_EQ(window->GetSelection().track, first);
    }
    // Cursor ids from 128 up stand for a drag in progress.
    EXPECT_EQ(window->GetCursorId() >= 128, false) << "the release ends the drag";
  }
  EXPECT_TRUE(Sent(MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD));

  // The pointer's cursor tells what lies under it.
  window->OnWindowCommand(WindowAnimation::kCommandTangentDisplay + 1);
  Render();
  for (const auto& [point, cursor] : std::vector<std::pair<PointInt, std::int32_t>>{
           {{key.x + 1, key.y}, ControlAnimationView::kCursorKey},
           {{key.x + 200, key.y}, ControlAnimationView::kCursorCurve},
           {{key.x, key.y - 100}, 0}}) {
    view->OnMouseHover(point);
    EXPECT_EQ(window->GetCursorId(), cursor) << point.x << "," << point.y;
  }
  // Shift, pressed or let go over a key with its handle, changes what lies under the pointer.
  window->OnWindowCommand(WindowAnimation::kCommandTangentDisplay);
  Render();
  // The move tells the view where the pointer is. The key events below carry no position, so the
  // cursor can only change if the view looks again at this point.
  view->OnMouseMove(0, PointInt{key.x + 4, key.y});
  view->OnMouseHover(PointInt{key.x + 4, key.y});
  EXPECT_EQ(window->GetCursorId(), ControlAnimationView::kCursorKey);
  // The keyboard state is changed before the view is told of the key, so that both agree when it
  // decides what lies under the pointer.
  HoldShift(true);
  view->OnKeyDown(VK_RSHIFT, 0, false);
  EXPECT_EQ(window->GetCursorId(), ControlAnimationView::kCursorHandle);
  HoldShift(false);
  view->OnKeyUp(VK_RSHIFT, false, VK_RSHIFT);
  EXPECT_EQ(window->GetCursorId(), ControlAnimationView::kCursorKey);
}

TEST_F(CurveEditor, DraggingAKeySnapsStopsAtItsNeighbourAndIsOneUndoStep) {
  Fill(*first, {{10, 0.0}, {30, 0.0}});
  Render();
  PointInt point = Screen(10.0, 0.0);
  view->OnMouseLButtonDown(0, point);
  ASSERT_EQ(window->GetSelection().kind, AnimationSelection::kKey);
  EXPECT_EQ(window->GetCursorId(), ControlAnimationView::kCursorDragKey);
  std::vector<std::int32_t> frames;
  // Each move is 4 pixels or 0.2 frames, so the key is asked to go to 10.2, 10.4, 10.6 and 10.8,
  // which round to 10, 10, 11 and 11. The motion has to be summed before rounding: 0.2 rounded by
  // itself would never leave frame 10.
  for (std::int32_t i = 0; i < 4; ++i) {
    point.x += 4;
    view->OnMouseMove(0, point);
    frames.push_back(first->GetKey(0).frame);
  }
  EXPECT_EQ(frames, (std::vector<std::int32_t>{10, 10, 11, 11}));
  EXPECT_EQ(window->GetFrameValue()->GetInt32(), 11);
  // 2000 pixels are 100 frames, far beyond the neighbour at 30. The dragged key stops there and
  // stays at index 0, so the order of the keys does not change.
  point.x += 2000;
  view->OnMouseMove(0, point);
  EXPECT_EQ(first->GetKey(0).frame, 30) << "stops on its neighbour's frame";
  point.y -= 20;
  view->OnMouseMove(0, point);
  // 20 pixels up are 20 * 0.05 = 1.0 in value, which still moves while the frame is held at its
  // limit.
  EXPECT_NEAR(first->GetKey(0).value, 1.0, 1e-9);
  view->OnMouseLButtonUp(0, point);
  EXPECT_EQ(window->GetCursorId() >= 128, false);
  // Six moves between one press and one release make a single step.
  EXPECT_EQ(Steps(), 1);

  Scene().GetHistory()->Undo();
  // The tracks are collected anew instead of reading first, so the check does not depend on undo
  // keeping the same track object.
  window->CollectTracks();
  std::vector<std::int32_t> restored;
  for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
    const AnimationTrackEntry& entry = window->GetTracks()[i];
    if (entry.objectId != node->GetObjectId()) continue;
    for (std::int32_t k = 0; k < entry.track->GetKeyCount(); ++k) restored.push_back(entry.track->GetKey(k).frame);
  }
  EXPECT_EQ(restored, (std::vector<std::int32_t>{10, 30}));
}

TEST_F(CurveEditor, HandlesStopVerticalAndMirrorOnAUnifiedKey) {
  window->OnWindowCommand(WindowAnimation::kCommandTangentDisplay);
  Fill(*first, {{10, 0.0}, {30, 0.0}, {50, 0.0}});
  AnimationKey& middle = *first->EditKey(1);
  ASSERT_TRUE(middle.flags & WindowAnimation::kFlagUnified);
  middle.inDx = -8.0;
  middle.outDx = 8.0;
  Render();
  // The in tangent of -8 is drawn at a quarter, 2 frames before its key, so the press goes to
  // frame 28.
  PointInt point = Screen(30.0 - 2.0, 0.0);
  view->OnMouseLButtonDown(0, point);
  ASSERT_EQ(window->GetSelection().kind, AnimationSelection::kInTangent);
  ASSERT_EQ(window->GetSelection().key, &middle);
  EXPECT_EQ(window->GetCursorId(), ControlAnimationView::kCursorDragHandle);
  point.y -= 10;
  view->OnMouseMove(0, point);
  // Ten pixels up are 0.5 in value, and the factor of four between the drawn handle and the
  // tangent makes 2.0. The unified key gives its other side the opposite, -2.0.
  EXPECT_NEAR(middle.inDy, 4 * 0.5, 1e-9);
  EXPECT_NEAR(middle.outDy, -2.0, 1e-9);
  // 400 pixels are 20 frames, which would carry the handle past its key. Its frame part stops at
  // zero, and the mirrored side follows.
  point.x += 400;
  view->OnMouseMove(0, point);
  EXPECT_EQ(middle.inDx, 0.0) << "the in handle never points forwards";
  EXPECT_EQ(middle.outDx, 0.0);
  view->OnMouseLButtonUp(0, point);

  // A middle press drags the selection from anywhere: here the out handle, not mirrored.
  middle.flags &= ~WindowAnimation::kFlagUnified;
  window->SetSelection(AnimationSelection::kOutTangent, node->GetObjectId(), first, &middle);
  const std::int32_t before = Steps();
  point = PointInt{700, 350};
  view->OnMouseMButtonDown(0, point);
  point.x += 50;
  view->OnMouseMove(0, point);
  view->OnMouseMButtonUp(0, point);
  // The out handle starts from 0 after the drag above: 50 pixels are 2.5 frames, times four is 10.
  // The in side keeps 0 because the unified flag was cleared.
  EXPECT_NEAR(middle.outDx, 10.0, 1e-9);
  EXPECT_EQ(middle.inDx, 0.0);
  EXPECT_EQ(Steps(), before + 1);
}

TEST_F(CurveEditor, ARightClickAddsAKeyAtThePointOnlyWithASelection) {
  Fill(*first, {{0, 0.0}});
  Render();
  // Nothing is selected yet, so there is no track to take the key: the click changes neither the
  // keys nor the history.
  view->OnMouseRButtonDown(0, Screen(20.0, 1.0));
  view->OnMouseRButtonUp(0, Screen(20.0, 1.0));
  EXPECT_EQ(first->GetKeyCount(), 1);
  EXPECT_EQ(Steps(), 0);

  window->SetSelection(AnimationSelection::kTrack, node->GetObjectId(), first, nullptr);
  view->OnMouseRButtonDown(0, Screen(20.0, 1.0));
  view->OnMouseRButtonUp(0, Screen(20.0, 1.0));
  ASSERT_EQ(first->GetKeyCount(), 2);
  // The new key sorts in after the one at frame 0, takes the frame and value under the pointer and
  // becomes the selection.
  EXPECT_EQ(first->GetKey(1).frame, 20);
  EXPECT_NEAR(first->GetKey(1).value, 1.0, 1e-9);
  EXPECT_EQ(window->GetSelection().kind, AnimationSelection::kKey);
  EXPECT_EQ(Steps(), 1);
}

// Scenes and the settings file are outside input: none of this may crash, hang or write
// past the bitmap.
TEST_F(CurveEditor, BrokenKeysMappingsAndGridSettingsPaintInBoundedTime) {
  window->OnWindowCommand(WindowAnimation::kCommandTangentDisplay);
  // The outer frames are 4000000000 apart, more than a 32-bit integer holds, so the distance
  // between them cannot be computed in the type of the frames themselves. The values add NaN,
  // infinity and numbers near the limit of a double.
  Fill(*first, {{-2000000000, 1e300}, {0, kNaN}, {1, kInfinity}, {2, -1e308}, {2000000000, 0.0}});
  first->EditKey(1)->outDx = kInfinity;
  first->EditKey(2)->inDy = kNaN;
  Fill(*second, {{0, 0.0}, {1, 5.0}, {3, -kInfinity}});
  second->EditKey(1)->frame = 0;
  struct Case {
    Vector center, scale;
    double timeStep, valueStep;
    std::int32_t timeCount, valueCount;
  };
  // At scale 0.001 the view is 0.8 frames wide, and a step of 1e-9 would mean some 800 million
  // grid lines if each were drawn. The other cases bring zero, negative and non-finite steps, and
  // centres and scales far outside the zoom limits.
  for (const Case& c : {Case{{10, 0, 0, 0}, {0.001, 0.001, 0, 0}, 0.0, kNaN, 0, 0},
                        Case{{10, 0, 0, 0}, {0.001, 0.001, 0, 0}, 1e-9, 1e-9, 1, 1},
                        Case{{10, 0, 0, 0}, {100, 100, 0, 0}, -1.0, kInfinity, 100, -5},
                        Case{{1e300, -1e300, 0, 0}, {0.05, 0.05, 0, 0}, 1.0, 1.0, 10, 10},
                        Case{{kNaN, 0, 0, 0}, {0.05, kNaN, 0, 0}, 1.0, 1.0, 10, 10},
                        Case{{10, 0, 0, 0}, {1e-300, 1e300, 0, 0}, 1e-300, 1e300, 10, 10},
                        Case{{0, 1e300, 0, 0}, {1e9, 1e290, 0, 0}, 1.0, 1.0, 10, 10}}) {
    SetGrid(c.timeStep, c.valueStep, c.timeCount, c.valueCount);
    view->SetCenter(c.center);
    view->SetScale(c.scale);
    const auto start = std::chrono::steady_clock::now();
    Render();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.timeStep << " " << c.scale.x;
    // The limit comes to 1112 hits and holds however many frames the keys span.
    EXPECT_LE(view->GetHits().GetCount(), 2 * 4 * (8 + 128 + 3));
    bool many = false;
    // The result is not looked at. The call only has to come back with hits made from broken keys.
    view->HitTest(PointInt{400, 200}, many);
  }
  // A drag over a broken key leaves the motion to come and the other keys usable.
  view->SetCenter(Vector{10, 0, 0, 0});
  view->SetScale(Vector{0.05, 0.05, 0.05, 0});
  window->SetSelection(AnimationSelection::kTrack, node->GetObjectId(), second, nullptr);
  second->EditKey(0)->value = kNaN;
  view->OnMouseMButtonDown(0, PointInt{400, 200});
  view->OnMouseMove(0, PointInt{440, 180});
  view->OnMouseMButtonUp(0, PointInt{440, 180});
  // 40 pixels are 2 frames, so key 0 moves from frame 0 to 2. The 20 pixels upwards would be 1.0
  // in value, yet key 1 must still read 5.0 with a NaN key in the same drag.
  EXPECT_EQ(second->GetKey(1).value, 5.0);
  EXPECT_EQ(second->GetKey(0).frame, 2);

  // Framing them leaves a view that still shows something.
  window->FrameKeys(false);
  const Vector center = view->GetCenter(), scale = view->GetScale();
  EXPECT_TRUE(std::isfinite(center.x) && std::isfinite(center.y)) << center.x << " " << center.y;
  // The scale must be above zero as well as finite, because the mapping divides by it.
  EXPECT_TRUE(std::isfinite(scale.x) && scale.x > 0 && std::isfinite(scale.y) && scale.y > 0);
}

}  // namespace
}  // namespace QEL::test
