/*
 * Checks the commands that reset or bake a node's transform, those that move its pivot, and the
 * walk that draws and picks a subtree. The fixture puts one ShapedNode into the document; tests
 * write its channels straight into the container, refresh the matrices, run a command and compare
 * values or matrices. ShapedNode stands in for real geometry by storing each baked matrix and
 * counting its draws and picks. Undo is tested by pushing a command first and passing it to the
 * operation, while a null command is used where history does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NodeTestFixture.h"
#include "support/TestView.h"
#include "library/view/ControlView3D.h"

namespace QEL::test {
namespace {

// A node whose shape is what the transform commands bake into it, and which counts how
// often it is drawn and picked.
class ShapedNode : public Node {
 public:
  // Has to differ from the other registered ids, TestEditable's 0x15F0 among them, since the class
  // table is shared by the whole test program.
  static constexpr std::int32_t kClassId = 0x15F1;
  static BaseClass* Make() { return new ShapedNode; }
  String GetClassName() const override { return u"ShapedNode"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  // Each call adds an entry, so the size of the list tells how many bakes took place and an empty
  // list that none did.
  void TransformGeometry(const Matrix& matrix) override { baked.push_back(matrix); }
  // Counts on entry and then lets the base class go on to the children, so a node counts as drawn
  // as soon as its parent calls it.
  bool Draw(ControlView3D* view) override {
    ++draws;
    return Node::Draw(view);
  }
  // The base class's answer is dropped and true returned; the tests look at the count, not at the
  // result.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override {
    ++picks;
    Node::Pick(view, result, request);
    return true;
  }
  std::vector<Matrix> baked;
  std::int32_t draws = 0;
  std::int32_t picks = 0;
};

class NodeTransformCommandsTest : public SceneTest {
 protected:
  void SetUp() override {
    // Must come first: it registers the basic classes and makes this document the current one
    // before a node is created.
    SceneTest::SetUp();
    // Registered once per program, as the table outlives each fixture. Without the registration
    // the factory could not make the node that the static_cast below relies on.
    static const bool registered =
        RegisterClass(u"ShapedNode", u"Shaped", ShapedNode::kClassId, -1, ShapedNode::Make, nullptr);
    ASSERT_TRUE(registered);
    node = static_cast<ShapedNode*>(document.Add(ShapedNode::kClassId));
  }

  Vector Get(std::int32_t id) const { return node->GetXFormAttributes()->GetVector(id); }
  // Recomputes before reading, because SetVector changes the channels and leaves the stored local
  // matrix as it was.
  Matrix Local() {
    node->UpdateLocalMatrices();
    return node->GetXFormAttributes()->GetMatrix(Node::kLocalMatrixId);
  }

  // A transform with every channel and a pivot in use.
  void Transform() {
    SetVector(node, Node::kTranslationId, 1, 2, 3);
    SetVector(node, Node::kRotationId, 10, 20, 30, 0);
    // A non-zero order, so that a reset to 0 and its undo can be seen.
    node->GetXFormAttributes()->SetInt32(Node::kRotationOrderId, 3);
    SetVector(node, Node::kScaleId, 2, 3, 4);
    SetVector(node, Node::kShearId, 0.1, 0.2, 0.3, 0);
    SetVector(node, Node::kLocalPivotId, 0.5, -1, 2);
    // Comes last because the pivot offset depends on the other channels: computed earlier, it
    // would belong to an older rotation, scale or shear.
    node->UpdatePivotFromLocal();
  }

  static void ExpectMatrixNear(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-9) << r << "," << c;
  }

  ShapedNode* node = nullptr;
};

TEST_F(NodeTransformCommandsTest, ResetXFormResetsOnlyTheChosenChannels) {
  Transform();
  // Kept for comparison: resetting one channel must leave the pivot and its offset as they were,
  // even though the offset was worked out with the old rotation.
  const Vector pivot = Get(Node::kLocalPivotId);
  const Vector offset = Get(Node::kPivotOffsetId);
  HistoryCommand* command = Push(u"Reset XForm");
  // The first flag asks for baking and the third picks the rotation, which takes the rotation
  // order with it.
  Node::ResetXForm(node, false, false, true, false, false, command);
  EXPECT_VECTOR_NEAR(Get(Node::kRotationId), 0, 0, 0);
  EXPECT_EQ(node->GetXFormAttributes()->GetInt32(Node::kRotationOrderId), 0);
  EXPECT_VECTOR_NEAR(Get(Node::kTranslationId), 1, 2, 3);
  EXPECT_VECTOR_NEAR(Get(Node::kScaleId), 2, 3, 4);
  EXPECT_VECTOR_NEAR(Get(Node::kShearId), 0.1, 0.2, 0.3);
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), pivot.x, pivot.y, pivot.z);
  EXPECT_VECTOR_NEAR(Get(Node::kPivotOffsetId), offset.x, offset.y, offset.z);
  EXPECT_TRUE(node->baked.empty()) << "without bake the geometry is left alone";
  // Two attributes changed but one record covers both, so the single Undo below brings back the
  // angles and the order together.
  ASSERT_EQ(command->GetDataCount(), 1);
  EXPECT_EQ(command->GetData(0)->label, String(u"Reset XForm"));
  History().Undo();
  EXPECT_VECTOR_NEAR(Get(Node::kRotationId), 10, 20, 30);
  EXPECT_EQ(node->GetXFormAttributes()->GetInt32(Node::kRotationOrderId), 3);
}

TEST_F(NodeTransformCommandsTest, ApplyAndResetBakesTheLocalMatrixAndClearsEveryPivot) {
  Transform();
  // Taken before the reset, which clears the channels it is computed from.
  const Matrix before = Local();
  Node::ResetXForm(node, true, true, true, true, true, nullptr);
  ASSERT_EQ(node->baked.size(), 1u);
  // The geometry receives the whole former local matrix and the node is left with identity, so the
  // two together put the shape where it was.
  ExpectMatrixNear(node->baked[0], before);
  ExpectMatrixNear(Local(), Matrix::Identity());
  // A full bake clears the five pivot vectors to the point (0, 0, 0, 1). The comparison is exact,
  // since these values are set and not computed.
  for (std::int32_t id : {Node::kLocalPivotId, Node::kPreviousLocalPivotId, Node::kWorldPivotId,
                          Node::kPreviousWorldPivotId, Node::kPivotOffsetId}) {
    const Vector v = Get(id);
    EXPECT_EQ(v.x, 0.0) << std::hex << id;
    EXPECT_EQ(v.y, 0.0) << std::hex << id;
    EXPECT_EQ(v.z, 0.0) << std::hex << id;
    EXPECT_EQ(v.w, 1.0) << std::hex << id;
  }
}

TEST_F(NodeTransformCommandsTest, BakingSomeChannelsKeepsThePivotsAndAZeroScaleStaysFinite) {
  SetVector(node, Node::kTranslationId, 4, 0, 0);
  // A zero scale has no inverse, so any division by it on the way to the baked matrix would show
  // up as infinity or NaN.
  SetVector(node, Node::kScaleId, 0, 0, 0);
  SetVector(node, Node::kLocalPivotId, 1, 1, 1);
  Node::ResetXForm(node, true, false, false, true, false, nullptr);
  ASSERT_EQ(node->baked.size(), 1u);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(node->baked[0].m[r][c])) << r << "," << c;
  // Scaling about the pivot maps a point x to p + s(x - p), which is p itself for x = p. Had the
  // unchosen translation been baked too, x would come out as 5 instead of 1.
  EXPECT_VECTOR_NEAR(Transformed(node->baked[0], 1, 1, 1), 1, 1, 1);  // the pivot point stays
  EXPECT_VECTOR_NEAR(Get(Node::kTranslationId), 4, 0, 0);
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), 1, 1, 1);
}

TEST_F(NodeTransformCommandsTest, CenterPivotMovesThePivotToTheBoundsAndUndoRestoresIt) {
  Node* root = document.MakeRoot();
  Node::AddChild(root, node, nullptr);
  SetVector(node, Node::kTranslationId, 10, 0, 0);
  // Local matrices go first, as the world matrices are built from them.
  node->UpdateLocalMatrices();
  node->UpdateWorldMatrices();
  const Matrix before = Local();
  DataContainer* group = node->GetNodeGroup();
  // The node has no real geometry, so its bounds are written by hand. Their centre is (2, 3, 4),
  // and the translation of 10 along x makes that (12, 3, 4) in world space.
  group->SetVector(Node::kBoundsMinimumId, Vector{1, 1, 1, 1});
  group->SetVector(Node::kBoundsMaximumId, Vector{3, 5, 7, 1});
  group->SetBool(Node::kBoundsValidId, true);
  const Vector pivotBefore = Get(Node::kLocalPivotId);

  HistoryCommand* command = Push(u"Center Pivot");
  node->CenterPivot(command);
  EXPECT_VECTOR_NEAR(Get(Node::kWorldPivotId), 12, 3, 4);
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), 2, 3, 4);
  // The pivot moves but the node does not: the local matrix must come out the same.
  ExpectMatrixNear(Local(), before);
  ASSERT_EQ(command->GetDataCount(), 1);
  EXPECT_EQ(command->GetData(0)->label, String(u"Center Pivot"));
  History().Undo();
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), pivotBefore.x, pivotBefore.y, pivotBefore.z);

  // The group is fetched again, so the test does not rely on the pointer taken before the undo.
  node->GetNodeGroup()->SetBool(Node::kBoundsValidId, false);
  // Moves the pivot off the origin first, so that the return to (0, 0, 0) is a real change.
  SetVector(node, Node::kLocalPivotId, 1, 1, 1);
  node->UpdatePivotFromLocal();
  node->CenterPivot(nullptr);
  EXPECT_VECTOR_NEAR(Get(Node::kWorldPivotId), 10, 0, 0);  // invalid bounds: the origin
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), 0, 0, 0);
}

TEST_F(NodeTransformCommandsTest, CenterPivotOfAFlattenedNodeStaysFinite) {
  // Scale is zero along x and z, so the node's matrix cannot be inverted to bring a world point
  // back to local space. The bounds below centre on (1, 0, 0), which lies on a flattened axis.
  SetVector(node, Node::kScaleId, 0, 1, 0);
  SetVector(node, Node::kRotationId, 0, 45, 0, 0);
  node->UpdateLocalMatrices();
  node->UpdateWorldMatrices();
  DataContainer* group = node->GetNodeGroup();
  group->SetVector(Node::kBoundsMinimumId, Vector{-1, -1, -1, 1});
  group->SetVector(Node::kBoundsMaximumId, Vector{3, 1, 1, 1});
  group->SetBool(Node::kBoundsValidId, true);
  node->CenterPivot(nullptr);
  for (std::int32_t id : {Node::kLocalPivotId, Node::kWorldPivotId, Node::kPivotOffsetId, Node::kTranslationId}) {
    const Vector v = Get(id);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << std::hex << id;
  }
}

TEST_F(NodeTransformCommandsTest, ResetPivotFoldsThePivotIntoTheTranslation) {
  SetVector(node, Node::kRotationId, 0, 0, 90, 0);
  SetVector(node, Node::kLocalPivotId, 1, 0, 0);
  node->UpdateLocalMatrices();
  const Matrix before = Local();
  HistoryCommand* command = Push(u"Reset Pivot");
  node->ResetPivot(command);
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), 0, 0, 0);
  // With the pivot at zero, the fourth column of the local matrix is the translation alone, so the
  // pivot's share has to move into it for the matrix to stay equal.
  EXPECT_VECTOR_NEAR(Get(Node::kTranslationId), before.m[0][3], before.m[1][3], before.m[2][3]);
  ExpectMatrixNear(Local(), before);
  ASSERT_EQ(command->GetDataCount(), 1);
  EXPECT_EQ(command->GetData(0)->label, String(u"Reset Pivot"));
}

TEST_F(NodeTransformCommandsTest, HiddenChildrenAreNeitherDrawnNorPickedWithTheirSubtrees) {
  auto* hidden = static_cast<ShapedNode*>(document.Add(ShapedNode::kClassId));
  auto* below = static_cast<ShapedNode*>(document.Add(ShapedNode::kClassId));
  auto* shown = static_cast<ShapedNode*>(document.Add(ShapedNode::kClassId));
  Node::AddChild(node, hidden, nullptr);
  Node::AddChild(hidden, below, nullptr);
  Node::AddChild(node, shown, nullptr);
  // The flag is set on this node alone; below stays visible itself and is skipped because its
  // parent is.
  hidden->GetNodeGroup()->SetBool(Node::kVisibleEditorId, false);
  TestView view;
  node->Draw(&view);
  node->Pick(&view, nullptr, nullptr);
  for (const ShapedNode* n : {hidden, below}) {
    // ShapedNode counts on entry, so zero draws for the hidden node means its parent checked the
    // flag before calling it.
    EXPECT_EQ(n->draws, 0);
    EXPECT_EQ(n->picks, 0);
  }
  EXPECT_EQ(shown->draws, 1);
  EXPECT_EQ(shown->picks, 1);
}

TEST_F(NodeTransformCommandsTest, ThePivotCrossFollowsTheSelectionBelowTheNode) {
  Node* child = document.Add(ClassId::Node);
  Node::AddChild(node, child, nullptr);
  // Set by hand, so that the place of the node's cross is known for the midpoint checks at the
  // end.
  node->GetNodeGroup()->SetVector(Node::kWorldPivotPositionId, Vector{1, 2, 3, 1});
  struct Case {
    const char* what;
    bool axes;
    Node* selected;
    std::int32_t crosses;
  };
  // A node shows its cross when it or something below it is selected. Selecting the child
  // therefore gives two crosses, selecting the node just one.
  const Case cases[] = {
      {"nothing selected", true, nullptr, 0},
      {"the child selected: the node and the child", true, child, 2},
      {"the node selected: only the node", true, node, 1},
      {"node axes hidden", false, child, 0},
  };
  for (const Case& c : cases) {
    // The selection outlives each row; without this the child would still be selected in the third
    // row and add a second cross. The view is new in each row for the same reason, as it collects
    // the batches.
    Library().DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
    if (c.selected) Library().AddToSelection(ClassLibrary::kSelectionNodes, c.selected, nullptr);
    TestView view;
    view.SetShowNodeAxes(c.axes);
    node->Draw(&view);
    EXPECT_EQ(view.GetLineBatches().GetCount(), c.crosses) << c.what;
  }
  TestView view;
  view.SetShowNodeAxes(true);
  Library().AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  node->Draw(&view);
  // At least one and not exactly one, because the child may still be selected from the last row.
  // The node draws its own cross first, so batch 0 belongs to it.
  ASSERT_GE(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& cross = *view.GetLineBatches()[0];
  ASSERT_EQ(cross.segments.GetCount(), 3);
  const VectorPair& x = cross.segments[0];
  // The middle of a segment is the centre of the cross whatever the length of its arms, so the
  // check holds at any drawing scale.
  EXPECT_NEAR((x.first.x + x.second.x) / 2, 1.0, 1e-12);
  EXPECT_NEAR((x.first.y + x.second.y) / 2, 2.0, 1e-12);
  EXPECT_NEAR((x.first.z + x.second.z) / 2, 3.0, 1e-12);
}

}  // namespace
}  // namespace QEL::test
