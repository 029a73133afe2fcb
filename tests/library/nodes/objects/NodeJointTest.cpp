/*
 * Checks how joints find their chain root, draw bones and symbols, take inherited settings and
 * answer picks. The fixture's SetUp builds a short chain, and the tests change link mode, shapes
 * or parent on it before calling Draw or Pick. A bone belongs to the lower joint of a pair and
 * runs from its parent to it, so most drawing tests call Draw on the linked joint b. Bone and
 * symbol output is split between the renderer's gizmo and line events and the view's line batches,
 * and the expected counts depend on that split.
 */
#include <gtest/gtest.h>

#include "ObjectsFixture.h"
#include "support/TestView.h"
#include "library/core/PickHitList.h"
#include "library/view/PickRequest.h"

namespace QEL::test {
namespace {

// Link mode is set on b but left at its default on a, which makes a the root of the chain. The
// positions give round numbers: one bone of length 10 along z, starting at the origin.
class NodeJointTest : public ObjectsTest {
 protected:
  // root > group > a (chain root at the origin) > b at (0, 0, 10), linked.
  void SetUp() override {
    // The base fixture has to run first, since the node helpers below work on the scene it
    // prepares.
    ObjectsTest::SetUp();
    group = AddUnder<Node>(nullptr, ClassId::NodeGroup);
    a = AddUnder<NodeJoint>(group, NodeJoint::kClassId);
    b = AddUnder<NodeJoint>(a, NodeJoint::kClassId);
    Own(b)->SetInt32(NodeJoint::kLinkModeId, 1);
    Place(b, Vector{0, 0, 10});
  }

