/*
 * Builds small scenes around compound nodes and checks the copies they generate from the sources
 * bound beneath them. The usual path is that AddCompound makes the compound and binds its source
 * child, Regenerate marks the compound changed and updates the library, and the copies are then
 * read through GetGenerated. The tests follow those copies through moves, rebuilds, evaluation
 * order, picking, drawing and the conversion to an editable group with undo and redo. Identity is
 * mostly judged by object id, because a rebuild may replace the node objects behind earlier
 * pointers.
 */
#include <vector>

#include "CompoundFixture.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

using CompoundBaseTest = CompoundTest;

TEST_F(CompoundBaseTest, SourceChangesRebuildAndMovesOnlyReplace) {
  // A row gives the flags after a single dependency notice. Bit 1 adds bit 2 (1 gives 3), bit 4
  // adds bit 1 but not bit 2 in turn (4 gives 5), both together give 7, and bit 2 alone adds
  // nothing.
  struct Case {
    std::int32_t in, out;
  };
  for (const Case c : {Case{1, 3}, Case{4, 5}, Case{5, 7}, Case{2, 2}}) {
    Node* compound = AddNode(NodeCompound::kClassId);
    // A new node may already carry change flags, and the exact comparison below would mix them
    // into the result.
    compound->ClearChangeFlags();
    compound->OnDependencyChanged(c.in);
    EXPECT_EQ(compound->GetChangeFlags(), c.out) << c.in;
  }
}

// A rebuild gives a copy a new id, as the leaf-source test below shows for an instance. Unchanged
// ids after the translation is invalidated therefore mean that the copies were kept.
TEST_F(CompoundBaseTest, MovingTheCompoundMovesEveryCopyWithoutRebuilding) {
  Node* array = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node);
  Regenerate(array);
  std::vector<std::int32_t> before;
  for (std::int32_t i = 0; i < array->GetGeneratedCount(); ++i) {
    // The copies start with clean flags, so a transform flag found on them at the end was raised
    // by the moves in this test.
    array->GetGenerated(i)->ClearChangeFlags();
    before.push_back(array->GetGenerated(i)->GetObjectId());
  }
  array->ClearChangeFlags();
  array->InvalidateAttribute(Node::kTranslationId);
  for (std::int32_t i = 0; i < array->GetGeneratedCount(); ++i) EXPECT_EQ(array->GetGenerated(i)->GetObjectId(), before[i]);
  array->ClearChangeFlags();
  // The flag is set on the compound directly and no library update follows, so the copies have to
  // receive it from this call.
  array->SetChangeFlags(Node::kChangeTransform);
  for (std::int32_t i = 0; i < array->GetGeneratedCount(); ++i)
    EXPECT_TRUE(array->GetGenerated(i)->HasChangeFlags(Node::kChangeTransform));
}

TEST_F(CompoundBaseTest, CopiesFollowTheCompoundInTheEvaluationOrder) {
  Node* array = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node);
  Regenerate(array);
  Library().SetOrderDirty();
  Library().SortByDependencies();
  const ArrayPtr<BaseClass>& order = Library().GetEvaluationOrder();
  std::int32_t compoundAt = -1;
  for (std::int32_t i = 0; i < order.GetCount(); ++i) {
    if (order[i] == array) compoundAt = i;
    // An entry of the order that does not convert to a node is passed over before IsGenerated is
    // asked.
    Node* node = Node::FromObject(order[i]);
    if (node && node->IsGenerated()) {
      EXPECT_GT(i, compoundAt);
    }
  }
  ASSERT_GE(compoundAt, 0);
  EXPECT_TRUE(array->GetGenerated(0)->DependsOn(array));
}

TEST_F(CompoundBaseTest, WithoutASourceThereAreNoCopies) {
  Node* source = nullptr;
  Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node, &source);
  Regenerate(array);
  // Five is the cubic array's count while its attributes are left at their defaults.
  EXPECT_EQ(array->GetGeneratedCount(), 5);
  array->DeleteChild(0, nullptr);
  // Binding again after the deletion finds no child to bind, so the next update has nothing to
  // copy.
  array->BindSourcesToChildren();
  Regenerate(array);
  EXPECT_EQ(array->GetGeneratedCount(), 0);
  // Counts are not negative, so a sum of 0 shows that vertices, faces and edges are each 0.
  EXPECT_EQ(array->GetVertexCount() + array->GetFaceCount() + array->GetEdgeCount(), 0);
}

