#include <gtest/gtest.h>

#include "NodeTestFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Link.h"

namespace QEL::test {
namespace {

using NodeTest = SceneTest;

bool IsIdentity(const Matrix& m) {
  const Matrix identity = Matrix::Identity();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m.m[r][c] != identity.m[r][c]) return false;
  return true;
}

TEST_F(NodeTest, FreshNodeHasItsGroupsAndDefaults) {
  Node* node = document.Add(ClassId::Node);
  ASSERT_NE(node, nullptr);
  const DataContainer* group = node->GetNodeGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(node->GetParentId(), -1);
  EXPECT_EQ(node->GetParent(), nullptr);
  for (std::int32_t list : {Node::kChildrenId, Node::kGeneratedNodesId, Node::kTagsId, Node::kSourceEntriesId}) {
    ASSERT_NE(group->GetArray(list), nullptr) << list;
    EXPECT_EQ(group->GetArrayCount(list), 0) << list;
  }
  const Color& color = node->GetColor();
  EXPECT_EQ(color.red + color.green + color.blue + color.alpha, 4.0);
  EXPECT_TRUE(node->IsVisibleInEditor());
  EXPECT_TRUE(node->IsVisibleInRenderer());
  EXPECT_TRUE(node->IsExpanded());
  EXPECT_FALSE(node->IsGenerated());
  for (std::int32_t id : {Node::kWorldMatrixId, Node::kWorldMatrixInverseId, Node::kWorldRotationId,
                          Node::kWorldRotationInverseId, Node::kLocalMatrixCopyId, Node::kLocalRotationCopyId})
    EXPECT_TRUE(IsIdentity(group->GetMatrix(id))) << id;
  const BoundingBox bounds = node->GetCachedBounds();
  EXPECT_FALSE(bounds.valid);
  EXPECT_EQ(bounds.minimum.w, 1.0);

  const DataContainer* xform = node->GetXFormAttributes();
  ASSERT_NE(xform, nullptr);
  EXPECT_EQ(xform->GetVector(Node::kScaleId).x, 1.0);
  EXPECT_EQ(xform->GetVector(Node::kTranslationId).w, 1.0);
  EXPECT_EQ(xform->GetVector(Node::kShearId).w, 0.0);
  EXPECT_EQ(xform->GetVector(Node::kPivotOffsetId).w, 1.0);
  for (std::int32_t id : {Node::kLocalMatrixId, Node::kLocalMatrixInverseId, Node::kLocalRotationId,
                          Node::kLocalRotationInverseId})
    EXPECT_TRUE(IsIdentity(xform->GetMatrix(id))) << id;
  EXPECT_EQ(node->GetChangeFlags(), BaseClass::kAllChanged);
}

TEST_F(NodeTest, TemplatesAreRegisteredUnderTheirOwnIds) {
  AttributeTemplate* node = Node::GetNodeTemplate();
  AttributeTemplate* xform = Node::GetXFormTemplate();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(xform, nullptr);
  DataContainer* nodeDefaults = node->CreateContainer();
  DataContainer* xformDefaults = xform->CreateContainer();
  EXPECT_EQ(nodeDefaults->GetName(), String(u"Node"));
  EXPECT_EQ(xformDefaults->GetName(), String(u"X-Form"));
  EXPECT_EQ(xformDefaults->GetClassId(), Node::kXFormClassId);
  EXPECT_TRUE(nodeDefaults->GetBool(Node::kVisibleRendererId));
  EXPECT_EQ(xformDefaults->GetVector(Node::kScaleId).z, 1.0);
  // Only the templated ids: the rest is made by Init.
  EXPECT_EQ(xformDefaults->Find(Node::kPivotOffsetId), nullptr);
  EXPECT_NE(xformDefaults->Find(Node::kRotationOrderId), nullptr);
  delete nodeDefaults;
  delete xformDefaults;
}

TEST_F(NodeTest, ClassesAnswerTheirIdentityAndKind) {
  Node* node = document.Add(ClassId::Node);
  Node* group = document.Add(ClassId::NodeGroup);
  Node* root = document.Add(ClassId::NodeRoot);
  struct Case {
    Node* node;
    const char16_t* name;
    std::int32_t id, mask, level, icon;
    bool isGroup, isRoot, accepts;
  };
  const Case cases[] = {
      {node, u"Node", 0x1000, 0xF000, 0x100, -1, false, false, false},
      {group, u"NodeGroup", 0x1100, 0xFF00, 0x200, 1, true, false, true},
      {root, u"NodeRoot", 0x1F00, 0xFF00, 0x200, -1, true, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.node, nullptr);
    EXPECT_EQ(c.node->GetClassName(), String(c.name));
    EXPECT_EQ(c.node->GetClassId(), c.id);
    EXPECT_EQ(c.node->GetClassIdMask(), c.mask);
    EXPECT_EQ(c.node->GetClassLevel(), c.level);
    EXPECT_EQ(c.node->GetIconId(), c.icon);
    EXPECT_EQ(c.node->IsGroup(), c.isGroup);
    EXPECT_EQ(c.node->IsRoot(), c.isRoot);
    EXPECT_EQ(c.node->AcceptsChild(node), c.accepts);
    EXPECT_FALSE(c.node->IsTag());
    EXPECT_EQ(c.node->GetAttributeGroup(0x200), nullptr);
  }
  EXPECT_EQ(group->CreateDialog(nullptr, nullptr), nullptr);
}

TEST_F(NodeTest, DefaultsOfTheNodeOperations) {
  Node* node = document.Add(ClassId::Node);
  EXPECT_VECTOR_NEAR(node->GetViewDirection(), 1, 0, 0);
  EXPECT_VECTOR_NEAR(node->GetViewUp(), 0, 1, 0);
  EXPECT_TRUE(IsIdentity(node->GetViewMatrix(nullptr)));
  EXPECT_TRUE(IsIdentity(node->GetProjectionMatrix()));
  EXPECT_EQ(node->GetFieldOfView(), 1.0);
  EXPECT_EQ(node->GetViewDepth(), 1.0);
  EXPECT_EQ(node->GetNearPlane(), 0.1);
  EXPECT_EQ(node->GetFarPlane(), 1000.0);
  EXPECT_EQ(node->MakeEditable(nullptr), node);
  EXPECT_EQ(node->CreateInstance(nullptr, nullptr), node);
  EXPECT_EQ(node->GetGeometry(), nullptr);
  EXPECT_EQ(node->GetSourceDefinitions(), nullptr);
  EXPECT_EQ(node->GetVertexCount() + node->GetFaceCount() + node->GetEdgeCount(), 0);

  HandleList* empty = node->GetHandles(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetCount(), 0);
  delete empty;
}

TEST_F(NodeTest, GroupCreateNamesByTheClassTable) {
  Node* first = NodeGroup::Create(&document);
  Node* second = NodeGroup::Create(&document);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Library().AddObject(first, nullptr);
  Library().AddObject(second, nullptr);
  EXPECT_TRUE(first->GetName().Mid(0, 6) == String(u"Group "));
  EXPECT_FALSE(first->GetName() == second->GetName());
  EXPECT_EQ(first->GetParentId(), -1);
  EXPECT_EQ(NodeGroup::Create(nullptr), nullptr);
}

TEST_F(NodeTest, DestroyedSelectedNodeLeavesTheSelection) {
  Node* node = document.Add(ClassId::Node);
  Library().AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  ASSERT_EQ(Library().GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
  Library().RemoveObject(node, nullptr);
  EXPECT_EQ(Library().GetSelectedCount(ClassLibrary::kSelectionNodes), 0);
}

TEST_F(NodeTest, LinksAskTheNodesWhatTheyMayPointAt) {
  Node* root = document.MakeRoot();
  Node* owner = document.Add(ClassId::Node);
  Node* target = document.Add(ClassId::Node);
  Node* tag = document.Add(TestTag::kClassId);
  Node::AddChild(root, owner, nullptr);
  Node::AddChild(root, target, nullptr);
  Node::AddTag(owner, tag, nullptr);
  Link* link = LinkNode::CreateForObject(owner->GetObjectId());
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->CanLinkTo(target));
  EXPECT_FALSE(link->CanLinkTo(root));
  EXPECT_FALSE(link->CanLinkTo(tag));
  target->SetGenerated(true);
  EXPECT_FALSE(link->CanLinkTo(target));

  // A tag may not point at its owner.
  Link* fromTag = LinkNode::CreateForObject(tag->GetObjectId());
  EXPECT_FALSE(fromTag->CanLinkTo(owner));
  delete link;
  delete fromTag;
}

}  // namespace
}  // namespace QEL::test
