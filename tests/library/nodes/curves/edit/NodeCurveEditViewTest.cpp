/*
 * Exercises picking, drawing and the point tools through a view whose projection is fixed, so that
 * world positions convert to known pixels. A test turns a world position into a pixel, passes it
 * to the node as a click or rectangle and then reads the selection flags, the new points and the
 * undo history. Drawing is checked both through the line batches left in the view and through the
 * events a recorder receives. Modifier keys are shared state outside the fixture, so they are
 * reset before and after each test.
 */
#include <cmath>

#include "CurveEditFixture.h"
#include "library/core/PickHitList.h"
#include "library/core/Rect.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewLineBatch.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/D3DViewRecorder.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

// A Front view (x right, y up) of 2 x 2 world units on 100 x 100 pixels centred on
// (0.5, 0.5): world (x, y) is pixel (50 + 50 (x - 0.5), 50 - 50 (y - 0.5)).
class CurveEditView : public CurveEditTest {
 protected:
  void SetUp() override {
    CurveEditTest::SetUp();
    VirtualScreen::Reset();
    view.SetProjection(ControlView3D::kFront, Vector{0.5, 0.5, 0.0, 1.0}, 2.0, 100, 100);
  }
  void TearDown() override {
    VirtualScreen::Reset();
    CurveEditTest::TearDown();
  }

  // World (1, 1) becomes pixel (75, 25): y is subtracted because pixel rows count downwards.
  // Rounding keeps a product that falls just short of a whole number from landing one pixel off.
  static PointInt PixelOf(double x, double y) {
    return PointInt{static_cast<std::int32_t>(std::lround(50 + 50 * (x - 0.5))),
                    static_cast<std::int32_t>(std::lround(50 - 50 * (y - 0.5)))};
  }
  static void Hold(int key, bool down) { VirtualScreen::Key(key, down); }

  static std::set<std::int32_t> SelectedSpans(const CurveFragment& fragment) {
    std::set<std::int32_t> out;
    for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s)
      if (fragment.spans[s].flags & NodeCurveEdit::kSpanSelected) out.insert(s);
    return out;
  }

  // Two fragments of two points, at y = 0 and y = 1.
  NodeCurveEdit* TwoFragments(std::int32_t mode) {
    // The corners land on pixels 25 and 75 in both directions, so a click on one is 50 pixels from
    // the next. Fragment 0 starts as the selected one.
    return EditCurve(mode, {StraightFragment({{0, 0, 0}, {1, 0, 0}}), StraightFragment({{0, 1, 0}, {1, 1, 0}})});
  }

  TestView view;
};

TEST_F(CurveEditView, AClickOnNothingLeavesSelectionUndoAndRedoAlone) {
  NodeCurveEdit* node = TwoFragments(1);
  SelectPoints(Fragment(node, 0), {0});
  node->ExecuteCommand(NodeCurveEdit::kReverse);
  // Undoing the reversal leaves one step to redo. Recording a new step would normally discard it,
  // so the redo count reveals even a step that was recorded needlessly.
  History().Undo();
  const std::int32_t undo = History().GetUndoCount();
  ASSERT_EQ(History().GetRedoCount(), 1);
  // Pixel (50, 50) is 25 pixels from either fragment. The click still counts as handled although
  // it hits nothing.
  EXPECT_TRUE(node->SelectComponentAt(&view, PixelOf(0.5, 0.5), 1));
  EXPECT_EQ(History().GetUndoCount(), undo);
  EXPECT_EQ(History().GetRedoCount(), 1);
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{0}));
  EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{0}));
}

