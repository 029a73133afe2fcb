/*
 * Checks how clicks and rubber bands change the node selection, and that a real change costs
 * exactly one undo step while a click or band without effect costs none. Three cubes stand in a
 * row with gaps between them, and world points are turned into pixels for the mouse events. The
 * rules depend on the current tool: the select tool takes plain clicks and bands directly, while
 * the move tool has a gizmo that takes clicks first and wants Ctrl for a band. Tests therefore
 * choose the tool first, then set the selection, and take the undo count just before the input.
 */
#include <gtest/gtest.h>

#include "ToolFixture.h"

namespace QEL::test {
namespace {

class ToolSelection : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    for (int i = 0; i < 3; ++i) cubes[i] = AddCube(Vector{-3.0 + 3.0 * i, 0, 0, 1});
  }
  // The cubes extend one unit from their position, so adding 0.5 on each axis aims at the middle
  // of cube i: -2.5, 0.5 or 3.5 on X.
  PointInt At(int i) { return PixelOf(Vector{-2.5 + 3.0 * i, 0.5, 0.5, 1}); }
  PointInt Empty() { return PixelOf(Vector{0.5, 3.5, 0.5, 1}); }
  // The move before the press lets the tool see what lies under the pointer. The modifier is let
  // go at the end so that it cannot leak into later input.
  void Click(PointInt at, bool control = false) {
    Hold(control, false);
    Paint();
    view.OnMouseMove(0, at);
    view.OnMouseLButtonDown(0, at);
    view.OnMouseLButtonUp(0, at);
    Hold(false, false);
  }
  Node* cubes[3] = {};
};

