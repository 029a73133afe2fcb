// Scenes whose relation lists come from damaged or foreign files: stale, negative, huge
// and looping ids, mutated payloads and merged files without a root.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "../NodeTestFixture.h"
#include "library/core/MemoryStream.h"
#include "library/data/MergeOptions.h"

namespace QEL::test {
namespace {

// A test builds a small scene, damages its ids or its bytes, loads the result into a second
// document and runs Exercise on it. The program's currentDocument is shared state: it is pointed
// at each document while that one is in use and back at the fixture's before the local document is
// destroyed.
class NodeSceneReaderTest : public SceneTest {
 protected:
  // Root, a group with a child and a tag on the child.
  struct Scene {
    Node* root;
    Node* group;
    Node* child;
    Node* tag;
  };

  static Scene Build(SceneDocument& into) {
    Scene scene{};
    scene.root = into.MakeRoot();
    scene.group = into.Add(ClassId::NodeGroup);
    scene.child = into.Add(ClassId::Node);
    scene.tag = into.Add(TestTag::kClassId);
    Node::AddChild(scene.root, scene.group, nullptr);
    Node::AddChild(scene.group, scene.child, nullptr);
    Node::AddTag(scene.child, scene.tag, nullptr);
    return scene;
  }

  // Everything a user does to a loaded scene: it must end and leave the store consistent.
  void Exercise(SceneDocument& loaded) {
    TestProgram().currentDocument = &loaded;
    ClassLibrary& library = *loaded.GetClassLibrary();
    Node* root = Node::FromObject(loaded.GetRootNode());
    // The count is asked for again in every round, so the loop keeps to the library's size even if
    // a call below changes it.
    for (std::int32_t i = 0; i < library.GetObjectCount(); ++i) {
      Node* node = Node::FromObject(library.GetObject(i));
      // The library can hold objects that are not nodes; FromObject gives null for them.
      if (!node) continue;
      // The calls up and down the tree would not return if the reader had let a looping id
      // through.
      node->IsAncestorSelected(true);
      node->IsDescendantSelected(true);
      node->IsHighlighted();
      node->GetBounds(Matrix::Identity());
      node->Draw(nullptr);
      // The handles belong to the caller. Deleting null does nothing, so a node without handles
      // needs no check.
      delete node->GetHandles(nullptr);
      node->SetChangeFlags(BaseClass::kAllChanged);
    }
    library.Update();
    // A damaged payload can load without yielding a root, and then there is no tree to edit.
    if (root) {
      Node::SelectTree(root, ClassId::Node, ClassIdMask::Family, nullptr);
      root->FoldTree(nullptr);
      if (Node* first = root->GetChild(0)) {
        // The copy is hung under the root too, so the deletion below also has to deal with
        // duplicated relations.
        Node* copy = Node::FromObject(first->Duplicate(&loaded, nullptr, true));
        if (copy) Node::AddChild(root, copy, nullptr);
      }
      auto* command = new HistoryCommand(u"Delete");
      // Pushed while still empty: the deletions below are recorded into it through the pointer,
      // and the history keeps it afterwards.
      loaded.GetHistory()->PushUndo(command);
      while (root->GetChildCount() > 0) {
        const std::int32_t count = root->GetChildCount();
        root->DeleteChild(0, command);
        // Every round must shorten the list or the loop would not end. If DeleteChild leaves the
        // count as it was, the entry is detached instead.
        if (root->GetChildCount() == count) root->DetachChild(0, nullptr);
      }
      loaded.GetHistory()->Undo();
      // Redo repeats the deletion that Undo took back, so the root ends without children. The test
      // of bad ids counts on that.
      loaded.GetHistory()->Redo();
    }
    TestProgram().currentDocument = &document;
  }
};

TEST_F(NodeSceneReaderTest, BadIdsInRelationListsAreSurvived) {
  // These two only mark a case. The ids they mean exist only after Build, so they are exchanged
  // for the child's and the group's id inside the loop.
  const std::int32_t self = -1000;
  const std::int32_t parentOfOwner = -1001;
  const std::int32_t badIds[] = {9999, -7, INT32_MAX, INT32_MIN, 0, self, parentOfOwner};
  for (std::int32_t bad : badIds) {
    SceneDocument source;
    TestProgram().currentDocument = &source;
    Scene scene = Build(source);
    const std::int32_t id = bad == self ? scene.child->GetObjectId() : bad == parentOfOwner ? scene.group->GetObjectId() : bad;
    // Written as raw ids because AddChild takes nodes, and an id such as 9999 need not have one.
    // The child's own id makes it its own child, and a second entry in the group's list; the
    // group's id makes a loop from group to child and back, and lists the group under itself.
    for (std::int32_t list : {Node::kChildrenId, Node::kTagsId, Node::kGeneratedNodesId}) AppendRawId(scene.child, list, id);
    AppendRawId(scene.group, Node::kChildrenId, id);
    // Damages the opposite direction as well: the tag's parent id no longer names the child that
    // lists it.
    scene.tag->GetNodeGroup()->SetInt32(Node::kParentId, id);
    const std::vector<std::uint8_t> bytes = StoreRecord(source);
    const std::int32_t rootId = scene.root->GetObjectId();

    SceneDocument loaded;
    TestProgram().currentDocument = &loaded;
    ASSERT_TRUE(ReadStore(loaded, bytes, rootId)) << bad;
    Exercise(loaded);
    Node* root = Node::FromObject(loaded.GetRootNode());
    ASSERT_NE(root, nullptr) << bad;
    EXPECT_EQ(root->GetChildCount(), 0) << bad;
    TestProgram().currentDocument = &document;
  }
}

// Has no expectation on the result: refusing the bytes is as good as loading them. The test passes
// when neither the reading nor the use of what was read crashes or hangs.
TEST_F(NodeSceneReaderTest, EveryMutatedPayloadLoadsOrFailsAndStaysUsable) {
  SceneDocument source;
  TestProgram().currentDocument = &source;
  Scene scene = Build(source);
  AppendRawId(scene.child, Node::kChildrenId, 77);
  const std::vector<std::uint8_t> bytes = StoreRecord(source);
  const std::int32_t rootId = scene.root->GetObjectId();
  // Every fourth byte, turned over completely or in its lowest bit by turns.
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::vector<std::uint8_t> mutated = bytes;
    // Byte 0 is flipped with 0xFF, byte 4 with 0x01, byte 8 with 0xFF again. Neither mask is zero,
    // so the byte is certain to change.
    mutated[i] ^= (i / 4) % 2 ? 0x01 : 0xFF;
    SceneDocument loaded;
    TestProgram().currentDocument = &loaded;
    if (ReadStore(loaded, mutated, rootId)) Exercise(loaded);
    TestProgram().currentDocument = &document;
  }
}

TEST_F(NodeSceneReaderTest, MergedFileWithoutARootHangsItsNodesUnderThisRoot) {
  SceneDocument source;
  TestProgram().currentDocument = &source;
  // No MakeRoot here: the group is the topmost node of the file, and the merge has to find it
  // without a root to start from.
  Node* top = source.Add(ClassId::NodeGroup);
  Node* child = source.Add(ClassId::Node);
  Node* tag = source.Add(TestTag::kClassId);
  Node::AddChild(top, child, nullptr);
  Node::AddTag(child, tag, nullptr);
  AppendRawId(top, Node::kChildrenId, 31337);
  const std::vector<std::uint8_t> bytes = StoreRecord(source);

  for (std::int32_t bits : {MergeOptions::kNodes, MergeOptions::kNodes | MergeOptions::kGroupUnderNode}) {
    SceneDocument target;
    TestProgram().currentDocument = &target;
    Node* root = target.MakeRoot();
    MemoryStream stream;
    stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Rewound so that the merge starts at the first byte written.
    stream.SetPosition(0);
    MergeOptions options;
    options.optionBits = bits;
    ASSERT_TRUE(target.GetClassLibrary()->Merge(stream, options));
    // The merged group, after the merge group when one is asked for; never the tag or child.
    const std::int32_t expected = bits & MergeOptions::kGroupUnderNode ? 2 : 1;
    ASSERT_EQ(root->GetChildCount(), expected) << bits;
    // The last child in both rounds: index 0 for a plain merge, index 1 when the merge group
    // stands before it.
    Node* merged = root->GetChild(expected - 1);
    ASSERT_NE(merged, nullptr);
    // Exactly one child: the entry 31337 added to the group's list must have been dropped.
    ASSERT_EQ(merged->GetChildCount(), 1) << bits;
    Node* mergedChild = merged->GetChild(0);
    ASSERT_NE(mergedChild, nullptr);
    EXPECT_EQ(mergedChild->GetTagCount(), 1);
    // Checks the way back as well: the tag's parent has to be the merged child and not a node of
    // the source.
    EXPECT_EQ(mergedChild->GetTag(0)->GetParent(), mergedChild);
    Exercise(target);
    TestProgram().currentDocument = &document;
  }
}

}  // namespace
}  // namespace QEL::test