TEST_F(CurveEditView, ClicksSelectFragmentAndPointAndTheModifiersAddOrRemove) {
  NodeCurveEdit* node = TwoFragments(1);
  SelectPoints(Fragment(node, 0), {0});
  const std::int32_t undo = History().GetUndoCount();
  // One plain click on the unselected fragment both makes it active and selects its point, in a
  // single undo step.
  node->SelectComponentAt(&view, PixelOf(1, 1), 1);
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{1}));
  EXPECT_EQ(SelectedPoints(Fragment(node, 1)), (std::set<std::int32_t>{1}));
  EXPECT_EQ(History().GetUndoCount(), undo + 1);
  EXPECT_EQ(NewestLabel(), String(u"Select"));
  EXPECT_EQ(Counter(node, NodeCurveEdit::kSelectedCountId), 1);

  Hold(VK_LSHIFT, true);
  node->SelectComponentAt(&view, PixelOf(0, 1), 1);
  EXPECT_EQ(SelectedPoints(Fragment(node, 1)), (std::set<std::int32_t>{0, 1}));
  // Point 0 is already selected, so Shift neither removes it nor records a step; the count stays
  // at the two steps made so far.
  node->SelectComponentAt(&view, PixelOf(0, 1), 1);
  EXPECT_EQ(SelectedPoints(Fragment(node, 1)), (std::set<std::int32_t>{0, 1})) << "Shift only adds";
  EXPECT_EQ(History().GetUndoCount(), undo + 2) << "a click that changed nothing records nothing";
  node->SelectComponentAt(&view, PixelOf(0, 0), 1);
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{1})) << "no fragment switch with a modifier";
  Hold(VK_LSHIFT, false);

  Hold(VK_RCONTROL, true);
  // Control takes point 1 out of the selection and leaves point 0.
  node->SelectComponentAt(&view, PixelOf(1, 1), 1);
  EXPECT_EQ(SelectedPoints(Fragment(node, 1)), (std::set<std::int32_t>{0}));
  Hold(VK_RCONTROL, false);
  EXPECT_EQ(Counter(node, NodeCurveEdit::kSelectedCountId), 1);
}

TEST_F(CurveEditView, ShiftTakesTheFrontHitAndAPlainClickTheNearestOnScreen) {
  // Two points of one fragment under the cursor: the one a little off the cursor lies in
  // front of the other.
  NodeCurveEdit* node = EditCurve(1, {StraightFragment({{0.55, 0.5, -2}, {0.5, 0.5, 2}, {1.5, 1.5, 0}})});
  PickRequest probe;
  probe.point = view.PixelToWorld(50, 50);
  probe.pixel[0] = probe.pixel[1] = 50;
  probe.radius = view.GetPickRadius();
  ASSERT_TRUE(view.HitTestPoint(probe, Vector{0.55, 0.5, -2, 1}, 1.0));
  // Copied because the next hit test writes its own depth into the same probe.
  const double frontDepth = probe.depth;
  ASSERT_TRUE(view.HitTestPoint(probe, Vector{0.5, 0.5, 2, 1}, 1.0));
  ASSERT_LT(frontDepth, probe.depth) << "the fixture's first point must be the front one";

  node->SelectComponentAt(&view, PointInt{50, 50}, 1);
  EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{1}));
  Hold(VK_LSHIFT, true);
  // Point 1 is already selected from the plain click. If Shift also took the nearest point,
  // nothing would be added; point 0 joins because it is in front.
  node->SelectComponentAt(&view, PointInt{50, 50}, 1);
  Hold(VK_LSHIFT, false);
  EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{0, 1}));
}

TEST_F(CurveEditView, ARectangleOverTwoFragmentsSelectsInTheFirstOnly) {
  NodeCurveEdit* node = TwoFragments(1);
  Fragment(node, 0).flags &= ~NodeCurveEdit::kFragmentSelected;
  Fragment(node, 1).flags |= NodeCurveEdit::kFragmentSelected;
  SelectPoints(Fragment(node, 1), {0});
  // The corners are pixels (15, 85) and (50, 15). Since y is flipped, the rectangle takes its top
  // from the high corner and its bottom from the low one. It covers x = 0, pixel 25, in both
  // fragments but not x = 1, pixel 75.
  const PointInt low = PixelOf(-0.2, -0.2);
  const PointInt high = PixelOf(0.5, 1.2);
  EXPECT_TRUE(node->SelectComponentsInRect(&view, RectInt{low.x, high.y, high.x, low.y}, 0));
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{0}));
  EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{0}));
  // Fragment 1 loses its place as the active fragment, yet its point flag stays, since the search
  // ends at the first fragment with a hit.
  EXPECT_EQ(SelectedPoints(Fragment(node, 1)), (std::set<std::int32_t>{0})) << "later fragments are not looked at";
  EXPECT_EQ(NewestLabel(), String(u"Select Rectangle"));

  const std::int32_t undo = History().GetUndoCount();
  // A small rectangle around pixel (90, 50) holds no point, so it is handled without a step.
  const PointInt empty = PixelOf(1.3, 0.5);
  EXPECT_TRUE(node->SelectComponentsInRect(&view, RectInt{empty.x - 3, empty.y - 3, empty.x + 3, empty.y + 3}, 0));
  EXPECT_EQ(History().GetUndoCount(), undo);
}