  Node* group = nullptr;
  NodeJoint* a = nullptr;
  NodeJoint* b = nullptr;
};

// The walk goes up from joint to joint while the current one is linked, and ends at the first
// unlinked joint. An unlinked joint is therefore its own root.
TEST_F(NodeJointTest, ChainRootFollowsTheLinks) {
  EXPECT_EQ(a->GetChainRoot(), a);
  EXPECT_EQ(b->GetChainRoot(), a);
  // Mode 2 counts as linked just as mode 1 does. The walk from b now goes past a and arrives at
  // the group, which is not a joint, so there is no root to return.
  Own(a)->SetInt32(NodeJoint::kLinkModeId, 2);
  EXPECT_EQ(b->GetChainRoot(), nullptr) << "a linked joint under a group has no root";
  auto* loose = AddUnder<NodeJoint>(nullptr, NodeJoint::kClassId);
  Own(loose)->SetInt32(NodeJoint::kLinkModeId, 1);
  // The parent id now names a node that is not in the scene, and the lookup has to end with null.
  loose->GetNodeGroup()->SetInt32(Node::kParentId, 987654);
  EXPECT_EQ(loose->GetChainRoot(), nullptr);
  EXPECT_TRUE(b->IsJoint());
  EXPECT_TRUE(b->IsAttributesAnimated());
}

TEST_F(NodeJointTest, UnlinkedJointDrawsAndPicksNothingOfItsOwn) {
  UseDirect3D();
  a->Draw(&view);
  // Only b, drawn as a's child, adds anything.
  const auto gizmos = Events(D3DRenderEvent::KindGizmo);
  // One collection means that a, which is unlinked, added none: the position checked below is b's,
  // not a's at the origin.
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  EXPECT_EQ(renderer.GetCollections()[0]->GetSortKey(), 24);
  EXPECT_VECTOR_NEAR(renderer.GetCollections()[0]->GetPosition(), 0, 0, 10);
  EXPECT_EQ(gizmos.size(), 1u) << "b's bone; its tripod symbol is three draw lists";
  EXPECT_EQ(view.GetLineBatches().GetCount(), 3);
}

// Each row pairs a bone shape with a symbol shape. Bone 2 gives gizmo 6, bone 4 gizmo 7, bone 3 a
// line event and bone 0 nothing. Symbol 4 gives gizmo 1, symbol 3 gizmo 0, symbol 2 three line
// batches and symbol 0 nothing. The list comparison also fixes the order, bone before symbol.
TEST_F(NodeJointTest, Direct3DShapesByBoneAndSymbolSettings) {
  UseDirect3D();
  struct Case {
    std::int32_t bone, symbol;
    std::vector<std::int32_t> gizmos;
    std::int32_t lines;
    std::int32_t drawLists;
  } cases[] = {
      {2, 4, {6, 1}, 0, 0}, {3, 4, {1}, 1, 0}, {4, 3, {7, 0}, 0, 0}, {0, 2, {}, 0, 3}, {2, 0, {6}, 0, 0},
  };
  for (const Case& c : cases) {
    Own(b)->SetInt32(NodeJoint::kBoneShapeId, c.bone);
    Own(b)->SetInt32(NodeJoint::kSymbolShapeId, c.symbol);
    renderer.Clear();
    // A new view per case keeps the batch count to this one Draw; the renderer is reused and
    // therefore cleared.
    TestView own;
    own.SetD3DView(&renderer);
    b->Draw(&own);
    std::vector<std::int32_t> shapes;
    for (const RecordedRenderEvent* event : Events(D3DRenderEvent::KindGizmo)) shapes.push_back(event->shape);
    EXPECT_EQ(shapes, c.gizmos) << c.bone << " " << c.symbol;
    EXPECT_EQ(static_cast<std::int32_t>(Events(D3DRenderEvent::KindLines).size()), c.lines) << c.bone;
    EXPECT_EQ(own.GetLineBatches().GetCount(), c.drawLists) << c.symbol;
  }
}

// The flag needs two things at once: the joint's see-through setting, left at its default here,
// and hidden lines shown in the renderer. Both bone shapes are run because one arrives as a gizmo
// event and the other as a line event.
TEST_F(NodeJointTest, SeeThroughIsKeptOnlyWhileHiddenLinesAreShown) {
  UseDirect3D();
  for (std::int32_t bone : {2, 3}) {
    for (bool hidden : {true, false}) {
      Own(b)->SetInt32(NodeJoint::kBoneShapeId, bone);
      renderer.Clear();
      renderer.SetShowHiddenLines(hidden);
      b->Draw(&view);
      const auto events = Events(bone == 2 ? D3DRenderEvent::KindGizmo : D3DRenderEvent::KindLines);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events[0]->flags[1], hidden) << bone << hidden;
    }
  }
}

TEST_F(NodeJointTest, BoneMatrixScalesTheFrameByTheBoneLength) {
  UseDirect3D();
  // The width is stored explicitly so that the expected cross scale of 0.5 does not rest on the
  // default.
  Own(b)->SetFloat64(NodeJoint::kBoneWidthId, 1.0);
  b->Draw(&view);
  const auto gizmos = Events(D3DRenderEvent::KindGizmo);
  ASSERT_EQ(gizmos.size(), 1u);
  // Under a group the frame is the group's rotation: the identity here.
  EXPECT_NEAR(gizmos[0]->matrix.m[0][0], 0.5, 1e-12);
  EXPECT_NEAR(gizmos[0]->matrix.m[1][1], 0.5, 1e-12);
  // The z column carries the bone's length, the 10 units between a and b, and the position checked
  // next is the parent's, where the bone starts.
  EXPECT_NEAR(gizmos[0]->matrix.m[2][2], 10.0, 1e-12);
  EXPECT_VECTOR_NEAR(gizmos[0]->position, 0, 0, 0);
}

// When the parent joint is linked as well, the bone before this one helps to fix the roll of the
// frame. c sits at (5, 0, 10) in the world, so its bone is at a right angle to b's bone and the
// cross product is well defined.
TEST_F(NodeJointTest, TwoLinkedBonesUseTheTwoBoneFrame) {
  UseDirect3D();
  auto* c = AddUnder<NodeJoint>(b, NodeJoint::kClassId);
  Own(c)->SetInt32(NodeJoint::kLinkModeId, 1);
  Place(c, Vector{5, 0, 0});
  renderer.Clear();
  c->Draw(&view);
  const auto gizmos = Events(D3DRenderEvent::KindGizmo);
  ASSERT_EQ(gizmos.size(), 1u);
  // The columns of the matrix are the scaled axes: m[0][2] is the x part of the z axis and m[1][0]
  // the y part of the x axis.
  const Matrix& m = gizmos[0]->matrix;
  // Z along the bone (+x, length 5); X along bone x previous bone = x cross z = -y.
  EXPECT_NEAR(m.m[0][2], 5.0, 1e-12);
  EXPECT_NEAR(m.m[1][0], -0.25, 1e-12);
  EXPECT_VECTOR_NEAR(gizmos[0]->position, 0, 0, 10);
}

// Shape value 1 means that the setting is taken from the parent. Here a asks for it too, and its
// own parent is a plain group, so the search runs out and built-in values apply.
TEST_F(NodeJointTest, InheritingAllTheWayUpGivesTheDefaultBoneAndNoSymbol) {
  UseDirect3D();
  for (NodeJoint* joint : {a, b}) {
    Own(joint)->SetInt32(NodeJoint::kBoneShapeId, 1);
    Own(joint)->SetInt32(NodeJoint::kSymbolShapeId, 1);
    // False and 5.0 are stored to be ignored. The result must still be see-through with width 1,
    // which proves that inheriting the shape also replaces these two values.
    Own(joint)->SetBool(NodeJoint::kBoneSeeThroughId, false);
    Own(joint)->SetFloat64(NodeJoint::kBoneWidthId, 5.0);
  }
  b->Draw(&view);
  const auto gizmos = Events(D3DRenderEvent::KindGizmo);
  ASSERT_EQ(gizmos.size(), 1u) << "no symbol";
  EXPECT_EQ(gizmos[0]->shape, 6);
  EXPECT_TRUE(gizmos[0]->flags[1]);
  EXPECT_NEAR(gizmos[0]->matrix.m[0][0], 0.5, 1e-12) << "width 1";
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0);

