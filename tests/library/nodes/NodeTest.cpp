/*
 * Checks the scene node classes on the fixture's small document: what a new node holds, how
 * classes identify themselves, and how creation, dialogs, links, selection, handles and undo
 * behave. Google Test builds a new fixture, and so a new document, for each test, while class
 * registrations last for the whole program. Nodes made with document.Add go into the document's
 * store; the dialogs, handle lists, links and template containers that calls hand out are deleted
 * by the test. Where a test writes a transform value straight into the container, it calls
 * OnAttributesChanged before reading the matrices.
 */
#include <memory>

#include <gtest/gtest.h>

#include <iterator>

#include "NodeTestFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Link.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

using NodeTest = SceneTest;

// Compares exactly, without a tolerance, so it suits matrices that were set to identity rather
// than computed. A NaN element differs from everything and gives false.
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
  // The relation lists must exist while still empty: a missing array would also report no items to
  // a careless caller, so presence is asserted before the count.
  for (std::int32_t list : {Node::kChildrenId, Node::kGeneratedNodesId, Node::kTagsId, Node::kSourceEntriesId}) {
    ASSERT_NE(group->GetArray(list), nullptr) << list;
    EXPECT_EQ(group->GetArrayCount(list), 0) << list;
  }
  const Color& color = node->GetColor();
  // Opaque white: four channels of 1.0 add up to exactly 4.0.
  EXPECT_EQ(color.red + color.green + color.blue + color.alpha, 4.0);
  EXPECT_TRUE(node->IsVisibleInEditor());
  EXPECT_TRUE(node->IsVisibleInRenderer());
  EXPECT_TRUE(node->IsExpanded());
  EXPECT_FALSE(node->IsGenerated());
  for (std::int32_t id : {Node::kWorldMatrixId, Node::kWorldMatrixInverseId, Node::kWorldRotationId,
                          Node::kWorldRotationInverseId, Node::kLocalMatrixCopyId, Node::kLocalRotationCopyId})
    EXPECT_TRUE(IsIdentity(group->GetMatrix(id))) << id;
  const BoundingBox bounds = node->GetCachedBounds();
  // Bounds start invalid, yet their corner is already a well-formed point with w = 1.
  EXPECT_FALSE(bounds.valid);
  EXPECT_EQ(bounds.minimum.w, 1.0);

  const DataContainer* xform = node->GetXFormAttributes();
  ASSERT_NE(xform, nullptr);
  EXPECT_EQ(xform->GetVector(Node::kScaleId).x, 1.0);
  // The w component tells points from plain triples: translation and pivot offset carry 1, shear
  // carries 0.
  EXPECT_EQ(xform->GetVector(Node::kTranslationId).w, 1.0);
  EXPECT_EQ(xform->GetVector(Node::kShearId).w, 0.0);
  EXPECT_EQ(xform->GetVector(Node::kPivotOffsetId).w, 1.0);
  for (std::int32_t id : {Node::kLocalMatrixId, Node::kLocalMatrixInverseId, Node::kLocalRotationId,
                          Node::kLocalRotationInverseId})
    EXPECT_TRUE(IsIdentity(xform->GetMatrix(id))) << id;
  // A new node starts with every change flag raised. PanelEditsOfTheTransformReachTheWorldMatrices
  // sees the flags at 0 after an update and a handled edit.
  EXPECT_EQ(node->GetChangeFlags(), BaseClass::kAllChanged);
}

TEST_F(NodeTest, TemplatesAreRegisteredUnderTheirOwnIds) {
  AttributeTemplate* node = Node::GetNodeTemplate();
  AttributeTemplate* xform = Node::GetXFormTemplate();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(xform, nullptr);
  // CreateContainer gives the caller a container of its own, which is why both are deleted at the
  // end.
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
  // Columns follow Case: node, name, id, mask, level, icon, then isGroup, isRoot, accepts. Under
  // the node's mask 0xF000 the group id 0x1100 reduces to 0x1000, the plain node's id; under its
  // own mask 0xFF00 it stays 0x1100.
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
    // The child offered is the plain node in each row, so the first row asks whether a node
    // accepts itself.
    EXPECT_EQ(c.node->AcceptsChild(node), c.accepts);
    EXPECT_FALSE(c.node->IsTag());
    // Null is expected for the group and root too, although their class level is 0x200.
    EXPECT_EQ(c.node->GetAttributeGroup(0x200), nullptr);
  }
  // A window asks any host for its panel: the group answers through the host's operation.
  WindowHost* host = group;
  // The caller owns the dialog, so the unique_ptr frees it even when the expectation fails.
  std::unique_ptr<Dialog> panel(host->BuildDialog(nullptr, nullptr));
  EXPECT_NE(panel, nullptr);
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
  // Both calls hand back the node itself rather than a new object, so the result must not be
  // deleted as if it were a copy.
  EXPECT_EQ(node->MakeEditable(nullptr), node);
  EXPECT_EQ(node->CreateInstance(nullptr, nullptr), node);
  EXPECT_EQ(node->GetGeometry(), nullptr);
  EXPECT_EQ(node->GetSourceDefinitions(), nullptr);
  EXPECT_EQ(node->GetVertexCount() + node->GetFaceCount() + node->GetEdgeCount(), 0);

  // A node without handles answers with an empty list, not null, and the caller still has to
  // delete it.
  HandleList* empty = node->GetHandles(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetCount(), 0);
  EXPECT_EQ(empty->GetStartValueCount(), 0);
  EXPECT_EQ(empty->flags, 0);
  delete empty;
}