TEST_F(ToolSelection, ClicksSetAddAndClearTheSelection) {
  // The select tool has no gizmo that could take the clicks.
  Use<Tool>(0x4110);
  struct Case {
    const char* what;
    std::vector<int> before;
    int clicked;  // -1 empty space
    bool control;
    std::vector<int> after;
    const char16_t* label;  // null: no step
  };
  const Case cases[] = {
      {"the only selected one", {1}, 1, false, {1}, nullptr},
      {"one of three", {0, 1, 2}, 2, false, {2}, u"Set Selection"},
      {"Ctrl removes", {0, 1}, 0, true, {1}, u"Add Selection"},
      {"Ctrl appends", {1}, 2, true, {1, 2}, u"Add Selection"},
      {"empty space clears", {0, 2}, -1, false, {}, u"Set Selection"},
      {"Ctrl on empty space", {0, 2}, -1, true, {0, 2}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select({});
    for (int i : c.before) document.GetClassLibrary()->AddToSelection(ClassLibrary::kSelectionNodes, cubes[i], nullptr);
    // Counted after the starting selection is built, so only the click can add a step.
    const std::int32_t steps = History().GetUndoCount();
    Click(c.clicked < 0 ? Empty() : At(c.clicked), c.control);
    ASSERT_EQ(SelectedCount(), static_cast<std::int32_t>(c.after.size()));
    for (std::size_t k = 0; k < c.after.size(); ++k) {
      // Compares by position, so the order counts too: a Ctrl click must append at the end and
      // leave the remaining order alone.
      EXPECT_EQ(document.GetClassLibrary()->GetSelected(ClassLibrary::kSelectionNodes, k), cubes[c.after[k]]);
    }
    if (c.label) {
      ASSERT_EQ(History().GetUndoCount(), steps + 1);
      EXPECT_EQ(NewestLabel(), String(c.label));
    } else {
      EXPECT_EQ(History().GetUndoCount(), steps);
    }
  }
}

TEST_F(ToolSelection, RectanglesAddWhatTheyCoverAndNeedCtrlUnlessTheSelectToolIsCurrent) {
  Use<Tool>(0x4120);
  Select({cubes[1]});
  const std::int32_t steps = History().GetUndoCount();
  const PointInt over = PixelOf(Vector{-4, 2, 0.5, 1});
  // Over nothing: no step.
  Hold(true, false);
  // This moves 20 pixels in all, enough to start a band, but up and away from the cubes. It shows
  // that an empty band with Ctrl neither clears the selection nor leaves a step.
  Drag(over, {{0, -10}, {10, 0}});
  EXPECT_EQ(History().GetUndoCount(), steps);
  EXPECT_EQ(SelectedCount(), 1);
  // Over the first two cubes, the second already selected: one step adding one.
  const PointInt corner = PixelOf(Vector{1.5, -1, 0.5, 1});
  // The band spans X from -4 to 1.5, which covers the cubes at -3 and 0 but not the one at 3. The
  // last pixel is a move of its own, and the two steps add up to the corner exactly.
  Drag(over, {{corner.x - over.x - 1, corner.y - over.y}, {1, 0}});
  Hold(false, false);
  EXPECT_EQ(History().GetUndoCount(), steps + 1);
  EXPECT_EQ(NewestLabel(), String(u"Rect Selection"));
  EXPECT_EQ(SelectedCount(), 2);
  EXPECT_TRUE(IsSelected(cubes[0]));
  EXPECT_FALSE(IsSelected(cubes[2]));

  // The band starts only beyond 12 pixels of Manhattan distance.
  Tool* move = document.tools.GetCurrentTool();
  Hold(true, false);
  Paint();
  view.OnMouseLButtonDown(0, over);
  EXPECT_TRUE(move->IsRubberBandArmed());
  // 6 + 6 is exactly 12 and does not start the band; 6 + 7 = 13 does. The press has only armed it.
  view.OnMouseMove(0, PointInt{over.x + 6, over.y + 6});
  EXPECT_FALSE(move->IsRubberBandActive());
  view.OnMouseMove(0, PointInt{over.x + 6, over.y + 7});
  EXPECT_TRUE(move->IsRubberBandActive());
  view.OnMouseLButtonUp(0, PointInt{over.x + 6, over.y + 7});
  Hold(false, false);
  // Without Ctrl the move tool arms nothing; the select tool does.
  view.OnMouseLButtonDown(0, over);
  EXPECT_FALSE(move->IsRubberBandArmed());
  view.OnMouseLButtonUp(0, over);
  Tool* select = Use<Tool>(0x4110);
  view.OnMouseLButtonDown(0, over);
  EXPECT_TRUE(select->IsRubberBandArmed());
  view.OnMouseLButtonUp(0, over);
}

TEST_F(ToolSelection, ARectangleSelectsTheCubesItSurroundsInOneStep) {
  Use<Tool>(0x4110);
  struct Case {
    const char* what;
    // Opposite corners of the band in world space. In the third row it reaches over just the upper
    // right quarter of the cube from X 3 to 4, so touching a cube is enough to select it.
    Vector from, to;
    std::vector<int> after;
  };
  // Every band starts and ends off the cubes, so no pick ray through its corners meets one.
  const Case cases[] = {
      {"around the first", Vector{-3.5, 1.5, 0, 1}, Vector{-1.5, -0.5, 0, 1}, {0}},
      {"around the first two", Vector{-3.5, 1.5, 0, 1}, Vector{1.5, -0.5, 0, 1}, {0, 1}},
      {"over part of the last", Vector{3.5, 1.5, 0, 1}, Vector{5, 0.5, 0, 1}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select({});
    const std::int32_t steps = History().GetUndoCount();
    const PointInt from = PixelOf(c.from), to = PixelOf(c.to);
    // The second step is the whole distance minus the first half, not another half, so an odd
    // distance loses no pixel to integer division: 7 becomes 3 and 4.
    Drag(from, {{(to.x - from.x) / 2, (to.y - from.y) / 2}, {to.x - from.x - (to.x - from.x) / 2, to.y - from.y - (to.y - from.y) / 2}});
    ASSERT_EQ(SelectedCount(), static_cast<std::int32_t>(c.after.size()));
    for (int i : c.after) EXPECT_TRUE(IsSelected(cubes[i]));
    ASSERT_EQ(History().GetUndoCount(), steps + 1);
    EXPECT_EQ(NewestLabel(), String(u"Rect Selection"));
  }
}

TEST_F(ToolSelection, AClickOnAGizmoHandleLeavesTheSelection) {
  Use<Tool>(0x4120);
  Select({cubes[1]});
  Paint();
  const Vector c = DocumentValues().GetVector(0x1550);
  // Four fifths of the way along the X arrow. The press belongs to the handle there, and a press
  // and release without movement is no drag worth an undo step.
  const PointInt arrow = PixelOf(Vector{c.x + 0.8 * view.GetGizmoSizeAt(c), c.y, c.z, 1});
  const std::int32_t steps = History().GetUndoCount();
  view.OnMouseMove(0, arrow);
  view.OnMouseLButtonDown(0, arrow);
  view.OnMouseLButtonUp(0, arrow);
  EXPECT_EQ(SelectedCount(), 1);
  EXPECT_EQ(History().GetUndoCount(), steps);
}

TEST_F(ToolSelection, WithPlainClickSelectionOffOnlyCtrlSelectsWithTheMoveTool) {
  Use<Tool>(0x4120);
  TestView::Program().plainClickSelects = false;
  Select({cubes[0]});
  Click(At(2));
  EXPECT_TRUE(IsSelected(cubes[0]));
  EXPECT_FALSE(IsSelected(cubes[2]));
  Click(At(2), true);
  // With this setting Ctrl replaces the selection instead of adding to it: cube 0 is dropped and
  // only cube 2 remains.
  EXPECT_EQ(SelectedCount(), 1);
  EXPECT_TRUE(IsSelected(cubes[2]));
}

TEST_F(ToolSelection, TheSelectToolNeverDragsDrawsOrRecordsAndCountsWhatLiesUnderTheCursor) {
  Tool* select = Use<Tool>(0x4110);
  // Shifted by 0.2 against the first cube, so the pixel in the middle of that cube has both under
  // it.
  Node* overlapping = AddCube(Vector{-2.8, 0.2, 0, 1});
  // The cursor value is the number of nodes under the pixel: none, one, or the two that overlap.
  EXPECT_EQ(select->GetCursor(&view, Empty()), 0);
  EXPECT_EQ(select->GetCursor(&view, At(2)), 1);
  EXPECT_EQ(select->GetCursor(&view, At(0)), 2);
  Select({cubes[1]});
  const std::int32_t steps = History().GetUndoCount();
  // A middle click where two overlap changes nothing.
  view.OnMouseMButtonDown(0, At(0));
  view.OnMouseMButtonUp(0, At(0));
  EXPECT_EQ(SelectedCount(), 1);
  EXPECT_TRUE(IsSelected(cubes[1]));
  // Press, move and release over the selected object record nothing and draw nothing.
  Drag(At(1), {{20, 0}, {20, 0}});
  EXPECT_FALSE(select->IsDragging());
  EXPECT_EQ(History().GetUndoCount(), steps);
  const std::int32_t batches = view.GetLineBatches().GetCount();
  select->DrawGizmo(&view);
  // Compares the batch count around the draw call, so lines from earlier painting do not matter.
  EXPECT_EQ(view.GetLineBatches().GetCount(), batches);
  EXPECT_EQ(select->GetHandleCount(), 0);
  EXPECT_EQ(Translation(cubes[1]).x, 0.0);
  (void)overlapping;
}

}  // namespace
}  // namespace QEL::test