TEST_F(CurveEditView, ASpanIsHitOnItsChordWhereTheCurveBulgesAway) {
  CurveFragment* bulging = StraightFragment({{0, 0, 0}, {1, 0, 0}});
  // One sample per control point would draw the span as its chord, and the bulge needed here would
  // not exist.
  bulging->count = 8;
  bulging->points[0].outTangent = Vector{0.0, 3.0, 0.0, 0.0};
  bulging->points[1].inTangent = Vector{0.0, 3.0, 0.0, 0.0};
  NodeCurveEdit* node = EditCurve(2, {bulging});
  const CurvePointArray& samples = Fragment(node, 0).samples;
  ASSERT_GT(samples.GetCount(), 4);
  // A precondition: if the curve ran close to the chord, the click below would hit it anyway and
  // prove nothing about the chord.
  ASSERT_GT(std::fabs(samples[samples.GetCount() / 2].position.y), 0.3) << "the curve must bulge";
  node->SelectComponentAt(&view, PixelOf(0.5, 0.0), 1);
  EXPECT_EQ(SelectedSpans(Fragment(node, 0)), (std::set<std::int32_t>{0}));
  EXPECT_EQ(Fragment(node, 0).spans[0].flags & 0x500, 0x500);
}

TEST_F(CurveEditView, WithoutDirect3DTheOverlayHoldsTheEightSetsInTheSchemeColours) {
  // The pairs are in the order of the batches, so entry b gives the colour of batch b. Red is the
  // lowest byte: 0xB23333 has red 0x33, or 0.2, and blue 0xB2, about 0.698.
  const std::pair<std::int32_t, std::uint32_t> scheme[] = {
      {0x8100, 0xB23333}, {0x8200, 0x33B2F2}, {0x8110, 0xB23333}, {0x8210, 0x33B2F2},
      {0x8140, 0x000033}, {0x8240, 0x334CFF}, {0x8120, 0xB2B24C}, {0x8220, 0xFFFF19},
  };
  for (const auto& entry : scheme) view.SetSchemeColor(entry.first, entry.second);
  CurveFragment* fragment = StraightFragment({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  fragment->points[1].inTangent = Vector{-0.2, 0, 0, 0};
  fragment->points[1].outTangent = Vector{0, 0.2, 0, 0};
  NodeCurveEdit* node = EditCurve(1, {fragment, StraightFragment({{0, 1, 0}, {0.5, 1, 0}})});
  Fragment(node, 0).points[1].flags |= NodeCurveEdit::kPointSelected | NodeCurveEdit::kPointOutHandleSelected;
  node->UpdateAfterEdit(0);
  EXPECT_FALSE(node->Draw(&view));
  const ArrayPtr<ViewLineBatch>& batches = view.GetLineBatches();
  ASSERT_EQ(batches.GetCount(), 8);
  const std::int32_t samples0 = Fragment(node, 0).samples.GetCount();
  const std::int32_t samples1 = Fragment(node, 1).samples.GetCount();
  ASSERT_GE(samples1, 2);
  // Of the 3 + 2 points one is selected, hence 4 and 1. Batches 2 and 3 exist even though they are
  // empty. The two handles of point 1 give one line each, and n samples give n - 1 curve segments,
  // for the other fragment first and the active one last.
  const std::int32_t counts[] = {4, 1, 0, 0, 1, 1, samples1 - 1, samples0 - 1};
  for (std::int32_t b = 0; b < 8; ++b) {
    const std::uint32_t ref = scheme[b].second;
    EXPECT_NEAR(batches[b]->color.red, (ref & 0xFF) / 255.0, 1e-9) << b;
    EXPECT_NEAR(batches[b]->color.blue, ((ref >> 16) & 0xFF) / 255.0, 1e-9) << b;
    EXPECT_EQ(batches[b]->kind, b < 2 ? ViewLineBatch::kPoints : ViewLineBatch::kLines) << b;
    EXPECT_EQ(batches[b]->segments.GetCount(), counts[b]) << b;
  }
}

TEST_F(CurveEditView, WithDirect3DTheWorldCopyIsDrawnByOneCurveEditEvent) {
  NodeCurveEdit* node = TwoFragments(1);
  Place(node, Vector{1.0, 2.0, 3.0, 1.0}, Vector{0.0, 0.0, 0.0, 0.0});
  node->UpdateAfterEdit(0);
  D3DViewRecorder renderer;
  view.SetD3DView(&renderer);
  EXPECT_FALSE(node->Draw(&view));
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  EXPECT_EQ(renderer.GetCollections()[0]->GetSortKey(), 8);
  const RecordedList<RecordedRenderEvent>& events = renderer.GetCollections()[0]->GetEvents();
  ASSERT_EQ(events.GetCount(), 2);
  EXPECT_EQ(events[0]->kind, D3DRenderEvent::KindMatrix);
  // The node sits at x = 1, but the world copy already includes that. A matrix with the same
  // offset would move the curve twice.
  EXPECT_EQ(events[0]->matrix.m[0][3], 0.0) << "the world copy is already in place";
  EXPECT_EQ(events[1]->kind, D3DRenderEvent::KindCurveEdit);
  EXPECT_EQ(events[1]->object, node->GetWorldCurve());
  // With local editing on, the event refers to the base curve instead of the world copy.
  SetLocal(true);
  renderer.Clear();
  node->Draw(&view);
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  EXPECT_EQ(renderer.GetCollections()[0]->GetEvents()[1]->object, node->GetBaseCurve());

  SetMode(0);
  renderer.Clear();
  node->Draw(&view);
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  EXPECT_EQ(renderer.GetCollections()[0]->GetEvents()[2]->kind, D3DRenderEvent::KindCurve) << "the plain curve";
  // The recorder is a local object and the view a member that outlives it, so the view must let go
  // of the pointer first.
  view.SetD3DView(nullptr);
}

TEST_F(CurveEditView, AClickOnTheOutHandleOfEditedTangentsSelectsTheHandle) {
  CurveFragment* fragment = StraightFragment({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  // The handle lies at the point plus its tangent, (1, 0) + (0, 0.6), which is where the first
  // click goes.
  fragment->points[1].outTangent = Vector{0.0, 0.6, 0.0, 0.0};
  NodeCurveEdit* node = EditCurve(1, {fragment});
  SelectPoints(Fragment(node, 0), {1});
  node->SelectComponentAtGizmo(&view, PixelOf(1.0, 0.6), 1);
  // 0x14 is 0x4 with 0x10, so 0x8, the remaining bit of the mask, stays clear. The second click
  // must take away 0x10 and keep 0x4.
  EXPECT_EQ(Fragment(node, 0).points[1].flags & 0x1C, 0x14);
  EXPECT_EQ(NewestLabel(), String(u"Select"));
  const std::int32_t undo = History().GetUndoCount();
  // A click under the gizmo on an unselected point clears the handle bits as its own step.
  node->SelectComponentAtGizmo(&view, PixelOf(0.0, 0.0), 1);
  EXPECT_EQ(Fragment(node, 0).points[1].flags & 0x1C, 0x4);
  EXPECT_EQ(Fragment(node, 0).points[1].flags & NodeCurveEdit::kPointOutHandleHighlighted, 0) << "refreshed";
  EXPECT_EQ(History().GetUndoCount(), undo + 1);
}

TEST_F(CurveEditView, AddPointLandsUnderTheClickOnAMovedAndTurnedNode) {
  NodeCurveEdit* node = EditCurve(1, {StraightFragment({{0, 0, 0}, {0, 0, 1}})});
  // The turn about y lays the fragment, which runs along z, across the view, and the offset moves
  // it. The new point is right only if the click is taken back through the whole transform before
  // it is stored.
  Place(node, Vector{5.0, 0.0, 0.0, 1.0}, Vector{0.0, 90.0, 0.0, 0.0});
  node->UpdateAfterEdit(0);
  SelectPoints(Fragment(node, 0), {1});
  const PointInt click{60, 40};
  // Pixel (60, 40) is world (0.7, 0.7). A click gives no depth in a front view, so z has to come
  // from the selected end point.
  const Vector target = view.PixelToWorld(click.x, click.y);
  node->AddPoint(nullptr, &view, click);
  ASSERT_EQ(Fragment(node, 0).points.GetCount(), 3);
  const CustomDataCurve* world = node->GetWorldCurve();
  // Both references are taken after AddPoint, because adding a point can move the array they refer
  // to.
  const Vector& added = world->GetFragments()[0]->points[2].position;
  const Vector& end = world->GetFragments()[0]->points[1].position;
  EXPECT_NEAR(added.x, target.x, 1e-9);
  EXPECT_NEAR(added.y, target.y, 1e-9);
  EXPECT_NEAR(added.z, end.z, 1e-9) << "the depth of the end point";
  // The new end becomes the only selected point, so a further click would continue from it.
  EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{2}));
  EXPECT_EQ(NewestLabel(), String(u"Add Point"));
}

TEST_F(CurveEditView, AddPointOnAnEmptyCurveStartsAFragmentAndInsertPointNeedsASpan) {
  NodeCurveEdit* node = EditCurve(1, {});
  // The first click has no fragment to extend and starts one. Its point is then the single
  // selected end, which lets the second click append to it.
  node->AddPoint(nullptr, &view, PixelOf(1, 1));
  node->AddPoint(nullptr, &view, PixelOf(0, 0));
  ASSERT_EQ(FragmentCount(node), 1);
  EXPECT_EQ(Xs(Fragment(node, 0)), (std::vector<double>{1, 0}));
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{0}));

  const std::int32_t undo = History().GetUndoCount();
  // Pixel (95, 75) is well away from the diagonal between (1, 1) and (0, 0), so there is no span
  // to insert into.
  node->InsertPoint(&view, PixelOf(1.4, 0.0));
  EXPECT_EQ(History().GetUndoCount(), undo);
  ASSERT_FALSE(log.statusTexts.empty());
  EXPECT_EQ(log.statusTexts.back(), String(u"Please select a curve span."));

  node->InsertPoint(&view, PixelOf(0.5, 0.5));
  ASSERT_EQ(Fragment(node, 0).points.GetCount(), 3);
  EXPECT_VECTOR_NEAR(Fragment(node, 0).points[1].position, 0.5, 0.5, 0);
  EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{1}));
  EXPECT_EQ(NewestLabel(), String(u"Insert Point"));
}

