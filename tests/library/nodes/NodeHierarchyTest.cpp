/*
 * Exercises the links between a node and its children, tags and generated copies, through edits,
 * undo, deletion, duplication, merging and tag collapsing. The tests build small trees in the
 * fixture's document, passing nullptr as the command while setting up so that only the edit under
 * test is recorded. A command from Push goes through History() and can be undone, while a local
 * HistoryCommand just collects entries to inspect. Links are stored as object ids, so tests that
 * delete keep the ids beforehand and look the objects up again afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "NodeTestFixture.h"
#include "library/core/MemoryStream.h"
#include "library/data/HistoryData.h"
#include "library/data/MergeOptions.h"

namespace QEL::test {
namespace {

using IdList = std::vector<std::int32_t>;

// Adds to the scene fixture a way to read back what an edit recorded, so a test can compare
// entries by label without running undo.
class NodeHierarchyTest : public SceneTest {
 protected:
  // Counts down from the last index, so a command with two entries is read at index 1, then 0. An
  // empty command starts the loop at -1 and gives an empty list.
  std::vector<String> Labels(const HistoryCommand* command) {
    std::vector<String> labels;
    // Newest first in the command; report them in the order they were added.
    for (std::int32_t i = command->GetDataCount() - 1; i >= 0; --i) labels.push_back(command->GetData(i)->label);
    return labels;
  }
};

// The first child is linked without a command, so undo has to take away the second child and leave
// the first in place.
TEST_F(NodeHierarchyTest, AddChildAppendsAndOneUndoRestoresBothLists) {
  Node* parent = document.Add(ClassId::NodeGroup);
  Node* first = document.Add(ClassId::Node);
  Node* second = document.Add(ClassId::Node);
  Node::AddChild(parent, first, nullptr);

  // List entry and parent id are both recorded here. One Undo that reverts both and leaves an undo
  // count of 0 shows that they form a single step.
  HistoryCommand* command = Push(u"Add");
  Node::AddChild(parent, second, command);
  EXPECT_EQ(parent->GetChildIndex(second), 1);
  EXPECT_EQ(second->GetParent(), parent);
  EXPECT_EQ(ListIds(parent, Node::kChildrenId), (IdList{first->GetObjectId(), second->GetObjectId()}));

  History().Undo();
  EXPECT_EQ(ListIds(parent, Node::kChildrenId), (IdList{first->GetObjectId()}));
  // A parent id of -1 is how a node without a parent reads.
  EXPECT_EQ(second->GetParentId(), -1);
  EXPECT_EQ(History().GetUndoCount(), 0);

  History().Redo();
  EXPECT_EQ(ListIds(parent, Node::kChildrenId), (IdList{first->GetObjectId(), second->GetObjectId()}));
  EXPECT_EQ(second->GetParent(), parent);
}

// Entries are named after what undo will do, not after the edit: adding a child records a removal,
// and detaching one records an attachment.
TEST_F(NodeHierarchyTest, EditsRecordTheirInverseLabels) {
  Node* parent = document.Add(ClassId::NodeGroup);
  Node* child = document.Add(ClassId::Node);
  Node* tag = document.Add(TestTag::kClassId);
  child->SetName(u"C");
  tag->SetName(u"T");
  // Each call gets a fresh command, but the tree carries over between calls. The order of the
  // calls below therefore matters: MoveChild and DetachChild need the child that AddChild linked,
  // and DeleteTag needs the tag from AddTag.
  auto run = [&](const char* edit) {
    HistoryCommand command(u"Edit");
    const std::string name = edit;
    if (name == "AddChild") Node::AddChild(parent, child, &command);
    if (name == "AddTag") Node::AddTag(parent, tag, &command);
    if (name == "MoveChild") parent->MoveChild(child, 0, &command);
    if (name == "DetachChild") parent->DetachChildNode(child, &command);
    return Labels(&command);
  };
  EXPECT_EQ(run("AddChild"), (std::vector<String>{u"Remove Child Node - C", u"Child Parent Change - C"}));
  EXPECT_EQ(run("AddTag"), (std::vector<String>{u"Remove Child Node - T", u"Child Parent Change - T"}));
  // The child is alone in the list, so this moves it from index 0 to index 0. An entry is recorded
  // even though the order stays the same.
  EXPECT_EQ(run("MoveChild"), (std::vector<String>{u"Move Child Node"}));
  EXPECT_EQ(run("DetachChild"), (std::vector<String>{u"Attach Child Node"}));

  HistoryCommand deleteTag(u"Delete");
  parent->DeleteTag(0, &deleteTag);
  // Deleting records two entries: first the one that puts the id back into the list, then the one
  // that makes the object again.
  EXPECT_EQ(Labels(&deleteTag), (std::vector<String>{u"Insert Tag Node - T", u"Create Class"}));
  // The child was detached above. Linking it again without a command gives DeleteChild(0) a target
  // and keeps the link out of the labels being checked.
  Node::AddChild(parent, child, nullptr);
  HistoryCommand deleteChild(u"Delete");
  parent->DeleteChild(0, &deleteChild);
  EXPECT_EQ(Labels(&deleteChild), (std::vector<String>{u"Insert Child Node - C", u"Create Class"}));
}

// Covers a move towards the end, a move towards the start, a move onto the same index and two
// targets outside the list.
TEST_F(NodeHierarchyTest, MoveChildShiftsTheIdsBetween) {
  struct Case {
    std::int32_t moved;
    std::int32_t to;
    // Lists, for each final position, the index at which that child was created. Moving 0 to 2
    // gives {1, 2, 0, 3}: children 1 and 2 step forward and child 3 stays.
    IdList order;
  };
  // With four children the valid indices are 0 to 3, so targets 4 and -1 must leave the order as
  // it was rather than being clamped to an end.
  const Case cases[] = {
      {0, 2, {1, 2, 0, 3}}, {3, 0, {3, 0, 1, 2}}, {1, 1, {0, 1, 2, 3}}, {0, 4, {0, 1, 2, 3}}, {0, -1, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    // A new parent for every case keeps one move from changing the starting order of the next.
    Node* parent = document.Add(ClassId::NodeGroup);
    std::vector<Node*> children;
    for (int i = 0; i < 4; ++i) {
      children.push_back(document.Add(ClassId::Node));
      Node::AddChild(parent, children.back(), nullptr);
    }
    parent->MoveChild(children[c.moved], c.to, nullptr);
    IdList expected;
    // Turns creation indices into object ids, because the stored list holds ids and those differ
    // from case to case.
    for (std::int32_t index : c.order) expected.push_back(children[index]->GetObjectId());
    EXPECT_EQ(ListIds(parent, Node::kChildrenId), expected) << c.moved << " to " << c.to;
  }
}

// Deletes three levels of nodes plus a tag hanging on the middle one, then checks that a single
// undo rebuilds all the links between them.
TEST_F(NodeHierarchyTest, DeletingASubtreeIsUndoneWithEveryListAndTag) {
  Node* root = document.MakeRoot();
  Node* parent = document.Add(ClassId::NodeGroup);
  Node* child = document.Add(ClassId::Node);
  Node* grandchild = document.Add(ClassId::Node);
  Node* tag = document.Add(TestTag::kClassId);
  Node::AddChild(root, parent, nullptr);
  Node::AddChild(parent, child, nullptr);
  Node::AddChild(child, grandchild, nullptr);
  Node::AddTag(child, tag, nullptr);
  // Taken before the deletion, since the node pointers must not be used once the objects are gone.
  // The order matters below, where ids[2] stands for the grandchild.
  const std::int32_t ids[] = {parent->GetObjectId(), child->GetObjectId(), grandchild->GetObjectId(),
                              tag->GetObjectId()};
  // Counts the root as well, so the deletion should lower it by exactly four: parent, child,
  // grandchild and tag.
  const std::int32_t objects = Library().GetObjectCount();

  HistoryCommand* command = Push(u"Delete");
  root->DeleteChild(0, command);
  EXPECT_EQ(Library().GetObjectCount(), objects - 4);
  for (std::int32_t id : ids) EXPECT_EQ(Library().FindObject(id), nullptr) << id;
  EXPECT_EQ(root->GetChildCount(), 0);

  History().Undo();
  EXPECT_EQ(Library().GetObjectCount(), objects);
  // Walks down again from the root, which was not deleted, instead of reusing the old pointers.
  // Each level is asserted before the next one is dereferenced.
  Node* parentAgain = root->GetChild(0);
  ASSERT_NE(parentAgain, nullptr);
  Node* childAgain = parentAgain->GetChild(0);
  ASSERT_NE(childAgain, nullptr);
  ASSERT_NE(childAgain->GetChild(0), nullptr);
  // The restored object has its former id, which is what lets the ids stored in the lists resolve
  // again.
  EXPECT_EQ(childAgain->GetChild(0)->GetObjectId(), ids[2]);
  ASSERT_NE(childAgain->GetTag(0), nullptr);
  EXPECT_EQ(childAgain->GetTag(0)->GetParent(), childAgain);

  // Redo has to delete the restored objects, so the same four ids must stop resolving a second
  // time.
  History().Redo();
  for (std::int32_t id : ids) EXPECT_EQ(Library().FindObject(id), nullptr) << id;
}

// Puts ids into the lists that belong to no object and checks that deletion steps over them and
// still reaches the real child behind them.
TEST_F(NodeHierarchyTest, StaleIdsDoNotHoldDeletion) {
  Node* root = document.MakeRoot();
  Node* parent = document.Add(ClassId::NodeGroup);
  Node* kept = document.Add(ClassId::Node);
  Node::AddChild(root, parent, nullptr);
  AppendRawId(parent, Node::kChildrenId, 9999);
  AppendRawId(parent, Node::kChildrenId, -5);
  Node::AddChild(parent, kept, nullptr);
  AppendRawId(parent, Node::kTagsId, 4242);
  EXPECT_EQ(parent->GetChild(0), nullptr);
  // Unresolved ids keep their places: 9999 is at index 0, -5 at index 1, and the real child
  // therefore at index 2.
  EXPECT_EQ(parent->GetChildIndex(kept), 2);
  const std::int32_t keptId = kept->GetObjectId();

  HistoryCommand* command = Push(u"Delete");
  root->DeleteChild(0, command);
  EXPECT_EQ(root->GetChildCount(), 0);
  EXPECT_EQ(Library().FindObject(keptId), nullptr);

  // Destroyed without a command, straight from the store.
  Node* other = document.Add(ClassId::NodeGroup);
  AppendRawId(other, Node::kChildrenId, 7777);
  Library().RemoveObject(other, nullptr);
  // The root is the one object left: parent and kept went with DeleteChild, and the other group
  // with RemoveObject.
  EXPECT_EQ(Library().GetObjectCount(), 1);
}

// The copy must own its own children and tag, while the original keeps its links.
TEST_F(NodeHierarchyTest, DuplicateCopiesTheSubtreeAndTagsLinkedToTheCopy) {
  Node* parent = document.Add(ClassId::NodeGroup);
  Node* a = document.Add(ClassId::Node);
  Node* b = document.Add(ClassId::Node);
  Node* tag = document.Add(TestTag::kClassId);
  Node::AddChild(parent, a, nullptr);
  Node::AddChild(parent, b, nullptr);
  Node::AddTag(parent, tag, nullptr);
  AppendRawId(parent, Node::kChildrenId, 9999);
  // The copy should add four objects to this count: the group, its two children and the tag. The
  // unresolved id 9999 adds nothing and is dropped, so the copy has two children although the
  // original's list has three entries.
  const std::int32_t before = Library().GetObjectCount();

  Node* copy = Node::FromObject(parent->Duplicate(&document, nullptr, true));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Library().GetObjectCount(), before + 4);
  EXPECT_NE(copy->GetObjectId(), parent->GetObjectId());
  EXPECT_EQ(copy->GetChildCount(), 2);
  EXPECT_EQ(copy->GetTagCount(), 1);
  for (Node* item : {copy->GetChild(0), copy->GetChild(1), copy->GetTag(0)}) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetParent(), copy);
    EXPECT_NE(item, a);
    EXPECT_NE(item, b);
    const String name = item->GetName();
    // The suffix is five characters long, so Mid takes the last five. Requiring a length above 5
    // also demands that some name stands before the suffix.
    EXPECT_TRUE(name.GetLength() > 5 && name.Mid(name.GetLength() - 5, 5) == String(u" Copy"));
  }
  EXPECT_EQ(copy->GetChild(0)->GetName(), a->GetName() + String(u" Copy"));
  EXPECT_EQ(a->GetParent(), parent);
}

// Three nodes must give three entries, so the leaf is recorded too although it has no children to
// fold.
TEST_F(NodeHierarchyTest, FoldingRecordsEveryNodeOfTheSubtree) {
  Node* top = document.Add(ClassId::NodeGroup);
  Node* middle = document.Add(ClassId::NodeGroup);
  Node* leaf = document.Add(ClassId::Node);
  Node::AddChild(top, middle, nullptr);
  Node::AddChild(middle, leaf, nullptr);
  HistoryCommand fold(u"Fold");
  top->FoldTree(&fold);
  EXPECT_EQ(fold.GetDataCount(), 3);
  for (Node* node : {top, middle, leaf}) EXPECT_FALSE(node->IsExpanded());
  // Unfolding starts from the folded state left above and uses its own command, so its labels are
  // not mixed with the fold entries.
  HistoryCommand unfold(u"Unfold");
  top->UnfoldTree(&unfold);
  EXPECT_EQ(Labels(&unfold), (std::vector<String>{u"Unfold Tree", u"Unfold Tree", u"Unfold Tree"}));
  for (Node* node : {top, middle, leaf}) EXPECT_TRUE(node->IsExpanded());
}

// Follows one tree through several selection states; each block starts from the state the previous
// one left.
TEST_F(NodeHierarchyTest, SelectionQueriesFollowTheTreeAndGeneratedNodesTheirCompound) {
  Node* root = document.MakeRoot();
  Node* group = document.Add(ClassId::NodeGroup);
  Node* child = document.Add(ClassId::Node);
  Node* generated = document.Add(ClassId::Node);
  Node::AddChild(root, group, nullptr);
  Node::AddChild(group, child, nullptr);
  // The generated node sits in the child's generated list instead of its child list. Its own
  // selection query answers for that compound, so it turns true once the child is selected below.
  Node::AddGenerated(child, generated);
  generated->SetGenerated(true);

  Library().AddToSelection(ClassLibrary::kSelectionNodes, group, nullptr);
  EXPECT_TRUE(group->IsSelected());
  EXPECT_TRUE(group->IsOnlySelected());
  EXPECT_FALSE(child->IsSelected());
  EXPECT_TRUE(child->IsAncestorSelected(false));
  // The group itself is selected at this point, so with false the node does not count as its own
  // ancestor.
  EXPECT_FALSE(group->IsAncestorSelected(false));
  EXPECT_TRUE(root->IsDescendantSelected(false));
  EXPECT_FALSE(child->IsDescendantSelected(true));
  EXPECT_FALSE(generated->IsSelected());

  Library().AddToSelection(ClassLibrary::kSelectionNodes, child, nullptr);
  EXPECT_TRUE(generated->IsSelected());
  EXPECT_FALSE(group->IsOnlySelected());

  Library().DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
  Node::SelectTree(root, ClassId::Node, ClassIdMask::Family, nullptr);
  EXPECT_FALSE(root->IsSelected());
  // The two are group and child. The root is left out, and the generated node does not add to the
  // count.
  EXPECT_EQ(Library().GetSelectedCount(ClassLibrary::kSelectionNodes), 2);

  HistoryCommand toggle(u"Toggle");
  // The class filter restricts the toggle to groups, so the selected group flips to unselected
  // while the plain child keeps its selection.
  root->ToggleSelectTree(ClassId::NodeGroup, ClassIdMask::SubFamily, &toggle);
  EXPECT_FALSE(group->IsSelected());
  EXPECT_TRUE(child->IsSelected());
  EXPECT_FALSE(root->IsSelected());
}

// Copies a two-node prototype three times, then updates the copies and finally drops them.
TEST_F(NodeHierarchyTest, GeneratedCopiesBelongToTheirCompound) {
  Node* compound = document.Add(ClassId::Node);
  Node* source = document.Add(ClassId::NodeGroup);
  Node* sourceChild = document.Add(ClassId::Node);
  Node::AddChild(source, sourceChild, nullptr);
  source->SetName(u"Src");
  SetVector(source, Node::kTranslationId, 1, 2, 3);
  // Three objects exist here: compound, source and its child. Three copies of two nodes each bring
  // the count to nine.
  const std::int32_t before = Library().GetObjectCount();

  ASSERT_TRUE(compound->CreateGeneratedCopies(3, source));
  ASSERT_EQ(compound->GetGeneratedCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    Node* copy = compound->GetGenerated(i);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsGenerated());
    ASSERT_NE(copy->GetChild(0), nullptr);
    EXPECT_TRUE(copy->GetChild(0)->IsGenerated());
    EXPECT_EQ(copy->GetParent(), compound);
    EXPECT_EQ(copy->GetName(), String(u"Generated Node - Src"));
  }
  // Each copy brought its child; the prototype is gone.
  EXPECT_EQ(Library().GetObjectCount(), before + 6);

  // The source is rotated after the copies were made, so the value can reach them only through the
  // call below. Looking at the last copy, index 2, shows that the update goes beyond the first.
  SetVector(source, Node::kRotationId, 0, 45, 0);
  compound->CopyTransformToGenerated(source);
  EXPECT_VECTOR_NEAR(compound->GetGenerated(2)->GetXFormAttributes()->GetVector(Node::kRotationId), 0, 45, 0);

  // Clears the generated list and destroys the copies with their children, which brings the count
  // back to its earlier value. The source is not part of that and stays.
  compound->Regenerate(false);
  EXPECT_EQ(compound->GetGeneratedCount(), 0);
  EXPECT_EQ(Library().GetObjectCount(), before);
  EXPECT_FALSE(compound->CreateGeneratedCopies(2, nullptr));
}

// Tag steps are 1.0, 2.0 and 3.0. Collapsing up to the second one takes the base from 0.0 to 1.0 +
// 2.0 = 3.0 and leaves the third tag in the list.
TEST_F(NodeHierarchyTest, CollapseTagsAppliesAndRemovesUpToTheGivenTag) {
  auto* editable = static_cast<TestEditable*>(document.Add(TestEditable::kClassId));
  editable->SetGeometry(new NumberGeometry(0.0));
  TestTag* tags[3];
  for (int i = 0; i < 3; ++i) {
    tags[i] = static_cast<TestTag*>(document.Add(TestTag::kClassId));
    tags[i]->step = i + 1.0;
    Node::AddTag(editable, tags[i], nullptr);
  }
  const std::int32_t third = tags[2]->GetObjectId();
  EXPECT_EQ(editable->CollapseTags(tags[1], nullptr), editable);
  EXPECT_DOUBLE_EQ(editable->Base(), 3.0);
  ASSERT_EQ(editable->GetTagCount(), 1);
  EXPECT_EQ(editable->GetTag(0)->GetObjectId(), third);

  // A node that cannot become editable keeps its tags.
  Node* plain = document.Add(ClassId::Node);
  Node* tag = document.Add(TestTag::kClassId);
  Node::AddTag(plain, tag, nullptr);
  // The same node comes back whether or not anything was collapsed, so the result alone does not
  // tell; the remaining tag does.
  EXPECT_EQ(plain->CollapseTags(nullptr, nullptr), plain);
  EXPECT_EQ(plain->GetTagCount(), 1);
}

// The tag list holds the node's own id in front of a real tag. Destroying whatever an entry names
// would destroy the node in the middle of its own collapse.
TEST_F(NodeHierarchyTest, CollapseTagsEndsWhenATagListNamesItsOwnNode) {
  auto* editable = static_cast<TestEditable*>(document.Add(TestEditable::kClassId));
  editable->SetGeometry(new NumberGeometry(0.0));
  auto* tag = static_cast<TestTag*>(document.Add(TestTag::kClassId));
  tag->step = 2.0;
  Data* self = editable->GetNodeGroup()->GetOrAddArrayItem(Node::kTagsId, 0);
  ASSERT_NE(self, nullptr);
  // Written before AddTag, so that the self reference is at index 0 and has to be passed to reach
  // the real tag at index 1.
  self->SetInt32(editable->GetObjectId());
  Node::AddTag(editable, tag, nullptr);
  ASSERT_EQ(editable->GetTagCount(), 2);

  // With nullptr as the last tag the whole list is worked through: the step of 2.0 is applied,
  // both entries go and the node itself survives.
  EXPECT_EQ(editable->CollapseTags(nullptr, nullptr), editable);
  EXPECT_DOUBLE_EQ(editable->Base(), 2.0);
  EXPECT_EQ(editable->GetTagCount(), 0);
  EXPECT_EQ(Library().FindObject(editable->GetObjectId()), editable);
}

// Writes one document to a stream and merges it into another. The source's top-level node must end
// up below the existing root, behind the child already there.
TEST_F(NodeHierarchyTest, MergeAppendsTopLevelNodesToTheRootAndDropsWhatWasNotMerged) {
  SceneDocument source;
  TestProgram().currentDocument = &source;
  Node* sourceRoot = source.MakeRoot();
  Node* top = source.Add(ClassId::NodeGroup);
  Node* child = source.Add(ClassId::Node);
  Node::AddChild(sourceRoot, top, nullptr);
  Node::AddChild(top, child, nullptr);
  // Neither id belongs to an object in the source. They travel in the written lists, and the
  // merged node must come out with one child and no tags.
  AppendRawId(top, Node::kChildrenId, 5000);
  AppendRawId(top, Node::kTagsId, 123456789);
  MemoryStream stream;
  ASSERT_TRUE(source.GetClassLibrary()->Write(stream));

  // Makes the fixture's document current again before it is filled. It also keeps the program from
  // pointing at the local source document after the test ends.
  TestProgram().currentDocument = &document;
  Node* root = document.MakeRoot();
  Node* existing = document.Add(ClassId::Node);
  Node::AddChild(root, existing, nullptr);
  // Writing leaves the position at the end of the data, so the stream has to be rewound before
  // Merge can read it.
  stream.SetPosition(0);
  MergeOptions options;
  options.optionBits = MergeOptions::kNodes;
  ASSERT_TRUE(Library().Merge(stream, options));

  ASSERT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(root->GetChild(0), existing);
  Node* merged = root->GetChild(1);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetParent(), root);
  ASSERT_EQ(merged->GetChildCount(), 1);
  EXPECT_EQ(merged->GetChild(0)->GetParent(), merged);
  EXPECT_EQ(merged->GetTagCount(), 0);
}

// With the extra option the merged node is not attached to the root directly, as in the test
// above, but to a new group named "Merge" that becomes the root's child.
TEST_F(NodeHierarchyTest, MergeGroupHangsUnderTheRoot) {
  SceneDocument source;
  TestProgram().currentDocument = &source;
  Node* sourceRoot = source.MakeRoot();
  Node::AddChild(sourceRoot, source.Add(ClassId::Node), nullptr);
  MemoryStream stream;
  ASSERT_TRUE(source.GetClassLibrary()->Write(stream));

  TestProgram().currentDocument = &document;
  Node* root = document.MakeRoot();
  stream.SetPosition(0);
  MergeOptions options;
  options.optionBits = MergeOptions::kNodes | MergeOptions::kGroupUnderNode;
  ASSERT_TRUE(Library().Merge(stream, options));
  ASSERT_EQ(root->GetChildCount(), 1);
  Node* group = root->GetChild(0);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->IsGroup());
  EXPECT_EQ(group->GetName(), String(u"Merge"));
  ASSERT_EQ(group->GetChildCount(), 1);
  EXPECT_EQ(group->GetChild(0)->GetParent(), group);
}

}  // namespace
}  // namespace QEL::test