TEST_F(NodeTest, CreationOfAClassGivesOnlyANodeOfThatVeryClass) {
  // A class id whose factory makes a node of another class: the typed creators would cast it.
  constexpr std::int32_t kMisregistered = 0x1E70;
  // The static local runs the registration once per program, even if the test is repeated, because
  // the class table outlives the fixture.
  static const bool registered = [] {
    // Node::Create builds a plain node, which reports 0x1000 and not the 0x1E70 it is registered
    // under; CreateOfClass has to notice that difference.
    RegisterClass(u"Misregistered", u"Misregistered", kMisregistered, -1, Node::Create, nullptr);
    return true;
  }();
  ASSERT_TRUE(registered);
  // The count is taken before any creation and compared after the two refusals and the success:
  // CreateOfClass leaves the store as it was in each case.
  const std::int32_t objects = Library().GetObjectCount();
  EXPECT_EQ(Node::CreateOfClass(&document, kMisregistered), nullptr);
  // No class is registered under 0x1E71, so this covers the unknown id, as opposed to the
  // mismatched one above.
  EXPECT_EQ(Node::CreateOfClass(&document, 0x1E71), nullptr);
  Node* tag = Node::CreateOfClass(&document, TestTag::kClassId);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetClassId(), TestTag::kClassId);
  EXPECT_EQ(tag->GetDocument(), &document);
  EXPECT_EQ(Library().GetObjectCount(), objects);
  // The tag was not added to the store, so the test has to destroy it itself.
  tag->Destroy(nullptr);
}

TEST_F(NodeTest, GroupPanelHasItsRowsInOrder) {
  auto* group = static_cast<NodeGroup*>(document.Add(ClassId::NodeGroup));
  Dialog* dialog = group->BuildDialog(nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  struct Row {
    ControlKind kind;
    std::int32_t id;
  };
  const Row expected[] = {
      {ControlKind::Group, 0x2A00},   {ControlKind::Edit, 0x10},        {ControlKind::Color, 0x2100},
      {ControlKind::CheckBox, 0x2110}, {ControlKind::CheckBox, 0x2120}, {ControlKind::Group, 0x2A10},
      {ControlKind::Section, 0x2A20}, {ControlKind::Vector, 0x1A00},    {ControlKind::Section, 0x2A30},
      {ControlKind::Vector, 0x1A10},  {ControlKind::Combo, 0x1A40},     {ControlKind::Section, 0x2A40},
      {ControlKind::Vector, 0x1A20},  {ControlKind::Section, 0x2A50},   {ControlKind::Vector, 0x1A30},
      {ControlKind::Section, 0x2A60}, {ControlKind::Vector, 0x1A80},    {ControlKind::Separator, 0x2B00},
      {ControlKind::Vector, 0x1A90},
  };
  // Asserted before the loop, because the loop runs to the dialog's row count and would read past
  // expected if the dialog had more than these 19 rows.
  ASSERT_EQ(dialog->GetRowCount(), static_cast<std::int32_t>(std::size(expected)));
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    EXPECT_EQ(dialog->GetRow(i)->GetKind(), expected[i].kind) << i;
    EXPECT_EQ(dialog->GetRow(i)->GetAttributeId(), expected[i].id) << i;
  }
  // Each row edits the container it belongs to.
  EXPECT_EQ(dialog->GetRow(1)->GetBinding().data, group->GetAttributeTree());
  // Rows are picked by index from the table above: 1 is the Edit 0x10, 2 the Color 0x2100 and 7
  // the Vector 0x1A00. Inserting a row before them shifts these indexes as well.
  EXPECT_EQ(dialog->GetRow(2)->GetBinding().data, group->GetNodeGroup());
  EXPECT_EQ(dialog->GetRow(7)->GetBinding().data, group->GetXFormAttributes());
  EXPECT_EQ(dialog->GetRow(7)->GetBinding().attributeTemplate, Node::GetXFormTemplate());
  delete dialog;
}