TEST_F(CompoundBaseTest, PickingACopyHitsTheCompound) {
  Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, PickableNode::kClassId);
  // Two along the width, with the other counts at their defaults, make two copies. PickableNode
  // answers a pick with one hit, hence the two hits below.
  Values(array)->SetInt32(NodeCompoundArrayCubic::kWidthCountId, 2);
  Regenerate(array);
  TestView view;
  PickRequest request;
  PickResult result;
  array->Pick(&view, &result, &request);
  ASSERT_EQ(result.GetHits().GetCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    // PickableNode reports itself as the hit node, so the copy must have been replaced by the
    // array on the way out, while its depth and distance pass through unchanged.
    EXPECT_EQ(result.GetHits()[i]->node, array);
    EXPECT_EQ(result.GetHits()[i]->depth, 2.0);
    EXPECT_EQ(result.GetHits()[i]->distance, 0.5);
  }
  // The source under the compound is no copy: picking the compound never reaches it.
  PickResult children;
  root->Pick(&view, &children, &request);
  // A hit from the source would carry the source's own pointer and fail here.
  for (std::int32_t i = 0; i < children.GetHits().GetCount(); ++i) EXPECT_EQ(children.GetHits()[i]->node, array);
}

// MakeEditable puts a group in the array's place under the same object id, so references by id,
// such as the tag's parent, stay valid. Ids, names, parents and object counts are compared across
// the command and its undo.
TEST_F(CompoundBaseTest, MakeEditableGivesAConsistentGroupAndUndoBringsTheArrayBack) {
  Node* array = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node);
  Node* tag = document.Add(TestTag::kClassId);
  Node::AddTag(array, tag, nullptr);
  array->SetName(u"Ring");
  SetVector(array, Node::kTranslationId, 0, 3, 0);
  Regenerate(array);
  ASSERT_EQ(array->GetGeneratedCount(), 8);
  // The id outlives the array object: after the command it names the group, and after the undo the
  // array again.
  const std::int32_t id = array->GetObjectId();
  std::vector<std::int32_t> copies;
  for (std::int32_t i = 0; i < 8; ++i) copies.push_back(array->GetGenerated(i)->GetObjectId());
  // The group replaces the array one for one and the eight copies stay as its children, so losing
  // the source leaves objects - 1.
  const std::int32_t objects = Library().GetObjectCount();

  HistoryCommand* command = Push(u"Make Editable");
  Node* group = array->MakeEditable(command);
  ASSERT_NE(group, array);
  EXPECT_TRUE(group->IsGroup());
  EXPECT_EQ(group->GetObjectId(), id);
  EXPECT_EQ(Library().FindObject(id), group);
  EXPECT_EQ(group->GetName(), String(u"Ring"));
  EXPECT_EQ(group->GetParentId(), root->GetObjectId());
  EXPECT_EQ(root->GetChildIndex(group), 0);
  EXPECT_VECTOR_NEAR(TranslationOf(group), 0, 3, 0);
  // The tag names the shared id as its owner; the group lists it.
  EXPECT_EQ(group->GetTag(0), tag);
  EXPECT_EQ(tag->GetParentId(), id);
  // The same ids in the same order: the copies themselves become the children, not new nodes made
  // from them.
  EXPECT_EQ(ListIds(group, Node::kChildrenId), copies);
  for (std::int32_t i = 0; i < 8; ++i) {
    Node* child = group->GetChild(i);
    EXPECT_EQ(child->GetParentId(), id);
    EXPECT_FALSE(child->IsGenerated());
    EXPECT_EQ(child->GetName().ToUtf8().find("Generated Node - "), std::string::npos);
  }
  // The source under the array went with the command.
  EXPECT_EQ(Library().GetObjectCount(), objects - 1);

  History().Undo();
  // Looked up by id, because the undo need not bring back the very object the old pointer named.
  Node* restored = Node::FromObject(Library().FindObject(id));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetClassId(), NodeCompoundArrayCircular::kClassId);
  // The restored array is evaluated again and makes its copies anew.
  EXPECT_EQ(restored->GetGeneratedCount(), 8);
  EXPECT_EQ(restored->GetChildCount(), 1);
  ASSERT_NE(restored->GetChild(0), nullptr);
  EXPECT_EQ(restored->GetChild(0)->GetParentId(), id);
  EXPECT_EQ(Library().GetObjectCount(), objects);
  for (std::int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(restored->GetGenerated(i)->GetParentId(), id);
    EXPECT_TRUE(restored->GetGenerated(i)->IsGenerated());
  }
}

