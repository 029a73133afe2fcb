/*
 * Drives the two curve point tools through press, move and release calls, then checks the points
 * of the edited curve, the undo history and the status log. The fixture puts the tools into the
 * document's class library, collects them, switches to curve point mode and fixes a Front view, so
 * world positions turn into pixels by a plain formula. A test builds and selects a curve, acts
 * through Click, Type or direct drag calls, and reads the fragment back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../nodes/curves/edit/CurveEditFixture.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/tools/ToolCurvePointAdd.h"
#include "library/tools/ToolCurvePointInsert.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

// An edited curve in point mode seen by a Front view of 2 x 2 world units on 100 x 100
// pixels centred on (0.5, 0.5), with the point tools of the document.
class ToolCurvePointTest : public CurveEditTest {
 protected:
  void SetUp() override {
    CurveEditTest::SetUp();
    VirtualScreen::Reset();
    // The class registry outlives a single test, so a class is registered only when its id is not
    // found yet. The lookup of the add tool stands for both point tools, which are registered
    // together.
    if (!FindClassInfo(Tool::kClassId)) RegisterClass(u"Tool", u"Tool", Tool::kClassId, -1, Tool::New, nullptr);
    if (!FindClassInfo(ToolCurvePointAdd::kClassId)) {
      RegisterClass(u"ToolCurvePointAdd", u"Tool Curve Point Add", ToolCurvePointAdd::kClassId, 0x2050,
                    ToolCurvePointAdd::New, ToolCurvePointAdd::RegisterTemplate);
      RegisterClass(u"ToolCurvePointInsert", u"Tool Curve Point Insert", ToolCurvePointInsert::kClassId, 0x2051,
                    ToolCurvePointInsert::New, ToolCurvePointInsert::RegisterTemplate);
    }
    for (std::int32_t id : {ToolCurvePointAdd::kClassId, ToolCurvePointInsert::kClassId}) {
      BaseClass* tool = CreateObjectOfExactClass(&document, id);
      ASSERT_NE(tool, nullptr);
      document.GetClassLibrary()->AddObject(tool, nullptr);
    }
    // The tools must be in the class library before CollectTools runs, since FindTool then looks
    // them up by class id. The fixture keeps plain pointers and does not delete the tools.
    document.tools.CollectTools(&document);
    add = static_cast<ToolCurvePointAdd*>(document.tools.FindTool(ToolCurvePointAdd::kClassId));
    insert = static_cast<ToolCurvePointInsert*>(document.tools.FindTool(ToolCurvePointInsert::kClassId));
    document.GetAttributes()->SetInt32(Tool::kEditModeId, Tool::kEditCurvePoints);
    view.SetProjection(ControlView3D::kFront, Vector{0.5, 0.5, 0.0, 1.0}, 2.0, 100, 100);
    p = std::fabs(view.PixelDeltaToWorld(Vector{0, 0, 0, 1}, 1, 0).x);
  }
  void TearDown() override {
    // This uses the document's tool list, so it has to come before the base teardown.
    document.tools.CollectTools(nullptr);
    VirtualScreen::Reset();
    CurveEditTest::TearDown();
  }

  // Fifty pixels make one world unit and pixel rows grow downwards, hence the minus for y. The
  // point (1.5, 0.5) gives pixel (100, 50) and (0.5, 1.0) gives (50, 25). Positions off the pixel
  // grid are rounded, so a test that uses one should compare with PixelToWorld.
  static PointInt PixelOf(double x, double y) {
    return PointInt{static_cast<std::int32_t>(std::lround(50 + 50 * (x - 0.5))),
                    static_cast<std::int32_t>(std::lround(50 - 50 * (y - 0.5)))};
  }
  NodeCurveEdit* Edited(std::initializer_list<CurveFragment*> fragments) {
    NodeCurveEdit* node = EditCurve(1, fragments);
    document.GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, node, nullptr);
    return node;
  }
  // A press, moves by the pixel steps and a release, as the view passes them on.
  void Click(Tool* tool, const PointInt& at, std::initializer_list<PointInt> steps = {}) {
    document.tools.SetCurrentTool(tool, false);
    tool->OnLButtonDown(&view, 0, at);
    PointInt now = at;
    for (const PointInt& step : steps) {
      // A step is relative to the previous position. The tool gets the new position, the last step
      // and the whole way from the press: two steps of 5 pixels report 5 and then 10 as the way.
      const PointInt next{now.x + step.x, now.y + step.y};
      tool->OnMouseMove(&view, 0, next, step, PointInt{next.x - at.x, next.y - at.y});
      now = next;
    }
    tool->OnLButtonUp(&view, 0, now);
  }
  void Type(Tool* tool, std::int32_t id, double value) {
    // The value is stored before the notice, so the handler finds the new one in the attributes.
    tool->GetLevel2Attributes()->SetFloat64(id, value);
    tool->OnAttributesChanged(id);
  }

  ToolCurvePointAdd* add = nullptr;
  ToolCurvePointInsert* insert = nullptr;
  TestView view;
  // World width of one pixel, 2 / 100 = 0.02 in this view; expected drag offsets are multiples of
  // it.
  double p = 0.0;
};

TEST_F(ToolCurvePointTest, AClickAddsAtTheSelectedEndAndTheDragMovesTheNewPoint) {
  NodeCurveEdit* node = Edited({StraightFragment({{0, 0, 0}, {1, 0, 0}})});
  SelectPoints(Fragment(node, 0), {1});
  node->UpdateAfterEdit(8);
  const std::int32_t undo = History().GetUndoCount();
  const PointInt at = PixelOf(1.5, 0.5);
  const Vector placed = view.PixelToWorld(at.x, at.y);
  Click(add, at, {{5, 0}, {5, 0}});
  ASSERT_EQ(Fragment(node, 0).points.GetCount(), 3);
  EXPECT_NEAR(Fragment(node, 0).points[2].position.x, placed.x + 10 * p, 1e-9);
  EXPECT_NEAR(Fragment(node, 0).points[2].position.y, placed.y, 1e-9);
  EXPECT_EQ(Fragment(node, 0).points[1].position.x, 1.0);
  // The press and the drag are recorded apart: GetUndo(1) is the older entry for the added point,
  // and the newest carries the tool's name. One Undo therefore takes back the 10 pixels of
  // dragging and leaves the point where the click placed it.
  ASSERT_EQ(History().GetUndoCount(), undo + 2);
  EXPECT_EQ(History().GetUndo(1)->GetLabel(), String(u"Add Point"));
  EXPECT_EQ(NewestLabel(), add->GetName());
  History().Undo();
  EXPECT_NEAR(Fragment(node, 0).points[2].position.x, placed.x, 1e-9);
}

TEST_F(ToolCurvePointTest, TheClickAddsBeforeTheFirstOrAfterTheLastSelectedEnd) {
  const struct {
    std::int32_t points;
    std::int32_t selected;
    std::int32_t newIndex;
  } cases[] = {{2, 0, 0}, {2, 1, 2}, {1, 0, 1}};
  // In a curve of one point the same point is the first and the last, and the new one goes after
  // it, to index 1. With two points, selecting index 0 puts the new point in front and shifts the
  // old ones up. The selection passes to the new point alone.
  for (const auto& c : cases) {
    NodeCurveEdit* node = Edited({LineFragment(c.points)});
    SelectPoints(Fragment(node, 0), {c.selected});
    node->UpdateAfterEdit(8);
    const PointInt at = PixelOf(0.5, 1.0);
    Click(add, at);
    ASSERT_EQ(Fragment(node, 0).points.GetCount(), c.points + 1) << c.points << " " << c.selected;
    EXPECT_NEAR(Fragment(node, 0).points[c.newIndex].position.y, 1.0, 1e-9) << c.points << " " << c.selected;
    EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{c.newIndex}));
  }
  NodeCurveEdit* empty = Edited({});
  // With no fragment to extend, the click creates the first one.
  Click(add, PixelOf(1.0, 1.0));
  ASSERT_EQ(FragmentCount(empty), 1);
  EXPECT_EQ(Fragment(empty, 0).points[0].position.z, 0.0) << "depth 0 in an orthographic view";
}

TEST_F(ToolCurvePointTest, TwoSelectedEndsAddNothing) {
  NodeCurveEdit* node = Edited({StraightFragment({{0, 0, 0}, {1, 0, 0}})});
  SelectPoints(Fragment(node, 0), {0, 1});
  node->UpdateAfterEdit(8);
  const std::int32_t undo = History().GetUndoCount();
  // Two selected ends leave open which one to extend, so the click is refused: the points and the
  // undo count stay as they were, and the reason goes to the status text.
  Click(add, PixelOf(1.5, 0.5));
  EXPECT_EQ(Fragment(node, 0).points.GetCount(), 2);
  EXPECT_EQ(History().GetUndoCount(), undo);
  ASSERT_FALSE(log.statusTexts.empty());
  EXPECT_EQ(log.statusTexts.back(), String(u"Only a single end point can be selected!"));
}

TEST_F(ToolCurvePointTest, PointsMoveByTheirWeightAndTypedOffsetsAddTheDifference) {
  NodeCurveEdit* node = Edited({StraightFragment({{0, 0, 0}, {1, 0, 0}})});
  Fragment(node, 0).points[0].selectionWeight = 0.5;
  Fragment(node, 0).points[1].selectionWeight = 1.0;
  document.tools.SetCurrentTool(add, false);
  // The drag is driven without a button press, so no point is added and the weights alone decide
  // what moves.
  add->SetDragging(&view, true);
  add->OnDrag(&view, PointInt{}, 15, 0, 15, 0);
  add->SetDragging(&view, false);
  ASSERT_NEAR(add->GetLevel2Attributes()->GetFloat64(ToolCurvePointAdd::kOffsetXId), 15 * p, 1e-9);
  EXPECT_NEAR(Fragment(node, 0).points[0].position.x, 0.5 * 15 * p, 1e-9);
  EXPECT_NEAR(Fragment(node, 0).points[1].position.x, 1.0 + 15 * p, 1e-9);
  // The weights are set again so that the typed step does not depend on what the end of the drag
  // did to the selection.
  Fragment(node, 0).points[0].selectionWeight = 0.5;
  Fragment(node, 0).points[1].selectionWeight = 1.0;
  // A typed value is a new total, so just the difference to the dragged 15 * p is applied. With p
  // = 0.02 the step is 1 - 0.3 = 0.7: point 1 goes from 1.3 to 2.0 and point 0, at half weight,
  // from 0.15 to 0.5.
  Type(add, ToolCurvePointAdd::kOffsetXId, 1.0);
  EXPECT_NEAR(Fragment(node, 0).points[1].position.x, 2.0, 1e-9);
  EXPECT_NEAR(Fragment(node, 0).points[0].position.x, 0.5, 1e-9);
}

TEST_F(ToolCurvePointTest, InsertPutsTheMidpointOfTheSpanUnderAnEvenClick) {
  NodeCurveEdit* node = Edited({StraightFragment({{0, 0, 0}, {1, 0, 0}})});
  const std::int32_t undo = History().GetUndoCount();
  // The pixel is (50, 75), on the middle of the span from x = 0 to x = 1. The new point takes
  // index 1, between the two old ones.
  Click(insert, PixelOf(0.5, 0.0));
  ASSERT_EQ(Fragment(node, 0).points.GetCount(), 3);
  EXPECT_NEAR(Fragment(node, 0).points[1].position.x, 0.5, 1e-9);
  EXPECT_NEAR(Fragment(node, 0).points[1].position.y, 0.0, 1e-9);
  EXPECT_EQ(History().GetUndoCount(), undo + 1) << "a click without a move records no drag";
  EXPECT_EQ(NewestLabel(), String(u"Insert Point"));
}

TEST_F(ToolCurvePointTest, OutsidePointEditingOfOneCurveNothingIsInsertedAndTheToolsAreOff) {
  NodeCurveEdit* node = Edited({StraightFragment({{0, 0, 0}, {1, 0, 0}})});
  NodeCurveEdit* other = AddEditCurve({StraightFragment({{0, 1, 0}, {1, 1, 0}})});
  document.GetClassLibrary()->AddToSelection(ClassLibrary::kSelectionNodes, other, nullptr);
  // Click calls the mouse handlers directly, without asking IsEnabled, so the cases here check
  // that the insertion itself is declined and not merely that the tool is greyed out.
  Click(insert, PixelOf(0.5, 0.0));
  EXPECT_EQ(Fragment(node, 0).points.GetCount(), 2) << "two edited curves";
  document.GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, node, nullptr);
  for (std::int32_t mode : {Tool::kEditObjects, Tool::kEditMesh}) {
    document.GetAttributes()->SetInt32(Tool::kEditModeId, mode);
    Click(insert, PixelOf(0.5, 0.0));
    EXPECT_EQ(Fragment(node, 0).points.GetCount(), 2) << mode;
    EXPECT_FALSE(add->IsEnabled());
    EXPECT_FALSE(insert->IsEnabled());
  }
  document.GetAttributes()->SetInt32(Tool::kEditModeId, Tool::kEditCurvePoints);
  EXPECT_TRUE(add->IsEnabled());
}

}  // namespace
}  // namespace QEL::test
