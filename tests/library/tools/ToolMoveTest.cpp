/*
 * Drives the move tool as a user would, by mouse drags on its gizmo and by numbers typed into its
 * panel, and checks where the nodes or mesh vertices end up. Drags are given in pixels and
 * compared in world units through p, the world width of one pixel. The object tests also follow
 * the undo history, the keys held and the selection's hierarchy. The mesh tests use a fixture of
 * their own, in which weights decide how far a vertex goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ToolFixture.h"
#include "library/core/Messages.h"

namespace QEL::test {
namespace {

// Selects one cube at the origin with the move tool active. The value of p is measured at the
// origin, and the expected distances of the drags are multiples of it.
class ToolMoveTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    move = Use<ToolMove>(0x4120);
    cube = AddCube(Vector{0, 0, 0, 1});
    Select({cube});
    p = std::fabs(view.PixelDeltaToWorld(Vector{0, 0, 0, 1}, 1, 0).x);
  }
  // A pixel on the X arrow, past the plane handles.
  PointInt OnXArrow() {
    Paint();
    const Vector c = DocumentValues().GetVector(0x1550);
    return PixelOf(Vector{c.x + 0.85 * view.GetGizmoSizeAt(c), c.y, c.z, 1});
  }
  PointInt OnCentre() {
    Paint();
    return PixelOf(DocumentValues().GetVector(0x1550));
  }
  void Type(std::int32_t id, double value) {
    // The value has to be stored first, because OnAttributesChanged receives only the id and the
    // tool must look the number up.
    move->GetLevel2Attributes()->SetFloat64(id, value);
    move->OnAttributesChanged(id);
  }

  ToolMove* move = nullptr;
  Node* cube = nullptr;
  double p = 0.0;
};

TEST_F(ToolMoveTest, ADragOnTheXArrowMovesAlongXInOneUndoStep) {
  const std::int32_t steps = History().GetUndoCount();
  Drag(OnXArrow(), {{4, 3}, {6, -5}});
  // The steps add up to 4 + 6 = 10 pixels along X. Their vertical parts, 3 and -5, are dropped
  // because the arrow allows one axis.
  EXPECT_NEAR(Translation(cube).x, 10 * p, 1e-9);
  EXPECT_NEAR(Translation(cube).y, 0.0, 1e-12);
  EXPECT_NEAR(Translation(cube).z, 0.0, 1e-12);
  DataContainer& values = *move->GetLevel2Attributes();
  EXPECT_NEAR(values.GetFloat64(ToolMove::kOffsetXId), 10 * p, 1e-9);
  EXPECT_EQ(values.GetFloat64(ToolMove::kOffsetYId), 0.0);
  EXPECT_EQ(values.GetFloat64(ToolMove::kOffsetZId), 0.0);
  ASSERT_EQ(History().GetUndoCount(), steps + 1);
  EXPECT_EQ(NewestLabel(), move->GetName());
  History().Undo();
  EXPECT_NEAR(Translation(cube).x, 0.0, 1e-12);
  EXPECT_NEAR(move->GetTotalOffset().x, 0.0, 1e-12);
}

TEST_F(ToolMoveTest, TypedOffsetsMoveByTheDifferenceToTheTotal) {
  Type(ToolMove::kOffsetXId, 5.0);
  EXPECT_NEAR(Translation(cube).x, 5.0, 1e-9);
  // The panel holds a total, not a step: going from 5 to 3 moves the cube by -2. Adding the typed
  // number would put it at 8.
  Type(ToolMove::kOffsetXId, 3.0);
  EXPECT_NEAR(Translation(cube).x, 3.0, 1e-9);
  EXPECT_NEAR(move->GetTotalOffset().x, 3.0, 1e-9);
}

TEST_F(ToolMoveTest, FreeMovesFollowThePointerWithoutAddingToTheTotal) {
  for (bool middle : {false, true}) {
    SCOPED_TRACE(middle ? "middle" : "centre box");
    // The second round starts where the first one ended, so distances are taken from here. Pixel
    // rows count downwards, which makes -4 a move of +4 * p in Y.
    const Vector start = Translation(cube);
    Drag(OnCentre(), {{7, 0}, {0, -4}}, middle);
    EXPECT_NEAR(Translation(cube).x - start.x, 7 * p, 1e-9);
    EXPECT_NEAR(Translation(cube).y - start.y, 4 * p, 1e-9);
    EXPECT_EQ(move->GetTotalOffset().x, 0.0);
    EXPECT_EQ(move->GetTotalOffset().y, 0.0);
  }
}

TEST_F(ToolMoveTest, MovesWhileCtrlIsHeldChangeAndRecordNothing) {
  const PointInt at = OnXArrow();
  const std::int32_t steps = History().GetUndoCount();
  // The first flag of Hold is Ctrl, the second Shift. Ctrl stays down through the whole drag, so
  // neither of the two moves may take effect or open an undo step.
  Hold(true, false);
  view.OnMouseMove(0, at);
  view.OnMouseLButtonDown(0, at);
  view.OnMouseMove(0, PointInt{at.x + 10, at.y});
  view.OnMouseMove(0, PointInt{at.x + 20, at.y});
  view.OnMouseLButtonUp(0, PointInt{at.x + 20, at.y});
  EXPECT_EQ(Translation(cube).x, 0.0);
  EXPECT_EQ(History().GetUndoCount(), steps);
}

TEST_F(ToolMoveTest, ShiftAtTheStartLeavesACopyFirst) {
  const PointInt at = OnXArrow();
  const std::int32_t steps = History().GetUndoCount();
  Hold(false, true);
  view.OnMouseMove(0, at);
  view.OnMouseLButtonDown(0, at);
  // Shift is released before the first move, so the copy must be decided at the button press. It
  // gets an undo step of its own beneath the move, which is why the count grows by 2.
  Hold(false, false);
  view.OnMouseMove(0, PointInt{at.x + 10, at.y});
  view.OnMouseLButtonUp(0, PointInt{at.x + 10, at.y});
  EXPECT_EQ(document.copies, 1);
  ASSERT_EQ(History().GetUndoCount(), steps + 2);
  EXPECT_EQ(History().GetUndo(1)->GetLabel(), String(u"Object Copy"));
  EXPECT_EQ(NewestLabel(), move->GetName());
}

TEST_F(ToolMoveTest, ASelectedChildMovesOnceWithItsParentAndTheRootNever) {
  Node* parent = AddGroup(Vector{3, 0, 0, 1});
  Node* child = AddCube(Vector{0, 2, 0, 1}, parent);
  Select({cube, parent, child, root});
  Type(ToolMove::kOffsetXId, 1.0);
  EXPECT_NEAR(Translation(cube).x, 1.0, 1e-9);
  EXPECT_NEAR(Translation(parent).x, 4.0, 1e-9);
  // The child keeps its local place and arrives at x = 4 through its parent. Moving it as well
  // would count the step twice and end at 5.
  EXPECT_NEAR(Translation(child).x, 0.0, 1e-12);
  EXPECT_NEAR(child->GetWorldPosition().x, 4.0, 1e-9);
  EXPECT_EQ(Translation(root).x, 0.0);

  Select({cube, parent, child});
  Drag(OnXArrow(), {{5, 0}, {5, 0}});
  EXPECT_NEAR(Translation(parent).x, 4.0 + 10 * p, 1e-9);
  History().Undo();
  EXPECT_NEAR(Translation(cube).x, 1.0, 1e-9);
  EXPECT_NEAR(Translation(parent).x, 4.0, 1e-9);
  EXPECT_NEAR(Translation(child).x, 0.0, 1e-12);
}

TEST_F(ToolMoveTest, OneUpdateAfterTheStepEndsWhereAnUpdatePerNodeEnds) {
  Node* others[2] = {AddCube(Vector{3, 0, 0, 1}), AddCube(Vector{-3, 1, 0, 1})};
  Select({cube, others[0], others[1]});
  Type(ToolMove::kOffsetXId, 1.5);
  std::vector<Matrix> moved;
  for (Node* node : {cube, others[0], others[1]}) {
    moved.push_back(node->GetWorldMatrix());
    // Takes the step back by hand so the same move can be repeated with an update after each node.
    // The offset 1.5 and the positions are exact in binary, so nothing is lost on the way back and
    // the matrices can be compared without a tolerance.
    node->Translate(Vector{-1.5, 0, 0, 0});
    node->SetChangeFlags(Node::kChangeTransform);
  }
  Update();
  for (Node* node : {cube, others[0], others[1]}) {
    node->Translate(Vector{1.5, 0, 0, 0});
    node->SetChangeFlags(Node::kChangeTransform);
    document.GetClassLibrary()->Update();
  }
  int i = 0;
  for (Node* node : {cube, others[0], others[1]}) {
    const Matrix m = node->GetWorldMatrix();
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(m.m[r][k], moved[i].m[r][k]) << i;
    }
    ++i;
  }
}

TEST_F(ToolMoveTest, AChildOfAScaledParentFollowsThePointer) {
  Node* parent = AddGroup(Vector{0, 0, 0, 1});
  parent->GetXFormAttributes()->SetVector(Node::kScaleId, Vector{2, 2, 2, 0});
  parent->SetChangeFlags(0xFFFF);
  Node* child = AddCube(Vector{1, 1, 0, 1}, parent);
  Update();
  Select({child});
  const double before = child->GetWorldPosition().x;
  ASSERT_NEAR(before, 2.0, 1e-9);
  Drag(OnXArrow(), {{4, 0}, {6, 0}});
  // The parent's scale of 2 means the child's own translation may grow by only 5 * p to give 10 *
  // p in the world.
  EXPECT_NEAR(child->GetWorldPosition().x - before, 10 * p, 1e-9);
}

TEST_F(ToolMoveTest, NodesUnderParentsOfDifferentScalesTakeTheSameWorldStep) {
  // Selection order alternates between the parents, and a grandchild of a selected node
  // moves only with it, however deep the selected ancestor sits.
  Node* halves = AddGroup(Vector{0, 0, 0, 1});
  halves->GetXFormAttributes()->SetVector(Node::kScaleId, Vector{0.5, 0.5, 0.5, 0});
  halves->SetChangeFlags(0xFFFF);
  Node* doubles = AddGroup(Vector{0, 3, 0, 1});
  doubles->GetXFormAttributes()->SetVector(Node::kScaleId, Vector{2, 2, 2, 0});
  doubles->SetChangeFlags(0xFFFF);
  Update();
  Node* a = AddCube(Vector{1, 0, 0, 1}, halves);
  Node* b = AddCube(Vector{1, 0, 0, 1}, doubles);
  Node* c = AddCube(Vector{-1, 0, 0, 1}, halves);
  Node* outer = AddGroup(Vector{0, -3, 0, 1});
  Node* middle = document.Add(ClassId::NodeGroup);
  Node::AddChild(outer, middle, nullptr);
  middle->SetChangeFlags(0xFFFF);
  Node* grandchild = AddCube(Vector{0, 1, 0, 1}, middle);
  Update();
  Select({a, b, grandchild, c, outer});
  const Node* nodes[] = {a, b, c, outer, grandchild};
  Vector before[5];
  for (int i = 0; i < 5; ++i) before[i] = nodes[i]->GetWorldPosition();
  Drag(OnCentre(), {{6, 0}, {0, -2}});
  for (int i = 0; i < 5; ++i) {
    const Vector after = nodes[i]->GetWorldPosition();
    EXPECT_NEAR(after.x - before[i].x, 6 * p, 1e-9) << i;
    EXPECT_NEAR(after.y - before[i].y, 2 * p, 1e-9) << i;
  }
  // The world step of 6 * p is divided by each parent's scale: 6 / 0.5 = 12 and 6 / 2 = 3.
  EXPECT_NEAR(Translation(a).x - 1.0, 12 * p, 1e-9);
  EXPECT_NEAR(Translation(b).x - 1.0, 3 * p, 1e-9);
  EXPECT_EQ(Translation(grandchild).x, 0.0) << "it moves with the node selected above it";
}

TEST_F(ToolMoveTest, GridSnappingOfOneObjectLeavesTheAxisTowardsTheViewer) {
  TestView::Program().grid.spacing = 1.0;
  DocumentValues().SetInt32(Tool::kMoveSnapId, 1);
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0.1, 0.1, 0.3, 0});
  cube->SetChangeFlags(0xFFFF);
  Update();
  const std::int32_t pixels = static_cast<std::int32_t>(std::lround(0.8 / p));
  // About 0.8 from 0.1 lands near 0.9, which snaps to 1; the rounding to whole pixels disappears
  // in the snap. Z has no pointer movement in this view and must keep 0.3, although the nearest
  // grid line is at 0.
  Drag(OnCentre(), {{pixels, -pixels}});
  EXPECT_NEAR(Translation(cube).x, 1.0, 1e-9);
  EXPECT_NEAR(Translation(cube).y, 1.0, 1e-9);
  EXPECT_NEAR(Translation(cube).z, 0.3, 1e-12);
}

TEST_F(ToolMoveTest, AutoKeyAddsAKeyPerStep) {
  document.autoKey = true;
  Drag(OnXArrow(), {{5, 0}});
  EXPECT_TRUE(cube->GetXFormAttributes()->HasKeyAt(document.GetCurrentFrame()));
}

class ToolMoveMeshTest : public EditedMeshTest {
 protected:
  void SetUp() override {
    EditedMeshTest::SetUp();
    move = Use<ToolMove>(0x4120);
  }
  ToolMove* move = nullptr;
};

TEST_F(ToolMoveMeshTest, VerticesMoveByTheirWeight) {
  ASSERT_NE(mesh, nullptr);
  // The weight scales the offset: 2 * 1 = 2 and 2 * 0.25 = 0.5. Vertex 0 has no weight and must
  // not change at all.
  Weigh({{4, 1.0f}, {1, 0.25f}});
  const Vector before[3] = {Position(4), Position(1), Position(0)};
  move->GetLevel2Attributes()->SetFloat64(ToolMove::kOffsetXId, 2.0);
  move->OnAttributesChanged(ToolMove::kOffsetXId);
  EXPECT_NEAR(Position(4).x - before[0].x, 2.0, 1e-9);
  EXPECT_NEAR(Position(1).x - before[1].x, 0.5, 1e-9);
  EXPECT_EQ(Position(0).x, before[2].x);
}

TEST_F(ToolMoveMeshTest, AScaledEditableNodesVertexFollowsThePointer) {
  ASSERT_NE(mesh, nullptr);
  node->GetXFormAttributes()->SetVector(Node::kScaleId, Vector{2, 2, 2, 0});
  node->SetChangeFlags(0xFFFF);
  Update();
  Weigh({{4, 1.0f}});
  const double before = Position(4).x;
  const double p = std::fabs(view.PixelDeltaToWorld(Vector{0, 0, 0, 1}, 1, 0).x);
  Paint();
  Vector c;
  move->GetGizmoCenter(c, &view);
  const PointInt at = PixelOf(Vector{c.x + 0.85 * view.GetGizmoSizeAt(c), c.y, c.z, 1});
  Drag(at, {{5, 0}, {5, 0}});
  // Vertex positions are in the node's frame, so the difference is multiplied by the scale of 2 to
  // compare it with the pointer.
  EXPECT_NEAR((Position(4).x - before) * 2.0, 10 * p, 1e-9);
}

TEST_F(ToolMoveMeshTest, TypingAlongTheNormalMovesAlongTheSelectionNormal) {
  ASSERT_NE(mesh, nullptr);
  Weigh({{4, 1.0f}});
  // Refreshes the normal for the new weights before it is read below.
  node->UpdateSelectionNormal();
  move->GetAttributes()->SetInt32(Tool::kCoordinateSystemId, Tool::kNormal);
  Vector normal;
  move->GetMeshSelectionNormal(normal);
  const Vector before = Position(4);
  move->GetLevel2Attributes()->SetFloat64(ToolMove::kOffsetNormalId, 2.0);
  move->OnAttributesChanged(ToolMove::kOffsetNormalId);
  EXPECT_NEAR(Position(4).x - before.x, 2.0 * normal.x, 1e-9);
  EXPECT_NEAR(Position(4).y - before.y, 2.0 * normal.y, 1e-9);
  EXPECT_NEAR(Position(4).z - before.z, 2.0 * normal.z, 1e-9);
  EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-9) << "the grid lies in z = 0";
}

}  // namespace
}  // namespace QEL::test