TEST_F(CurveEditView, InsertPointOnAMovedNodeMeasuresWhereTheSpanIsDrawn) {
  NodeCurveEdit* node = EditCurve(1, {StraightFragment({{0, 0, 0}, {1, 0, 0}})});
  Place(node, Vector{0.0, 0.5, 0.0, 1.0}, Vector{0.0, 0.0, 0.0, 0.0});
  node->UpdateAfterEdit(0);
  // The click at pixel (40, 50) is on the span as drawn. In base coordinates the span lies at y =
  // 0, 25 pixels lower, and would be missed. The stored point has y = 0 again, and the world copy
  // y = 0.5.
  node->InsertPoint(&view, PixelOf(0.3, 0.5));
  ASSERT_EQ(Fragment(node, 0).points.GetCount(), 3);
  EXPECT_VECTOR_NEAR(Fragment(node, 0).points[1].position, 0.3, 0, 0);
  EXPECT_VECTOR_NEAR(node->GetWorldCurve()->GetFragments()[0]->points[1].position, 0.3, 0.5, 0);
}

TEST_F(CurveEditView, ThePointToolsTakeClicksThemselves) {
  NodeCurveEdit* node = TwoFragments(1);
  struct PointTool : Tool {
    std::int32_t GetClassId() const override { return 0x4570; }
  } tool;
  document.tools.AddTool(&tool);
  document.tools.SetCurrentTool(&tool, false);
  const std::int32_t undo = History().GetUndoCount();
  // Without this tool the same click would select fragment 1. While the tool is current the node
  // reports the click as handled but leaves the selection and history to it.
  EXPECT_TRUE(node->SelectComponentAt(&view, PixelOf(1, 1), 1));
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{0}));
  EXPECT_EQ(History().GetUndoCount(), undo);
  document.tools.SetCurrentTool(nullptr, false);
}

}  // namespace
}  // namespace QEL::test
