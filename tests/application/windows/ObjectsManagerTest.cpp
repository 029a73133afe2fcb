/*
 * Runs the object manager window against a live document and checks its tree, drag and drop, tag
 * and scene commands, and the info window it opens. The fixture starts the library and builds a
 * small named scene, and each test then creates its own window over it. Tests hand drag records,
 * messages and command ids straight to the window instead of simulating input. Results are read
 * back from the node hierarchy, the node selection, the undo history and the window registry, so a
 * test covers both the window and the document behind it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../files/RunningLibrary.h"
#include "application/windows/WindowManagerNodes.h"
#include "application/windows/WindowNodeInfo.h"
#include "library/gui/ManagerWindow.h"
#include "library/core/Messages.h"
#include "library/data/ClassRegistry.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/DragSource.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"
#include "library/view/ControlTreeNode.h"

namespace QEL::test {
namespace {

// root -> group A (two tags) -> B, root -> group C -> D, root -> cube E (one tag),
// root -> extrude X -> circle P.
class ObjectsManager : public RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
    DocumentScene& scene = *Current();
    // Taken before the first add, so it holds just the children a new document starts with. Rooted
    // puts these in front of the nodes a test expects.
    initial = Children(Root());
    // The order of the adds fixes the order under the root: A, C, E, X. The row indexes and the
    // expected child lists below depend on it.
    a = AddGroup(scene, u"A");
    c = AddGroup(scene, u"C");
    b = Add(0x1521, u"B", a);
    d = Add(0x1521, u"D", c);
    e = Add(0x1521, u"E", Root());
    x = Add(0x1532, u"X", Root());
    p = Add(0x1720, u"P", x);
    tagA1 = AddTagTo(a, u"A1");
    tagA2 = AddTagTo(a, u"A2");
    tagE = AddTagTo(e, u"E1");
    // The helpers return null on failure. A fatal failure in SetUp keeps the test body from
    // running, so the tests use these pointers unchecked.
    ASSERT_TRUE(a && b && c && d && e && x && p && tagA1 && tagA2 && tagE);
    scene.GetClassLibrary()->Update();
  }

  Node* Root() const { return Node::FromObject(Current()->GetRootNode()); }
  // The root's children after those a new document starts with.
  std::vector<Node*> Rooted(std::initializer_list<Node*> nodes) const {
    std::vector<Node*> children = initial;
    children.insert(children.end(), nodes.begin(), nodes.end());
    return children;
  }
  // Creates a node by class id, registers it with the class library, and then links it under the
  // parent. A failed creation or a null parent gives null, which the caller has to check.
  Node* Add(std::int32_t classId, const char16_t* name, Node* parent) const {
    Node* node = Node::FromObject(CreateObjectOfClass(Current(), nullptr, classId));
    if (!node || !parent) return nullptr;
    Current()->GetClassLibrary()->AddObject(node, nullptr);
    node->SetName(name);
    Node::AddChild(parent, node, nullptr);
    return node;
  }
  Node* AddTagTo(Node* owner, const char16_t* name) const {
    Node* tag = Node::FromObject(CreateObjectOfClass(Current(), nullptr, 0x1810));
    if (!tag || !owner) return nullptr;
    Current()->GetClassLibrary()->AddObject(tag, nullptr);
    tag->SetName(name);
    Node::AddTag(owner, tag, nullptr);
    return tag;
  }
  static std::vector<Node*> Children(const Node* node) {
    std::vector<Node*> children;
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) children.push_back(node->GetChild(i));
    return children;
  }
  // Replaces the node selection with the given nodes, in that order. An empty list leaves nothing
  // selected.
  void Select(std::initializer_list<Node*> nodes) const {
    ClassLibrary* objects = Current()->GetClassLibrary();
    objects->DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
    for (Node* node : nodes) objects->AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  }

  // A drag record of the dragged objects over a row of the target or over one of its tags.
  struct Drag {
    // The selection keeps the addresses of source, item and cell, which are members of the same
    // Drag. A copied record would still point into the one it came from, so build it in place and
    // keep it alive during the call. A null row or tag adds no entry, and with both null the
    // record means the space below the last row.
    Drag(std::initializer_list<Node*> dragged, Node* row, Node* tag, bool insert)
        : selection(TreeSelection::kDragOver), item(u"", -1, false, false), cell(u"", -1, false) {
      for (Node* node : dragged) source.objects.Add(node);
      selection.dragList = &source;
      item.SetObject(row);
      cell.SetObject(tag);
      if (row) selection.items.Add(&item);
      if (tag) selection.cells.Add(&cell);
      // With margin set the drop goes in front of the row; without it the drop goes onto the row.
      selection.margin = insert;
      // Column 0 stands for being over a tag cell, -1 for being over no cell.
      selection.column = tag ? 0 : -1;
    }
    DragSource source;
    TreeSelection selection;
    TreeItem item;
    TreeListItem cell;
  };

  Node *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *x = nullptr, *p = nullptr;
  Node *tagA1 = nullptr, *tagA2 = nullptr, *tagE = nullptr;
  std::vector<Node*> initial;
};

TEST_F(ObjectsManager, TheRowsFollowTheHierarchyWithTheTagsAsCellsInOrder) {
  WindowManagerNodes window(nullptr);
  // Sent by hand, so that the rows read below show the scene SetUp built.
  window.OnMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  TreeItem* root = window.GetTree()->GetRoot();
  // The fixture's rows follow the initial ones: A is at first, C at first + 1, E at first + 2 and
  // X at first + 3.
  const std::int32_t first = static_cast<std::int32_t>(initial.size());
  ASSERT_EQ(root->GetChildCount(), first + 4);
  const TreeItem* rowA = root->GetChild(first);
  EXPECT_EQ(rowA->GetText(), String(u"A"));
  EXPECT_EQ(rowA->GetObject(), a);
  ASSERT_EQ(rowA->GetCellCount(), 2);
  EXPECT_EQ(rowA->GetCell(0)->GetObject(), tagA1);
  EXPECT_EQ(rowA->GetCell(1)->GetText(), String(u"A2"));
  ASSERT_EQ(rowA->GetChildCount(), 1);
  EXPECT_EQ(rowA->GetChild(0)->GetObject(), b);
  EXPECT_EQ(root->GetChild(first + 3)->GetChild(0)->GetObject(), p);
  EXPECT_EQ(window.GetTree()->GetColumnCount(), 2);
}

TEST_F(ObjectsManager, TheDropTestRefusesCyclesTagMixturesAndParentsThatRefuse) {
  WindowManagerNodes window(nullptr);
  struct Row {
    const char* what;
    std::initializer_list<Node*> dragged;
    Node* row;
    Node* tag;
    bool insert;
    // The expected answer of CanDropObjects. In this table 0 refuses the drop, 1 inserts before
    // the row, 2 makes the nodes children of the row, or of the root when there is no row, and 3
    // moves tags.
    std::int32_t kind;
  };
  // A onto B is refused because B is a child of A and the move would close a cycle. A before P is
  // refused although no cycle arises, since A would become a child of the extrude X. A tag may
  // move among the tags of its owner or onto the owner's row, but not to another owner.
  const Row rows[] = {
      {"A onto B", {a}, b, nullptr, false, 0},
      {"A onto A", {a}, a, nullptr, false, 0},
      {"A onto the cube E", {a}, e, nullptr, false, 0},
      {"a tag onto another owner's tag", {tagA1}, nullptr, tagE, false, 0},
      {"a tag and a node onto a tag", {tagA1, b}, nullptr, tagA2, false, 0},
      {"a tag onto itself", {tagA1}, nullptr, tagA1, false, 0},
      {"a tag onto a tag of its owner", {tagA2}, nullptr, tagA1, false, 3},
      {"a tag onto its owner's row", {tagA2}, a, nullptr, false, 3},
      {"a tag onto another row", {tagA2}, c, nullptr, false, 0},
      {"below the last row", {b}, nullptr, nullptr, false, 2},
      {"a tag below the last row", {tagE}, nullptr, nullptr, false, 0},
      {"E onto C", {e}, c, nullptr, false, 2},
      {"A before E", {a}, e, nullptr, true, 1},
      {"A before the profile P", {a}, p, nullptr, true, 0},
  };
  for (const Row& row : rows) {
    Drag drag(row.dragged, row.row, row.tag, row.insert);
    EXPECT_EQ(window.CanDropObjects(drag.selection), row.kind) << row.what;
  }
}

TEST_F(ObjectsManager, DropsMoveInDragOrderAndOneUndoRestoresHierarchyAndSelection) {
  WindowManagerNodes window(nullptr);
  ManagerHistory& history = *Current()->GetHistory();
  ClassLibrary& objects = *Current()->GetClassLibrary();
  struct Row {
    const char* what;
    std::initializer_list<Node*> dragged;
    Node* row;
    bool insert;
    Node* parent;
    std::vector<Node*> children;
  };
  // The lists give the order after the drop. C starts with D alone, so A and E dropped before D
  // give A, E, D. A dropped before E leaves its place in front of C, which gives C, A, E, X after
  // the initial children.
  const Row rows[] = {
      {"A before E", {a}, e, true, Root(), Rooted({c, a, e, x})},
      {"A and E before D", {a, e}, d, true, c, {a, e, d}},
      {"B below the last row", {b}, nullptr, false, Root(), Rooted({a, c, e, x, b})},
      {"E onto C", {e}, c, false, c, {d, e}},
  };
  for (const Row& row : rows) {
    // Gives undo a known selection to bring back. B is selected even where other nodes are
    // dragged, so selection and drag list are independent.
    Select({b});
    const std::vector<Node*> rootBefore = Children(Root());
    const std::vector<Node*> cBefore = Children(c);
    const std::vector<Node*> aBefore = Children(a);
    Drag drag(row.dragged, row.row, nullptr, row.insert);
    // Read after the selection is set, so the difference counts the drop alone.
    const std::int32_t steps = history.GetUndoCount();
    window.DropObjects(drag.selection);
    EXPECT_EQ(history.GetUndoCount(), steps + 1) << row.what;
    EXPECT_EQ(Children(row.parent), row.children) << row.what;
    // Besides being checked, the undo puts the scene back for the next row, whose expected list
    // assumes the hierarchy from SetUp.
    history.Undo();
    EXPECT_EQ(Children(Root()), rootBefore) << row.what;
    EXPECT_EQ(Children(c), cBefore) << row.what;
    EXPECT_EQ(Children(a), aBefore) << row.what;
    EXPECT_TRUE(objects.IsSelected(ClassLibrary::kSelectionNodes, b)) << row.what;
    EXPECT_EQ(objects.GetSelectedCount(ClassLibrary::kSelectionNodes), 1) << row.what;
  }
}

TEST_F(ObjectsManager, TagsDroppedOnATagLandInFrontOfItInDragOrder) {
  WindowManagerNodes window(nullptr);
  Node* tagA3 = AddTagTo(a, u"A3");
  // The tags start as A1, A2, A3. Dragging A3 and then A1 onto A2 has to give A3, A1, A2, which
  // keeps the drag order and not the old tag order.
  Drag drag({tagA3, tagA1}, nullptr, tagA2, false);
  ASSERT_EQ(window.CanDropObjects(drag.selection), 3);
  window.DropObjects(drag.selection);
  ASSERT_EQ(a->GetTagCount(), 3);
  EXPECT_EQ(a->GetTag(0), tagA3);
  EXPECT_EQ(a->GetTag(1), tagA1);
  EXPECT_EQ(a->GetTag(2), tagA2);
  Current()->GetHistory()->Undo();
  EXPECT_EQ(a->GetTag(0), tagA1);
  EXPECT_EQ(a->GetTag(2), tagA3);
}

TEST_F(ObjectsManager, AddTagGivesEverySelectedSurfaceItsOwnCopyAndDropsTheTemplate) {
  WindowManagerNodes window(nullptr);
  ClassLibrary& objects = *Current()->GetClassLibrary();
  Select({b, d});
  // B's count is taken before the command, which also makes it the index of the new tag. D starts
  // without tags, so its copy is at index 0.
  const std::int32_t tagsB = b->GetTagCount();
  window.OnWindowCommand(0x4300);
  ASSERT_EQ(b->GetTagCount(), tagsB + 1);
  ASSERT_EQ(d->GetTagCount(), 1);
  Node* onD = d->GetTag(0);
  EXPECT_NE(b->GetTag(tagsB), onD);
  // After the command the copy on D, the last surface selected, is the sole selected node.
  EXPECT_EQ(objects.GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
  EXPECT_EQ(objects.GetSelected(ClassLibrary::kSelectionNodes, 0), onD);
  EXPECT_EQ(CountNamed(*Current(), u"Bend"), 0) << "the template is gone, the copies are renamed";
  // rfind with position 0 tests for a prefix, so the rest of the label may vary.
  EXPECT_EQ(Current()->GetHistory()->GetUndo(0)->GetLabel().ToUtf8().rfind("Add Tag - ", 0), 0u);

  // Only the root, or only a camera: nothing attaches.
  Node* camera = Add(0x1200, u"Camera", Root());
  ASSERT_NE(camera, nullptr);
  // Counted once the camera exists. An unchanged count then shows that no template stays in the
  // document when nothing can take the tag.
  const std::int32_t count = objects.GetObjectCount();
  for (Node* only : {Root(), camera}) {
    Select({only});
    window.OnWindowCommand(0x4300);
    EXPECT_EQ(camera->GetTagCount(), 0);
    EXPECT_EQ(objects.GetObjectCount(), count);
  }
}

TEST_F(ObjectsManager, TheSceneCommandsOfTheMenusChangeTheScene) {
  WindowManagerNodes window(nullptr);
  Select({e});
  EXPECT_TRUE(window.IsCommandEnabled(0x4001));
  EXPECT_TRUE(window.IsCommandEnabled(0x4300));
  EXPECT_FALSE(window.IsCommandEnabled(0x4150));
  window.OnWindowCommand(0x4001);
  // E is gone and was the whole selection, so the delete and add tag commands must now be
  // disabled.
  EXPECT_EQ(Children(Root()), Rooted({a, c, x}));
  EXPECT_FALSE(window.IsCommandEnabled(0x4001));
  EXPECT_FALSE(window.IsCommandEnabled(0x4300));
  Select({b});
  window.OnWindowCommand(0x4122);
  // The count stays at 1 because the new group takes B's place under A; the pointer comparison
  // tells the two apart.
  ASSERT_EQ(a->GetChildCount(), 1);
  EXPECT_NE(a->GetChild(0), b) << "B went into a new group";
}

TEST_F(ObjectsManager, TheInfoWindowCountsTheSelectionAndASecondCommandBringsItForward) {
  WindowManagerNodes window(nullptr);
  Select({});
  window.OnWindowCommand(0x4160);
  ManagerWindow* registry = library->windows;
  auto* info = dynamic_cast<WindowNodeInfo*>(registry->FindWindow(WindowNodeInfo::kClassId));
  ASSERT_NE(info, nullptr);
  for (const std::int32_t id : {0x1100, 0x1110, 0x1120, 0x1130}) EXPECT_EQ(info->GetStatistic(id), 0) << id;
  Select({e});
  // The open window is told of the change by message; the test does not count on the selection
  // alone to refresh its numbers.
  info->OnMessage(MESSAGE_DOCUMENT_CHANGED, 0);
  EXPECT_EQ(info->GetStatistic(WindowNodeInfo::kNodesId), 1);
  // A cube has 8 corners and 6 faces.
  EXPECT_EQ(info->GetStatistic(WindowNodeInfo::kVerticesId), 8);
  EXPECT_EQ(info->GetStatistic(WindowNodeInfo::kFacesId), 6);
  EXPECT_GT(info->GetStatistic(WindowNodeInfo::kMemoryId), 0);
  const std::int32_t windows = registry->GetWindowCount();
  window.OnWindowCommand(0x4160);
  // The same count and, below, the same pointer show that the second command reused the open
  // window.
  EXPECT_EQ(registry->GetWindowCount(), windows);
  EXPECT_EQ(registry->FindWindow(WindowNodeInfo::kClassId), info);
  // All nodes, the root never among them.
  WindowNodeInfo all(WindowNodeInfo::kAllNodes);
  std::int32_t nodes = 0;
  for (std::int32_t i = 0; i < Current()->GetClassLibrary()->GetObjectCount(); ++i) {
    Node* node = Node::FromObject(Current()->GetClassLibrary()->GetObject(i));
    // The mask keeps the class id's top digit. Both 0x1521 and the tag id 0x1810 give 0x1000, so
    // tags count as nodes here, while a material such as 0x3010 gives 0x3000 and does not.
    nodes += node && (node->GetClassId() & 0xF000) == 0x1000 && !node->IsRoot();
  }
  EXPECT_EQ(all.GetStatistic(WindowNodeInfo::kNodesId), nodes);
}

}  // namespace
}  // namespace QEL::test