// The source has a child here, so each of the eight copies is a small subtree, and the command,
// its undo and its redo must carry the nested nodes along.
TEST_F(CompoundBaseTest, MakeEditableOfCopiesWithChildrenUndoesAndRedoesWhole) {
  Node* source = nullptr;
  Node* array = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node, &source);
  // The child has to be in place before the copies are made, or they would come out as leaves.
  AddNode(ClassId::Node, source);
  Regenerate(array);
  ASSERT_EQ(array->GetGeneratedCount(), 8);
  const std::int32_t id = array->GetObjectId();
  const std::int32_t objects = Library().GetObjectCount();

  Node* group = array->MakeEditable(Push(u"Make Editable"));
  ASSERT_NE(group, array);
  // An ASSERT in the lambda returns from the lambda alone, so the test still goes on to the undo.
  // The traces at the two calls tell which one failed.
  auto expectEditable = [&](Node* made) {
    ASSERT_EQ(made->GetChildCount(), 8);
    for (std::int32_t i = 0; i < 8; ++i) {
      Node* copy = made->GetChild(i);
      ASSERT_NE(copy, nullptr);
      ASSERT_EQ(copy->GetChildCount(), 1);
      Node* child = copy->GetChild(0);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(child->GetParentId(), copy->GetObjectId());
      EXPECT_FALSE(copy->IsGenerated());
      EXPECT_FALSE(child->IsGenerated());
    }
  };
  {
    SCOPED_TRACE("made");
    expectEditable(group);
  }
  const std::int32_t editableObjects = Library().GetObjectCount();

  History().Undo();
  Node* restored = Node::FromObject(Library().FindObject(id));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetClassId(), NodeCompoundArrayCircular::kClassId);
  EXPECT_EQ(Library().GetObjectCount(), objects);
  for (std::int32_t i = 0; i < restored->GetGeneratedCount(); ++i) {
    Node* copy = restored->GetGenerated(i);
    ASSERT_EQ(copy->GetChildCount(), 1);
    // The generated mark has to come back on the nested nodes as well as on the copies.
    EXPECT_TRUE(copy->GetChild(0)->IsGenerated());
  }

  History().Redo();
  Node* redone = Node::FromObject(Library().FindObject(id));
  ASSERT_NE(redone, nullptr);
  EXPECT_TRUE(redone->IsGroup());
  {
    SCOPED_TRACE("redone");
    expectEditable(redone);
  }
  EXPECT_EQ(Library().GetObjectCount(), editableObjects);
}

TEST_F(CompoundBaseTest, RegeneratingAnInstanceLeavesTheObjectCountAlone) {
  Node* source = nullptr;
  Node* instance = AddCompound(NodeCompoundInstance::kClassId, InstancingNode::kClassId, &source);
  AddNode(ClassId::Node, source);
  Regenerate(instance);
  // Taken after a first pass, so the baseline already holds one copy with its child. One object
  // left behind per pass would raise it by 100 in the loop.
  const std::int32_t objects = Library().GetObjectCount();
  for (int i = 0; i < 100; ++i) Regenerate(instance);
  EXPECT_EQ(Library().GetObjectCount(), objects);
  ASSERT_EQ(instance->GetGeneratedCount(), 1);
  Node* copy = instance->GetGenerated(0);
  EXPECT_EQ(copy->GetClassId(), InstancedCopy::kClassId);
  EXPECT_EQ(copy->GetParentId(), instance->GetObjectId());
  // The copy's child is its own, and the source keeps its child.
  ASSERT_NE(copy->GetChild(0), nullptr);
  EXPECT_EQ(copy->GetChild(0)->GetParentId(), copy->GetObjectId());
  ASSERT_NE(source->GetChild(0), nullptr);
  EXPECT_EQ(source->GetChild(0)->GetParentId(), source->GetObjectId());
}

// The source makes its instance outside the store, so the compound has to store it, name it, mark
// it as generated and set its parent. A steady object count with a changing id shows that the
// previous copy is dropped on each pass.
TEST_F(CompoundBaseTest, AnInstanceOfALeafSourceGetsAStoredCopyOfItsOwnEachTime) {
  Node* source = nullptr;
  Node* instance = AddCompound(NodeCompoundInstance::kClassId, InstancingNode::kClassId, &source);
  source->SetName(u"Leaf");
  Regenerate(instance);
  const std::int32_t objects = Library().GetObjectCount();
  std::int32_t previousId = -1;
  for (int i = 0; i < 3; ++i) {
    Regenerate(instance);
    EXPECT_EQ(Library().GetObjectCount(), objects);
    ASSERT_EQ(instance->GetGeneratedCount(), 1);
    Node* copy = instance->GetGenerated(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClassId(), InstancedCopy::kClassId);
    EXPECT_TRUE(copy->IsGenerated());
    EXPECT_EQ(copy->GetName(), String(u"Generated Node - Leaf"));
    EXPECT_EQ(copy->GetParentId(), instance->GetObjectId());
    EXPECT_EQ(copy->GetChildCount(), 0);
    // A fresh id of the store's own each time, never the source's.
    EXPECT_EQ(Library().FindObject(copy->GetObjectId()), copy);
    EXPECT_NE(copy->GetObjectId(), source->GetObjectId());
    EXPECT_NE(copy->GetObjectId(), previousId);
    // The copy runs on attributes of its own, so a change to them cannot write into the source.
    EXPECT_NE(copy->GetAttributeTree(), source->GetAttributeTree());
    previousId = copy->GetObjectId();
  }
  EXPECT_EQ(source->GetName(), String(u"Leaf"));
  EXPECT_EQ(Library().FindObject(source->GetObjectId()), source);
}