TEST_F(NodeTest, GroupCreateNamesByTheClassTable) {
  Node* first = NodeGroup::Create(&document);
  // The second group is made before the first is passed to AddObject, so the two names must differ
  // without the test having stored either one.
  Node* second = NodeGroup::Create(&document);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Library().AddObject(first, nullptr);
  Library().AddObject(second, nullptr);
  // The prefix is the second string of the class registration, u"Group", plus a space: six
  // characters, hence Mid(0, 6). The class name u"NodeGroup" would fail here.
  EXPECT_TRUE(first->GetName().Mid(0, 6) == String(u"Group "));
  EXPECT_FALSE(first->GetName() == second->GetName());
  EXPECT_EQ(first->GetParentId(), -1);
  EXPECT_EQ(NodeGroup::Create(nullptr), nullptr);
}

TEST_F(NodeTest, DestroyedSelectedNodeLeavesTheSelection) {
  Node* node = document.Add(ClassId::Node);
  Library().AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  ASSERT_EQ(Library().GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
  // Removal from the store must also drop the node from the selection, or the selection would keep
  // naming an object the store no longer holds.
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
  // The same target was accepted a moment ago, so the generated flag alone turns the answer to
  // false.
  target->SetGenerated(true);
  EXPECT_FALSE(link->CanLinkTo(target));

  // A tag may not point at its owner.
  Link* fromTag = LinkNode::CreateForObject(tag->GetObjectId());
  EXPECT_FALSE(fromTag->CanLinkTo(owner));
  delete link;
  delete fromTag;
}

TEST_F(NodeTest, PanelEditsOfTheTransformReachTheWorldMatrices) {
  Node* root = document.MakeRoot();
  Node* node = document.Add(ClassId::Node);
  Node::AddChild(root, node, nullptr);
  Library().Update();
  // SetVector writes into the container and nothing else; OnAttributesChanged is what carries the
  // new rotation into the world matrices.
  SetVector(node, Node::kRotationId, 0, 0, 90);
  node->OnAttributesChanged(Node::kRotationId);
  // With w = 0 the vector is a direction, so translation has no part in it. A rotation of +90
  // about z takes +x to -y in this convention.
  EXPECT_VECTOR_NEAR(Transformed(node->GetWorldMatrix(), 1, 0, 0, 0), 0, -1, 0);
  EXPECT_EQ(node->GetChangeFlags(), 0);

  SetVector(node, Node::kLocalPivotId, 1, 0, 0);
  node->OnAttributesChanged(Node::kLocalPivotId);
  // The offset makes up for moving the pivot of a rotated node: the rotated pivot (0, -1, 0) minus
  // the pivot (1, 0, 0) is (-1, -1, 0). With it in place the node's world position stays at the
  // origin, as the next line checks.
  EXPECT_VECTOR_NEAR(node->GetXFormAttributes()->GetVector(Node::kPivotOffsetId), -1, -1, 0);
  EXPECT_VECTOR_NEAR(node->GetWorldPosition(), 0, 0, 0);
}

TEST_F(NodeTest, HandlesComeFromTheFirstChild) {
  Node* group = document.Add(ClassId::NodeGroup);
  // The editable child goes in first because the group takes its handles from the first child; its
  // GetHandles supplies one handle labelled "Size" and one start value.
  Node::AddChild(group, document.Add(TestEditable::kClassId), nullptr);
  Node::AddChild(group, document.Add(ClassId::Node), nullptr);
  HandleList* handles = group->GetHandles(nullptr);
  ASSERT_NE(handles, nullptr);
  ASSERT_EQ(handles->GetCount(), 1);
  EXPECT_EQ(handles->GetHandle(0)->label, String(u"Size"));
  EXPECT_EQ(handles->GetStartValueCount(), 1);
  // An index past the end gives null.
  EXPECT_EQ(handles->GetHandle(1), nullptr);
  delete handles;
}

TEST_F(NodeTest, UndoGivesBackTheGeneratedFlagPastItsCache) {
  Node* node = document.Add(ClassId::Node);
  // Recorded before the change, so that the record holds the old value. The test pushes no command
  // of its own; the record alone must give Undo something to take back.
  node->RecordAttributesChange(Node::kGeneratedId, u"Generate");
  node->SetGenerated(true);
  // Reading the flag here, before the undo, makes sure a remembered true would show up in the
  // check after it.
  EXPECT_TRUE(node->IsGenerated());
  History().Undo();
  EXPECT_FALSE(node->IsGenerated());
}

}  // namespace
}  // namespace QEL::test
