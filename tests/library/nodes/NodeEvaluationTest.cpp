/*
 * Checks how scene nodes are brought up to date: change flags, evaluation order, world matrices,
 * tags, undo and bounds. A test typically builds a small tree in the fixture's document, sets
 * attributes, triggers an update and then reads world values and flags. Setting a vector is
 * followed by InvalidateAttribute, FinishSceneEdit or an explicit Update before results are read.
 * Tests that need to see raw flags keep their node outside the store, where no update clears them.
 */
#include <gtest/gtest.h>

#include "NodeTestFixture.h"

namespace QEL::test {
namespace {

using NodeEvaluationTest = SceneTest;

TEST_F(NodeEvaluationTest, MovingAGroupMovesBothChildrenInOneUpdate) {
  Node* root = document.MakeRoot();
  Node* group = document.Add(ClassId::NodeGroup);
  Node* a = document.Add(ClassId::Node);
  Node* b = document.Add(ClassId::Node);
  Node::AddChild(root, group, nullptr);
  Node::AddChild(group, a, nullptr);
  Node::AddChild(group, b, nullptr);
  SetVector(b, Node::kTranslationId, 0, 1, 0);
  document.FinishSceneEdit();
  EXPECT_VECTOR_NEAR(b->GetWorldPosition(), 0, 1, 0);

  SetVector(group, Node::kTranslationId, 5, 0, 0);
  // No explicit update follows: this call alone must bring both children to their new places.
  group->InvalidateAttribute(Node::kTranslationId);
  EXPECT_VECTOR_NEAR(a->GetWorldPosition(), 5, 0, 0);
  // The child keeps its own offset: the group's (5, 0, 0) plus the local (0, 1, 0).
  EXPECT_VECTOR_NEAR(b->GetWorldPosition(), 5, 1, 0);
  EXPECT_VECTOR_NEAR(Transformed(b->GetWorldMatrixInverse(), 5, 1, 0), 0, 0, 0);
  // Cleared flags show that the update has dealt with the child and the group, with nothing left
  // for a later one.
  EXPECT_EQ(a->GetChangeFlags(), 0);
  EXPECT_EQ(group->GetChangeFlags(), 0);
}

// A parent flattened to a plane: the child's inverse undoes what is left of its world
// matrix and sends the flattened axis to zero.
TEST_F(NodeEvaluationTest, UnderAZeroScaleTheWorldInverseStillMapsIntoTheNode) {
  Node* root = document.MakeRoot();
  Node* group = document.Add(ClassId::NodeGroup);
  Node* child = document.Add(ClassId::Node);
  Node::AddChild(root, group, nullptr);
  Node::AddChild(group, child, nullptr);
  SetVector(group, Node::kScaleId, 2, 0, 2);
  SetVector(child, Node::kTranslationId, 1, 5, 3);
  document.FinishSceneEdit();
  // The group's scale applies to the child's offset: (1 * 2, 5 * 0, 3 * 2).
  EXPECT_VECTOR_NEAR(child->GetWorldPosition(), 2, 0, 6);
  const Matrix inverse = child->GetWorldMatrixInverse();
  EXPECT_VECTOR_NEAR(Transformed(inverse, 2, 0, 6), 0, 0, 0);
  // Relative to the child this point is (2, 9, 0). Undoing the scale of 2 gives x = 1, and the 9
  // along the flattened axis becomes 0 instead of dividing by zero.
  EXPECT_VECTOR_NEAR(Transformed(inverse, 4, 9, 6), 1, 0, 0);
}

TEST_F(NodeEvaluationTest, GroupsComeBeforeTheirChildrenOtherNodesAfter) {
  Node* group = document.Add(ClassId::NodeGroup);
  Node* inGroup = document.Add(ClassId::Node);
  Node* sweep = document.Add(ClassId::Node);
  Node* input = document.Add(ClassId::Node);
  Node* tag = document.Add(TestTag::kClassId);
  Node::AddChild(group, inGroup, nullptr);
  Node::AddChild(sweep, input, nullptr);
  Node::AddTag(inGroup, tag, nullptr);
  Library().SetOrderDirty();
  Library().SortByDependencies();
  // Each relation is tested in both directions, since a pair that depended on each other could not
  // be ordered.
  EXPECT_TRUE(inGroup->DependsOn(group));
  EXPECT_FALSE(group->DependsOn(inGroup));
  // Outside a group the direction turns round: the parent waits for its input child.
  EXPECT_TRUE(sweep->DependsOn(input));
  EXPECT_FALSE(input->DependsOn(sweep));
  EXPECT_TRUE(inGroup->DependsOn(tag));
  // A tag does not follow its owner's parent.
  EXPECT_FALSE(tag->DependsOn(inGroup));
}

TEST_F(NodeEvaluationTest, AttributeKindsRaiseTheirFlags) {
  struct Case {
    std::int32_t id;
    std::int32_t flags;
  };
  // Colour raises 1 and transform values raise 4. The ids 0x2FFF and 0x3000 sit on either side of
  // a boundary: below it the flags are 1, from it on 3. An id of -1 raises every flag in the low
  // 16 bits.
  const Case cases[] = {
      {Node::kColorId, 1},        {Node::kTranslationId, 4}, {Node::kPivotOffsetId, 4}, {0x3000, 3},
      {Node::kSourceLinkId, 3},   {-1, 0xFFFF},              {0x2FFF, 1},
  };
  for (const Case& c : cases) {
    // Outside the store: the update leaves the flags for us to read.
    Node* node = Node::FromObject(CreateObjectOfClass(&document, nullptr, ClassId::Node));
    ASSERT_NE(node, nullptr);
    // Starts from zero, so the flags read below come from this one call.
    node->ClearChangeFlags();
    node->InvalidateAttribute(c.id);
    EXPECT_EQ(node->GetChangeFlags(), c.flags) << std::hex << c.id;
    // The node was not added to the document, so the test has to destroy it itself.
    node->Destroy(nullptr);
  }
}

TEST_F(NodeEvaluationTest, EvaluationRunsOnlyInTheSecondPass) {
  auto* node = static_cast<TestEditable*>(document.Add(TestEditable::kClassId));
  auto* tag = static_cast<TestTag*>(document.Add(TestTag::kClassId));
  tag->step = 5.0;
  Node::AddTag(node, tag, nullptr);
  node->SetChangeFlags(BaseClass::kAllChanged);
  // The first pass must change nothing: the flags stay up for the second, and no geometry is
  // built.
  node->Evaluate(1);
  EXPECT_EQ(node->GetChangeFlags(), BaseClass::kAllChanged);
  EXPECT_EQ(node->builds, 0);

  node->Evaluate(2);
  EXPECT_EQ(node->GetChangeFlags(), 0);
  EXPECT_EQ(node->builds, 1);
  EXPECT_DOUBLE_EQ(node->Base(), 10.0);
  // The tag adds its step of 5 to the base of 10, and the base itself stays at 10, as checked
  // above.
  EXPECT_DOUBLE_EQ(node->Evaluated(), 15.0);
  EXPECT_EQ(tag->stages, (std::vector<std::int32_t>{0, 1, 2}));

  // Geometry without rebuild: the tags work on a fresh copy of the unchanged base.
  node->SetChangeFlags(Node::kChangeGeometry);
  node->Evaluate(2);
  EXPECT_EQ(node->builds, 1);
  // Still 15: had the tag worked on the previous result instead of the base, this would be 20.
  EXPECT_DOUBLE_EQ(node->Evaluated(), 15.0);
  EXPECT_EQ(tag->stages.size(), 3u);
}

TEST_F(NodeEvaluationTest, WorldValuesFollowTheParentAndThePivot) {
  Node* parent = document.Add(ClassId::NodeGroup);
  Node* child = document.Add(ClassId::Node);
  Node::AddChild(parent, child, nullptr);
  SetVector(parent, Node::kTranslationId, 1, 0, 0);
  SetVector(parent, Node::kRotationId, 0, 0, 90);
  SetVector(child, Node::kTranslationId, 0, 2, 0);
  SetVector(child, Node::kLocalPivotId, 0, 0, 3);
  Library().Update();

  Matrix expected;
  // The parent's world matrix is the left operand and the child's local matrix the right; swapping
  // them would give another result here because the parent is both rotated and moved.
  MultiplyMatrix(expected, parent->GetWorldMatrix(), child->GetLocalMatrix());
  const Matrix world = child->GetWorldMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(world.m[r][c], expected.m[r][c], 1e-12);
  // Rotation (0,0,90) turns +Y to +X: the child sits at (1,0,0) + (2,0,0).
  EXPECT_VECTOR_NEAR(child->GetWorldPosition(), 3, 0, 0);
  // The pivot lies 3 along Z, the axis of the parent's rotation, so it is added to the world
  // position unchanged. The next line reads the same pivot from the node's other attribute set.
  EXPECT_VECTOR_NEAR(child->GetNodeGroup()->GetVector(Node::kWorldPivotPositionId), 3, 0, 3);
  EXPECT_VECTOR_NEAR(child->GetXFormAttributes()->GetVector(Node::kWorldPivotId), 3, 0, 3);
  // Turns a direction without moving it: the parent's offset of (1, 0, 0) must not show up in the
  // result.
  EXPECT_VECTOR_NEAR(Transformed(child->GetWorldRotationMatrix(), 0, 1, 0, 0), 1, 0, 0);
  EXPECT_VECTOR_NEAR(Transformed(child->GetParentWorldMatrixInverse(), 1, 0, 0), 0, 0, 0);
}

TEST_F(NodeEvaluationTest, UndoSetsAllFlagsAndReevaluates) {
  Node* node = document.Add(ClassId::Node);
  Library().Update();
  // Recorded before the value changes, so that the history holds the old translation.
  node->RecordAttributesChange(Node::kTranslationId, u"Move");
  SetVector(node, Node::kTranslationId, 4, 0, 0);
  node->InvalidateAttribute(Node::kTranslationId);
  EXPECT_VECTOR_NEAR(node->GetWorldPosition(), 4, 0, 0);
  History().Undo();
  EXPECT_VECTOR_NEAR(node->GetXFormAttributes()->GetVector(Node::kTranslationId), 0, 0, 0);
  // Nothing invalidates the attribute after the undo, so the correct position shows that undoing
  // raises the flags by itself.
  EXPECT_VECTOR_NEAR(node->GetWorldPosition(), 0, 0, 0);
}

TEST_F(NodeEvaluationTest, TimeRaisesFlagsOnlyForAnimatedParts) {
  Node* node = Node::FromObject(CreateObjectOfClass(&document, nullptr, ClassId::Node));
  node->ClearChangeFlags();
  // The node has no animation, so a change of time must leave the cleared flags at 0.
  node->OnTimeChanged();
  EXPECT_EQ(node->GetChangeFlags(), 0);
  EXPECT_FALSE(node->IsTransformAnimated());
  EXPECT_FALSE(node->IsAttributesAnimated());
  EXPECT_FALSE(node->IsGeometryAnimated());
  node->Destroy(nullptr);
}

TEST_F(NodeEvaluationTest, BoundsOfANodeWithoutGeometryStayEmpty) {
  Node* parent = document.Add(ClassId::NodeGroup);
  Node::AddChild(parent, document.Add(ClassId::Node), nullptr);
  // The group has a child, but neither has geometry, so there is nothing to grow the box.
  parent->UpdateBounds(Matrix::Identity());
  const BoundingBox box = parent->GetCachedBounds();
  EXPECT_FALSE(box.valid);
  // An invalid box still has zeros in its maximum, so valid has to be checked before the corners
  // are used.
  EXPECT_VECTOR_NEAR(box.maximum, 0, 0, 0);
}

}  // namespace
}  // namespace QEL::test