  // A parent of another kind answers from its own group: no bone.
  auto* direct = AddUnder<NodeJoint>(group, NodeJoint::kClassId);
  Own(direct)->SetInt32(NodeJoint::kLinkModeId, 1);
  Own(direct)->SetInt32(NodeJoint::kBoneShapeId, 1);
  Place(direct, Vector{0, 3, 0});
  renderer.Clear();
  direct->Draw(&view);
  EXPECT_TRUE(Events(D3DRenderEvent::KindGizmo).empty());
  EXPECT_EQ(view.GetLineBatches().GetCount(), 3) << "its own tripod symbol";
}

// With the helper argument off, the bone and tripod give way to one plain line from the joint to
// its parent, and it goes to the view even though a Direct3D renderer is attached.
TEST_F(NodeJointTest, WithoutHelpersALinkedJointDrawsOneLineToItsParent) {
  UseDirect3D(false);
  b->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  ASSERT_EQ(view.GetLineBatches()[0]->segments.GetCount(), 1);
  EXPECT_VECTOR_NEAR(view.GetLineBatches()[0]->segments[0].first, 0, 0, 10);
  EXPECT_VECTOR_NEAR(view.GetLineBatches()[0]->segments[0].second, 0, 0, 0);
  EXPECT_TRUE(renderer.GetCollections().GetCount() == 0);
}

TEST_F(NodeJointTest, PickingNeedsTheJointToggleAndAParent) {
  view.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, 20.0, 200, 200);
  PickRequest request;
  // The point is the middle of the bone, 5 units from either joint, so with this small radius a
  // hit can come from the bone segment but not from a joint's symbol.
  request.point = Vector{0, 0, 5, 1};
  request.radius = 0.2;
  {
    PickResult result;
    b->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), 1) << "the bone segment";
  }
  document.GetAttributes()->SetBool(0x1650, false);
  {
    PickResult result;
    b->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), 0);
  }
  // The toggle goes back on first, so the zero below is caused by the missing parent and not by
  // the document setting.
  document.GetAttributes()->SetBool(0x1650, true);
  b->GetNodeGroup()->SetInt32(Node::kParentId, 987654);
  {
    PickResult result;
    b->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), 0) << "a missing parent counts as unlinked";
    b->Draw(&view);
    EXPECT_EQ(view.GetLineBatches().GetCount(), 0);
  }
}

// The bone and symbol rows are switched off separately: inheriting the bone shape leaves the
// symbol size editable until the symbol shape is inherited too. The link mode stays editable in
// both states.
TEST_F(NodeJointTest, InheritedRowsAreDisabled) {
  Own(b)->SetInt32(NodeJoint::kBoneShapeId, 1);
  EXPECT_FALSE(b->IsAttributeEnabled(NodeJoint::kBoneSeeThroughId));
  EXPECT_FALSE(b->IsAttributeEnabled(NodeJoint::kBoneWidthId));
  EXPECT_TRUE(b->IsAttributeEnabled(NodeJoint::kSymbolSizeId));
  Own(b)->SetInt32(NodeJoint::kSymbolShapeId, 1);
  EXPECT_FALSE(b->IsAttributeEnabled(NodeJoint::kSymbolSizeId));
  EXPECT_TRUE(b->IsAttributeEnabled(NodeJoint::kLinkModeId));
}

}  // namespace
}  // namespace QEL::test
