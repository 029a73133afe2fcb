/*
 * Checks the pivot tool, which moves the point an object turns about while its geometry stays in
 * place. The tests drag the gizmo, call OnDrag directly or type offsets, then compare the world
 * pivot, the selection centre and the panel's numbers. Corners and ExpectSame confirm that the
 * shape has not moved: the cube's corners are taken to world space before and after. Further tests
 * cover the distance label, the panel rows and a mesh selection.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ToolFixture.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

// The corners of the unit cube the fixture makes.
constexpr double kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

class ToolPivotTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    pivot = Use<ToolPivot>(ToolPivot::kClassId);
    // The cube is turned below, so its own axes differ from the world's. A drag on X is expected
    // to change world X alone, which holds only in this coordinate system.
    pivot->GetAttributes()->SetInt32(Tool::kCoordinateSystemId, Tool::kWorld);
    cube = AddCube(Vector{1, 2, 3, 1});
    cube->GetXFormAttributes()->SetVector(Node::kRotationId, Vector{30, 20, 10, 0});
    cube->SetChangeFlags(0xFFFF);
    Update();
    Select({cube});
    p = std::fabs(view.PixelDeltaToWorld(Vector{0, 0, 0, 1}, 1, 0).x);
  }
  PointInt OnXAxis() {
    Paint();
    Vector c;
    pivot->GetGizmoCenter(c, &view);
    return PixelOf(Vector{c.x + 0.6 * view.GetGizmoSizeAt(c), c.y, c.z, 1});
  }
  void Type(std::int32_t id, double value) {
    pivot->GetLevel2Attributes()->SetFloat64(id, value);
    pivot->OnAttributesChanged(id);
  }
  std::vector<Vector> Corners(Node* node) {
    std::vector<Vector> out;
    for (const auto& c : kCorners) {
      Vector w;
      Matrix::TransformVector(w, node->GetWorldMatrix(), Vector{c[0], c[1], c[2], 1});
      out.push_back(w);
    }
    return out;
  }
  Vector WorldPivot(Node* node) { return node->GetXFormAttributes()->GetVector(Node::kWorldPivotId); }
  double Panel(std::int32_t id) { return pivot->GetLevel2Attributes()->GetFloat64(id); }

  ToolPivot* pivot = nullptr;
  Node* cube = nullptr;
  double p = 0.0;
};

void ExpectSame(const std::vector<Vector>& a, const std::vector<Vector>& b) {
  // Stops this helper before the loop can index past the shorter list.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].x, b[i].x, 1e-9) << i;
    EXPECT_NEAR(a[i].y, b[i].y, 1e-9) << i;
    EXPECT_NEAR(a[i].z, b[i].z, 1e-9) << i;
  }
}

TEST_F(ToolPivotTest, AnAxisDragMovesThePivotAndNoVertexInOneUndoStep) {
  const std::vector<Vector> before = Corners(cube);
  const Vector pivotBefore = WorldPivot(cube);
  const std::int32_t steps = History().GetUndoCount();
  // The pivot goes 4 + 6 = 10 pixels along X and the vertical parts are dropped. The corners must
  // still match, so the node's transform has to make up for the shifted pivot.
  Drag(OnXAxis(), {{4, 3}, {6, -5}});
  EXPECT_NEAR(WorldPivot(cube).x - pivotBefore.x, 10 * p, 1e-9);
  EXPECT_NEAR(WorldPivot(cube).y - pivotBefore.y, 0.0, 1e-12);
  EXPECT_NEAR(WorldPivot(cube).z - pivotBefore.z, 0.0, 1e-12);
  ExpectSame(Corners(cube), before);
  EXPECT_NEAR(Panel(ToolPivot::kOffsetXId), 10 * p, 1e-9);
  EXPECT_EQ(Panel(ToolPivot::kOffsetYId), 0.0);
  EXPECT_EQ(History().GetUndoCount(), steps + 1);
  EXPECT_EQ(pivot->GetToolName(), String(u"Move Pivot"));
}

TEST_F(ToolPivotTest, WithTwoObjectsOnlyTheSelectionCentreMoves) {
  Node* second = AddCube(Vector{-4, 0, 0, 1});
  Select({cube, second});
  const Vector centre = DocumentValues().GetVector(0x1550);
  const Vector pivotBefore = WorldPivot(cube), secondBefore = WorldPivot(second);
  const Matrix m = cube->GetWorldMatrix();
  // With two nodes selected the step goes to the stored centre at 0x1550 and neither pivot
  // follows.
  pivot->OnDrag(&view, PointInt{}, 10, 0, 10, 0);
  EXPECT_NEAR(DocumentValues().GetVector(0x1550).x - centre.x, 10 * p, 1e-9);
  EXPECT_EQ(WorldPivot(cube).x, pivotBefore.x);
  EXPECT_EQ(WorldPivot(second).x, secondBefore.x);
  EXPECT_EQ(cube->GetWorldMatrix().m[0][3], m.m[0][3]);
}

TEST_F(ToolPivotTest, AMiddleButtonDragMovesFreelyAndLeavesThePanel) {
  const Vector pivotBefore = WorldPivot(cube);
  // The middle button ignores the axis under the pointer: the drag starts on X but moves Y as
  // well, and the panel keeps its zeros.
  Drag(OnXAxis(), {{10, -10}}, true);
  EXPECT_NEAR(WorldPivot(cube).x - pivotBefore.x, 10 * p, 1e-9);
  EXPECT_NEAR(WorldPivot(cube).y - pivotBefore.y, 10 * p, 1e-9);
  EXPECT_EQ(Panel(ToolPivot::kOffsetXId), 0.0);
  EXPECT_EQ(Panel(ToolPivot::kOffsetYId), 0.0);
}

TEST_F(ToolPivotTest, TypedOffsetsMoveByTheDifferenceToTheAccumulatedOne) {
  Drag(OnXAxis(), {{5, 0}});
  const double dragged = Panel(ToolPivot::kOffsetXId);
  ASSERT_NEAR(dragged, 5 * p, 1e-9);
  const Vector after = WorldPivot(cube);
  const std::vector<Vector> corners = Corners(cube);
  // The panel shows the dragged distance plus 0.75, but the pivot moves by 0.75 only, the
  // difference to what was already accumulated.
  Type(ToolPivot::kOffsetXId, dragged + 0.75);
  EXPECT_NEAR(WorldPivot(cube).x - after.x, 0.75, 1e-9);
  ExpectSame(Corners(cube), corners);
  EXPECT_NEAR(pivot->GetTotalOffset().x, dragged + 0.75, 1e-9);
  pivot->Reset();
  EXPECT_EQ(Panel(ToolPivot::kOffsetXId), 0.0);
  EXPECT_EQ(pivot->GetTotalOffset().x, 0.0);
}

TEST_F(ToolPivotTest, GridSnappingPutsTheCentreOnTheGridExceptTowardsTheViewer) {
  TestView::Program().grid.spacing = 1.0;
  DocumentValues().SetInt32(Tool::kMoveSnapId, 1);
  DocumentValues().SetVector(0x1550, Vector{0.1, 0.1, 0.3, 1});
  DocumentValues().SetInt32(ToolPivot::kCustomCentreId, 1);
  // From 0.1 a drag of about 0.8 comes near 0.9 and snaps to 1 in X and Y. Z lies along the view,
  // so it keeps 0.3 instead of going to 0. The custom centre set above supplies the starting
  // point.
  const std::int32_t pixels = static_cast<std::int32_t>(std::lround(0.8 / p));
  pivot->SetDragging(&view, true);
  pivot->OnDrag(&view, PointInt{}, pixels, -pixels, pixels, -pixels);
  const Vector centre = DocumentValues().GetVector(0x1550);
  EXPECT_NEAR(centre.x, 1.0, 1e-9);
  EXPECT_NEAR(centre.y, 1.0, 1e-9);
  EXPECT_NEAR(centre.z, 0.3, 1e-12);
  EXPECT_EQ(centre.w, 1.0) << "a step is a direction";
  pivot->SetDragging(&view, false);
}

TEST_F(ToolPivotTest, TheDistanceLabelIsCutNotRounded) {
  const struct {
    double distance;
    // Two decimals are cut, so 12.349 reads 012.34, not 012.35. In binary 0.29 * 100 comes out
    // just under 29, and a bare cut would show 000.28, so the cut must allow for that. The whole
    // part is padded to three digits but may grow, as in 1234.50.
    const char16_t* text;
  } cases[] = {{12.349, u"012.34"}, {1.5, u"001.50"}, {0.29, u"000.29"}, {1234.5, u"1234.50"}, {0.0, u"000.00"}};
  for (const auto& c : cases) EXPECT_EQ(ToolPivot::FormatDistance(c.distance), String(c.text)) << c.distance;
}

TEST_F(ToolPivotTest, AStoredNormalOrTangentSystemReadsAsAuto) {
  for (std::int32_t stored : {Tool::kNormal, Tool::kTangent}) {
    pivot->GetAttributes()->SetInt32(Tool::kCoordinateSystemId, stored);
    ControlCombo combo(nullptr);
    pivot->FillListControl(&combo);
    // Filling the list also changes the stored attribute, not just what the combo shows.
    EXPECT_EQ(pivot->GetAttributes()->GetInt32(Tool::kCoordinateSystemId), Tool::kAuto);
  }
}

TEST_F(ToolPivotTest, PanelsOfThePivotAndCurvePointTools) {
  struct Row {
    ControlKind kind;
    std::int32_t id;
    std::int32_t classId;
  };
  const Row pivotRows[] = {{ControlKind::Group, 0x2A00, 0x4000}, {ControlKind::Combo, 0x2000, 0x4000},
                           {ControlKind::Group, 0x3A00, 0x4550}, {ControlKind::Edit, 0x3100, 0x4550},
                           {ControlKind::Edit, 0x3110, 0x4550},  {ControlKind::Edit, 0x3120, 0x4550}};
  // The mode is set before the panel is built, as the rows are chosen then. An element mode is the
  // case where a falloff group might turn up.
  DocumentValues().SetInt32(Tool::kEditModeId, Tool::kEditMesh);
  Dialog* dialog = pivot->BuildDialog(nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->GetRowCount(), 6) << "no falloff group, also in the element modes";
  for (std::int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(dialog->GetRow(i)->GetKind(), pivotRows[i].kind) << i;
    EXPECT_EQ(dialog->GetRow(i)->GetAttributeId(), pivotRows[i].id) << i;
    EXPECT_EQ(dialog->GetRow(i)->GetBinding().classId, pivotRows[i].classId) << i;
  }
  // The caller owns the dialog that BuildDialog returns.
  delete dialog;
  for (std::int32_t classId : {ToolCurvePointAdd::kClassId, ToolCurvePointInsert::kClassId}) {
    DocumentValues().SetInt32(Tool::kEditModeId, Tool::kEditCurvePoints);
    Dialog* curve = document.tools.FindTool(classId)->BuildDialog(nullptr, nullptr);
    ASSERT_NE(curve, nullptr);
    // The coordinate group, the falloff group of five rows, the offsets.
    ASSERT_EQ(curve->GetRowCount(), 2 + 6 + 4) << classId;
    EXPECT_EQ(curve->GetRow(2)->GetAttributeId(), 0x2A10);
    // Row 2 + 6 = 8 opens the offsets, and row 11 is the last of the twelve.
    EXPECT_EQ(curve->GetRow(8)->GetAttributeId(), 0x3A00);
    EXPECT_EQ(curve->GetRow(11)->GetAttributeId(), 0x3120);
    EXPECT_EQ(curve->GetRow(11)->GetBinding().classId, classId);
    delete curve;
  }
}

class ToolPivotMeshTest : public EditedMeshTest {};

TEST_F(ToolPivotMeshTest, TheLocalToggleTakesTheStepIntoTheNodesFrameWithoutItsTranslation) {
  auto* pivot = Use<ToolPivot>(ToolPivot::kClassId);
  // The node sits at x = 5, so a step wrongly treated as a point would pick up that 5 on its way
  // into the node's frame.
  node->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{5, 0, 0, 1});
  node->SetChangeFlags(0xFFFF);
  Update();
  DocumentValues().SetInt32(Tool::kLocalToggleId, 1);
  DocumentValues().SetInt32(Tool::kMoveSnapId, 1);
  TestView::Program().grid.spacing = 1.0;
  Weigh({{4, 1.0f}});
  const Vector before = node->GetSelectionCenter(true);
  const Vector vertex = Position(4);
  Paint();
  Vector c;
  pivot->GetGizmoCenter(c, &view);
  // Taken before the drag, at the centre the gizmo was painted with. The selection centre must
  // shift by just this much, although grid snapping is switched on.
  const Vector step = view.PixelDeltaToWorld(c, 7, 0);
  pivot->SetDragging(&view, true);
  pivot->OnDrag(&view, PointInt{}, 7, 0, 7, 0);
  pivot->SetDragging(&view, false);
  const Vector after = node->GetSelectionCenter(true);
  EXPECT_NEAR(after.x - before.x, step.x, 1e-9);
  EXPECT_NEAR(after.y - before.y, step.y, 1e-9);
  EXPECT_NEAR(after.z - before.z, step.z, 1e-9);
  EXPECT_EQ(Position(4).x, vertex.x) << "no vertex moves";
}

}  // namespace
}  // namespace QEL::test