TEST_F(CompoundBaseTest, InstanceShowsItsCopyAtItsOwnTransform) {
  Node* source = nullptr;
  Node* instance = AddCompound(NodeCompoundInstance::kClassId, ClassId::Node, &source);
  // This offset must not show in the result: a copy at local (0, 0, 0) under an instance at (1, 0,
  // 0) stands at (1, 0, 0), not at (5, 5, 6).
  SetVector(source, Node::kTranslationId, 4, 5, 6);
  SetVector(instance, Node::kTranslationId, 1, 0, 0);
  Regenerate(instance);
  ASSERT_EQ(instance->GetGeneratedCount(), 1);
  Node* copy = instance->GetGenerated(0);
  EXPECT_VECTOR_NEAR(TranslationOf(copy), 0, 0, 0);
  EXPECT_VECTOR_NEAR(copy->GetWorldPosition(), 1, 0, 0);
  EXPECT_TRUE(copy->IsGenerated());
  EXPECT_EQ(copy->GetName(), String(u"Generated Node - ") + source->GetName());
  // Only the instance is selected; the copy has to answer as selected through it.
  Library().SelectOnly(ClassLibrary::kSelectionNodes, instance, nullptr);
  EXPECT_TRUE(copy->IsSelected());
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

TEST_F(CompoundBaseTest, DrawingShowsTheCopiesAndNotTheSource) {
  Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, NodeCompoundHandle::kClassId);
  Regenerate(array);
  TestView view;
  root->Draw(&view);
  // Five copies give one batch each. A sixth would mean that the source handle under the array was
  // drawn too.
  ASSERT_EQ(view.GetLineBatches().GetCount(), 5);
  for (std::int32_t i = 0; i < 5; ++i) {
    // The cross's vertical segment passes through the copy's world position.
    const Vector top = view.GetLineBatches()[i]->segments[1].first;
    EXPECT_NEAR(top.x, array->GetGenerated(i)->GetWorldPosition().x, 1e-9);
    // The copies are centred on the array in steps of 1.25: i = 0 gives -2.5, i = 2 gives 0 and i
    // = 4 gives 2.5.
    EXPECT_NEAR(top.x, -2.5 + 1.25 * i, 1e-9);
  }
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

// The count stays the same, so only a rebuild shows the new source.
TEST_F(CompoundBaseTest, ANewSourceRebuildsTheCopies) {
  Node* array = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node);
  Regenerate(array);
  ASSERT_EQ(array->GetGenerated(0)->GetClassId(), ClassId::Node);
  array->ClearChangeFlags();
  Node* other = AddNode(PickableNode::kClassId);
  // Taken off the root first, so that the node can be placed under the array without having two
  // parents.
  root->DetachChildNode(other, nullptr);
  array->DeleteChild(0, nullptr);
  Node::AddChild(array, other, nullptr);
  // BindSourcesToChildren is not called here, so the new source has to reach the array through
  // this notice and the update.
  array->OnChildAdded(other);
  Library().Update();
  ASSERT_EQ(array->GetGeneratedCount(), 8);
  EXPECT_EQ(array->GetGenerated(0)->GetClassId(), PickableNode::kClassId);

  // Rebinding the entry to another node through its link does the same.
  Node* third = AddNode(ClassId::Node);
  array->ClearChangeFlags();
  array->GetSourceEntry(NodeCompound::kSourceObjectId, 0)->GetLink(Node::kSourceLinkId)->SetTarget(
      &document, third->GetObjectId());
  // No library update follows, so the rebuilt copy must be there when it is next asked for.
  array->InvalidateAttribute(Node::kSourceLinkId);
  EXPECT_EQ(array->GetGenerated(0)->GetClassId(), ClassId::Node);
}

}  // namespace
}  // namespace QEL::test
