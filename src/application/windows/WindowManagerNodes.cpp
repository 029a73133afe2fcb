/*
 * Shows the node hierarchy of the current scene as a tree, with a row for each node and a cell in
 * that row for each of its tags, and turns what the user does there into changes of the scene. The
 * tree's contents are copied from the scene on request, and its rows and cells carry their
 * objects, so an action on the tree is led back to nodes through those pointers. Selections, drops
 * and added tags first push a history step and then hand it to the calls that change something.
 * Afterwards a structure change is broadcast, which refills this tree as well, so rows must not be
 * touched after that point.
 */
#include "application/windows/WindowManagerNodes.h"

#include <initializer_list>
#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/Shortcut.h"
#include "application/windows/WindowNodeInfo.h"
#include "library/core/Array.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/DragSource.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowServices.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"
#include "library/nodes/Node.h"
#include "library/view/ControlTreeNode.h"

namespace QEL {

namespace {

// Nodes and tags share this one selection list, so code that reads it has to tell them apart with
// IsTag.
constexpr std::int32_t kSelection = ClassLibrary::kSelectionNodes;
constexpr std::int32_t kSeparator = -1;
constexpr std::int32_t kMenuStrings = 0x10;
constexpr std::uint32_t kAsked = MenuData::kAskListeners;
// The low sixteen flags together: moved or retagged nodes are marked as changed in all of these
// respects rather than in chosen ones.
constexpr std::int32_t kAllChanged = 0xFFFF;
constexpr char16_t kDropLabel[] = u"Objects Drag and Drop Operation";

// Pairs a menu command with the class of the tag that it creates.
struct TagCommand {
  std::int32_t commandId;
  std::int32_t classId;
};

// A command without a row here is not a tag command. 0x4307, for example, creates class 0x1817.
constexpr TagCommand kTagCommands[] = {
    {0x4200, 0x1910}, {0x4201, 0x1911}, {0x4202, 0x1912}, {0x4203, 0x1913}, {0x4204, 0x1914}, {0x4205, 0x1915},
    {0x4206, 0x1916}, {0x4300, 0x1810}, {0x4301, 0x1811}, {0x4302, 0x1812}, {0x4303, 0x1813}, {0x4304, 0x1814},
    {0x4305, 0x1815}, {0x4306, 0x1816}, {0x4307, 0x1817}, {0x4308, 0x1818}, {0x430A, 0x181A}, {0x4400, 0x1A10},
    {0x4401, 0x1A11},
};

// Both ends belong to the range: 0x1500 and 0x15FF both count as surfaces below.
bool InRange(std::int32_t classId, std::int32_t first, std::int32_t last) { return classId >= first && classId <= last; }
bool IsSurface(const BaseClass* object) { return object && InRange(object->GetClassId(), 0x1500, 0x15FF); }
bool IsCurve(const BaseClass* object) { return object && InRange(object->GetClassId(), 0x1700, 0x17FF); }

// The step goes on the undo stack while it is still empty; the caller fills it by passing it to
// each change. When memory runs out nothing is pushed and the result is null.
HistoryCommand* PushStep(DocumentScene& scene, const String& label) {
  auto* step = new (std::nothrow) HistoryCommand(label);
  if (step) scene.GetHistory()->PushUndo(step);
  return step;
}

// Entries of the class 0x20 unless they are the history's; kSeparator is a separator.
void AddEntries(MenuData* menu, std::initializer_list<std::int32_t> ids, bool asked) {
  for (const std::int32_t id : ids) {
    if (id == kSeparator) {
      MenuData::AddSeparator(menu);
      continue;
    }
    // The label is looked up by class and id together: 0x1102 under the class 0x10, 0x4100 under
    // the class of this window.
    const bool history = id >= 0x1100 && id <= 0x1103;
    MenuData::AddItemById(menu, history ? kMenuStrings : WindowManagerNodes::kClassId, id, asked ? kAsked : 0);
  }
}

void AddHistoryEntries(MenuData* menu) { AddEntries(menu, {0x1100, 0x1101, 0x1102, 0x1103}, true); }

// Shared by the menu bar and the context menu; only the menu bar asks for 0x4110, which scrolls
// the tree to the selection.
void AddNodeEntries(MenuData* menu, bool withScroll) {
  AddEntries(menu, {0x4100, 0x4102, 0x4103}, true);
  MenuData::AddSeparator(menu);
  AddEntries(menu, {0x4130, 0x4131, 0x4138, 0x4139}, true);
  MenuData::AddSeparator(menu);
  if (withScroll) {
    AddEntries(menu, {0x4110}, true);
    MenuData::AddSeparator(menu);
  }
  AddEntries(menu, {0x4120, 0x4121, 0x4122, 0x4123, kSeparator, 0x4140, 0x4141, kSeparator, 0x4160, 0x4161}, false);
}

// The owner a selected tag stands for, else the object itself as a node.
Node* OwnerOrSelf(BaseClass* object) {
  // The result is null for an object that is no node and for a tag without a parent, so callers
  // test it.
  Node* node = Node::FromObject(object);
  if (node && node->IsTag()) return node->GetParent();
  return node;
}

}  // namespace

// The tree and the menu are set up before the native window is created. The window is registered
// even if that creation fails; the destructor takes it off the list in either case, and CreateCopy
// detects the failure by the missing handle.
WindowManagerNodes::WindowManagerNodes(Frame* parentFrame) : Window(parentFrame) {
  title = u"Objects Manager";
  SetSizeLimits(200, 200, -1, -1);
  // Without memory the window goes on without a tree, which is why the methods below test the
  // pointer before they use it.
  tree = new (std::nothrow) ControlTreeNode(this, ControlTree::kLayoutIcons, true);
  if (tree) {
    tree->SetStretch(true);
    tree->SetId(kTreeId);
    tree->Create(30, 150, 200, 200, 0);
    AddControl(tree);
  }
  SetMenuData(BuildMenuBar(), kMenuBarContext, false);
  if (parentFrame) {
    CreateChild(parentFrame, RectInt{0, 0, 480, 480}, kClassId, true, true);
  } else if (CreateTopLevel(kPlaceInWorkArea, title, RectInt{0, 0, 480, 480}, kClassId, true, false)) {
    Redraw(u"WindowManagerNodes", kRedrawAll);
  }
  RegisterOpenWindow(this);
}

WindowManagerNodes::~WindowManagerNodes() { UnregisterOpenWindow(this); }

// Returns null if the copy got no native window. A floating copy is passed through PlaceCopy,
// while a child stays where its frame puts it.
Window* WindowManagerNodes::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowManagerNodes(parentFrame);
  if (copy && (!copy->GetHostWindow() || !copy->GetHostWindow()->m_hWnd)) {
    delete copy;
    return nullptr;
  }
  return copy && !parentFrame ? PlaceCopy(copy) : copy;
}

// Entries appear in the order of these lists, not of their ids: 0x4307 stands before 0x4301. A tag
// command added here also needs a row in kTagCommands and a case in IsCommandEnabled.
MenuData* WindowManagerNodes::BuildMenuBar() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  MenuData* edit = MenuData::AddSubMenuById(root, kClassId, 0x410, -1);
  AddHistoryEntries(edit);
  AddEntries(edit, {kSeparator, 0x4000, 0x4001, kSeparator, 0x4010, 0x4020, 0x4030}, false);
  AddNodeEntries(MenuData::AddSubMenuById(root, kClassId, 0x420, -1), true);
  MenuData* tags = MenuData::AddSubMenuById(root, kClassId, 0x430, -1);
  AddEntries(MenuData::AddSubMenuById(tags, kClassId, 0x431, 10), {0x4200, 0x4201, 0x4202, 0x4203, 0x4204, 0x4205, 0x4206},
             false);
  AddEntries(MenuData::AddSubMenuById(tags, kClassId, 0x432, 11),
             {0x4300, 0x4302, 0x4303, 0x4304, 0x4307, 0x4301, 0x4306, 0x4305, 0x4308, 0x430A}, false);
  AddEntries(MenuData::AddSubMenuById(tags, kClassId, 0x433, 12), {0x4400, 0x4401}, false);
  return root;
}

// The caller owns the result and has to delete it, unlike the menu bar, which is handed to
// SetMenuData.
MenuData* WindowManagerNodes::BuildContextMenu() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  AddHistoryEntries(root);
  AddEntries(root, {kSeparator, 0x4000, 0x4001, kSeparator, 0x4010, 0x4020, 0x4030, kSeparator}, false);
  AddNodeEntries(root, false);
  return root;
}

// Returns -1 for a command that creates no tag; OnWindowCommand relies on this to go on to its
// other branches.
std::int32_t WindowManagerNodes::GetTagClassOfCommand(std::int32_t commandId) {
  for (const TagCommand& row : kTagCommands) {
    if (row.commandId == commandId) return row.classId;
  }
  return -1;
}

void WindowManagerNodes::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_MANAGER_NODES_REBUILD:
    case MESSAGE_UI_MANAGER_NODES_UPDATE:
      RebuildRows();
      Redraw(u"WindowManagerNodes", kRedrawAll);
      break;
    case MESSAGE_UI_MANAGER_NODES_SCROLL:
      if (tree) tree->ScrollToSelection();
      Redraw(u"WindowManagerNodes", kRedrawAll);
      break;
    default:
      break;
  }
}

// Only asks the tree to refill itself; the rows are made in GetListRows.
void WindowManagerNodes::RebuildRows() {
  if (tree) tree->SetValue(ControlTree::kValueRefill);
}

bool WindowManagerNodes::GetListColumns(Control* control) {
  if (!tree || control != tree) return false;
  // The old columns go first, or a second call would add the same pair again. Column 0 holds the
  // nodes and column 1 the tags, a split that DropOnRow depends on.
  tree->DeleteColumns();
  tree->AddColumn(new (std::nothrow) ColumnInfo(u"Objects", 200));
  tree->AddColumn(new (std::nothrow) ColumnInfo(u"Modifiers", 100));
  return true;
}

bool WindowManagerNodes::GetListRows(Control* control) {
  if (!tree || control != tree) return false;
  DocumentScene* scene = CurrentScene();
  Node* root = scene ? Node::FromObject(scene->GetRootNode()) : nullptr;
  // The scene root gets no row of its own: its children hang directly on the tree's root item.
  // Without a scene the tree stays empty, and the request still counts as answered.
  if (root) BuildTreeRows(root, tree->GetRoot());
  return true;
}

// Takes an entry from the stack, makes rows for the children of its node, and pushes each child
// with its new row so that its own children follow later.
void WindowManagerNodes::BuildTreeRows(Node* root, TreeItem* rootItem) {
  // Depth first with a stack of its own: a hierarchy read from a file may be deeper than the
  // call stack allows.
  struct Pending {
    Node* node;
    TreeItem* item;
  };
  Array<Pending> pending;
  pending.Add(Pending{root, rootItem});
  while (pending.GetCount() > 0) {
    // A copy, not a reference: the entry is removed at once, and the children pushed below reuse
    // its slot.
    const Pending next = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    // Marks where the children of this node begin on the stack, so that only they are reversed
    // below.
    const std::int32_t first = pending.GetCount();
    for (std::int32_t i = 0; i < next.node->GetChildCount(); ++i) {
      Node* child = next.node->GetChild(i);
      if (!child) continue;
      auto* row = new (std::nothrow) TreeItem(child->GetName(), child->GetIconId(), child->IsSelected(),
                                              child->IsExpanded());
      // Running out of memory here ends the whole build and keeps the rows made so far; a failed
      // cell only leaves out its tag.
      if (!row) return;
      for (std::int32_t t = 0; t < child->GetTagCount(); ++t) {
        Node* tag = child->GetTag(t);
        if (!tag) continue;
        auto* cell = new (std::nothrow) TreeListItem(tag->GetName(), tag->GetIconId(), tag->IsSelected());
        if (!cell) continue;
        cell->SetObject(tag);
        // A cell that the row did not accept still belongs to this method.
        if (!row->AddCell(cell)) delete cell;
      }
      row->SetObject(child);
      // A refused row is deleted, and since its node is not pushed, everything below that node is
      // left out too.
      if (!next.item->AddChild(row)) {
        delete row;
        continue;
      }
      pending.Add(Pending{child, row});
    }
    // The children are walked in list order.
    for (std::int32_t a = first, b = pending.GetCount() - 1; a < b; ++a, --b) {
      // Entries are taken from the end, so the new ones are reversed: children pushed as A, B, C
      // become C, B, A, and A is taken next. With first at 2, slots 2 and 4 change places and slot
      // 3 stays.
      const Pending swap = pending[a];
      pending[a] = pending[b];
      pending[b] = swap;
    }
  }
}

// Sorts the tree's actions by kind; actions of other controls go to the base class.
void WindowManagerNodes::ControlNotifyAction(Control* control, const ListAction& action) {
  if (!tree || control != tree) {
    Window::ControlNotifyAction(control, action);
    return;
  }
  // The cast holds only for actions sent by the tree, so the test of the control has to come
  // before it.
  const auto& selection = static_cast<const TreeSelection&>(action);
  switch (selection.GetKind()) {
    case TreeSelection::kSelectionChanged:
      // Only the selection changes here. Announcing it waits for kClickEnded, because the
      // announcement rebuilds the rows.
      ChangeSelection(selection);
      break;
    case TreeSelection::kExpandToggled:
      // The open state lives in the node, so that it survives the next rebuild.
      for (std::int32_t i = 0; i < selection.items.GetCount(); ++i) {
        TreeItem* item = selection.items[i];
        if (Node* node = item ? Node::FromObject(item->GetObject()) : nullptr) node->SetExpanded(item->IsExpanded());
      }
      break;
    case TreeSelection::kClickEnded:
      AnnounceSelection();
      break;
    case TreeSelection::kDragStart:
      CollectDragObjects(selection);
      break;
    case TreeSelection::kDragOver:
      // The verdict travels back to the tree in the action itself.
      selection.result = CanDropObjects(selection);
      break;
    case TreeSelection::kDragDrop:
      DropObjects(selection);
      // Has to come after the drop, as it replaces the rows that the drop still reads.
      AnnounceSelection();
      break;
    case TreeSelection::kRightRelease: {
      // The point is relative to the tree, while the menu wants screen coordinates: a tree at 300,
      // 200 and a point at 15, 40 give 315, 240.
      const PointInt screen{tree->GetScreenX() + selection.point.x, tree->GetScreenY() + selection.point.y};
      ControlNotifyContextMenu(control, &screen);
      break;
    }
    default:
      break;
  }
}

// Replaces the whole selection with the objects of the action's rows and cells; an action with
// neither clears it.
void WindowManagerNodes::ChangeSelection(const TreeSelection& selection) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  ClassLibrary* objects = scene->GetClassLibrary();
  HistoryCommand* step = PushStep(*scene, u"Selection change");
  // Must run before DeselectAll, while the former selection is still there to be recorded.
  objects->RecordSelectionChange(kSelection, step);
  objects->DeselectAll(kSelection, nullptr);
  for (std::int32_t i = 0; i < selection.items.GetCount(); ++i) {
    if (BaseClass* object = selection.items[i] ? selection.items[i]->GetObject() : nullptr)
      objects->AddToSelection(kSelection, object, nullptr);
  }
  for (std::int32_t i = 0; i < selection.cells.GetCount(); ++i) {
    if (BaseClass* object = selection.cells[i] ? selection.cells[i]->GetObject() : nullptr)
      objects->AddToSelection(kSelection, object, nullptr);
  }
  if (Services().KeepsSelectionCenter() && !objects->IsClosing()) scene->UpdateSelectionCenter(true);
}

// Call this last in an action. The parameter 0 equals kModeNode of the attribute manager.
void WindowManagerNodes::AnnounceSelection() {
  GetCommandHandler().SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, 0);
  // Rebuilds this tree too: the action's rows stay whole until its message has returned, and
  // nothing of the action is read after this.
  CommandHandler::BroadcastChange(CommandHandler::kChangeStructure);
}

// The list holds untyped pointers that are cast back to BaseClass when read, so they must be
// stored as BaseClass pointers and not as Node pointers.
void WindowManagerNodes::CollectDragObjects(const TreeSelection& selection) {
  if (!selection.dragList) return;
  for (std::int32_t i = 0; i < selection.items.GetCount(); ++i) {
    if (BaseClass* object = selection.items[i] ? selection.items[i]->GetObject() : nullptr)
      selection.dragList->objects.Add(object);
  }
  for (std::int32_t i = 0; i < selection.cells.GetCount(); ++i) {
    if (BaseClass* object = selection.cells[i] ? selection.cells[i]->GetObject() : nullptr)
      selection.dragList->objects.Add(object);
  }
}

// Decides what a drop at this place would do, without changing anything. The target is a tag cell,
// a row, or neither, which stands for the scene root. A single unsuitable object refuses the whole
// drag.
std::int32_t WindowManagerNodes::CanDropObjects(const TreeSelection& selection) {
  if (!selection.dragList || selection.dragList->objects.GetCount() == 0) return kDropRefused;
  const Array<void*>& dragged = selection.dragList->objects;
  auto draggedNode = [&dragged](std::int32_t i) { return Node::FromObject(static_cast<BaseClass*>(dragged[i])); };
  const std::int32_t count = dragged.GetCount();
  if (selection.cells.GetCount() == 1 && selection.cells[0] && selection.cells[0]->GetObject()) {
    const Node* target = Node::FromObject(selection.cells[0]->GetObject());
    if (!target) return kDropRefused;
    for (std::int32_t i = 0; i < count; ++i) {
      const Node* node = draggedNode(i);
      // Tags can only be reordered among the tags of one owner, so each must share the target's
      // parent, and none may be the target itself.
      if (!node || !node->IsTag() || node->GetParent() != target->GetParent() || node == target) return kDropRefused;
    }
    return kDropTags;
  }
  Node* row = selection.items.GetCount() == 1 && selection.items[0] ? Node::FromObject(selection.items[0]->GetObject())
                                                                   : nullptr;
  // Away from any single row the nodes go to the scene root; tags are refused there, as they need
  // an owner.
  if (!row) {
    for (std::int32_t i = 0; i < count; ++i) {
      const Node* node = draggedNode(i);
      if (!node || node->IsTag()) return kDropRefused;
    }
    return kDropChildren;
  }
  const Node* first = draggedNode(0);
  if (!first) return kDropRefused;
  // The first object sets the kind of the drag, and the loops refuse the others if they differ, so
  // nodes and tags cannot be dropped on a row together.
  if (first->IsTag()) {
    for (std::int32_t i = 0; i < count; ++i) {
      const Node* node = draggedNode(i);
      // On a row, tags are accepted only if that row is their present owner; a drop never hands a
      // tag to another node.
      if (!node || !node->IsTag() || node->GetParent() != row) return kDropRefused;
    }
    return kDropTags;
  }
  if (row == first) return kDropRefused;
  for (std::int32_t i = 0; i < count; ++i) {
    Node* node = draggedNode(i);
    // If the row depends on any dragged node, the whole drop is refused, not just the move of that
    // node.
    if (!node || node->IsTag() || row->DependsOn(node)) return kDropRefused;
  }
  // The nodes become children of the row's parent, or of the row itself: whichever it is
  // must take every one of them. The scene root takes any node, as a drop below the last row
  // shows.
  Node* parent = selection.margin ? row->GetParent() : row;
  if (!parent) return kDropRefused;
  for (std::int32_t i = 0; i < count && !parent->IsRoot(); ++i) {
    if (!parent->AcceptsChild(draggedNode(i))) return kDropRefused;
  }
  // On the margin the nodes go in front of the row as its siblings, otherwise below it as its
  // children.
  return selection.margin ? kDropInsert : kDropChildren;
}

// Checks the drop again and then picks the target by the same rules as CanDropObjects; the two
// must be kept in step. Tags dropped on a row also go to DropOnRow, which recognises them one by
// one.
void WindowManagerNodes::DropObjects(const TreeSelection& selection) {
  const std::int32_t kind = CanDropObjects(selection);
  if (kind == kDropRefused) return;
  if (selection.cells.GetCount() == 1 && selection.cells[0] && selection.cells[0]->GetObject()) {
    DropOnTag(selection, Node::FromObject(selection.cells[0]->GetObject()));
    return;
  }
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  Node* target = selection.items.GetCount() == 1 && selection.items[0]
                     ? Node::FromObject(selection.items[0]->GetObject())
                     : Node::FromObject(scene->GetRootNode());
  if (!target) return;
  DropOnRow(selection, target, kind == kDropInsert);
}

void WindowManagerNodes::DropOnTag(const TreeSelection& selection, Node* target) {
  DocumentScene* scene = CurrentScene();
  Node* owner = target ? target->GetParent() : nullptr;
  if (!scene || !owner) return;
  HistoryCommand* step = PushStep(*scene, kDropLabel);
  // The dragged tags land, in drag order, in front of the target tag.
  const Array<void*>& dragged = selection.dragList->objects;
  for (std::int32_t i = 0; i < dragged.GetCount(); ++i) {
    Node* tag = Node::FromObject(static_cast<BaseClass*>(dragged[i]));
    if (!tag) continue;
    // Both positions are read anew for each tag, because the move before may have shifted them.
    const std::int32_t from = owner->GetTagIndex(tag);
    const std::int32_t place = owner->GetTagIndex(target);
    // Taking out a tag that stands before the target shifts the target down by one. With A, B, C,
    // D, moving A in front of D gives from 0 and place 3, so index 2: B, C, A, D. Moving D in
    // front of B keeps index 1: A, D, B, C.
    owner->MoveTag(tag, from < place ? place - 1 : place, step);
    tag->SetChangeFlags(kAllChanged);
  }
  owner->SetChangeFlags(kAllChanged);
  ClassLibrary* objects = scene->GetClassLibrary();
  objects->SetOrderDirty();
  objects->Update();
}

// With insert the nodes become siblings in front of the target, otherwise its children. Tags
// ignore that choice and only change places within their owner.
void WindowManagerNodes::DropOnRow(const TreeSelection& selection, Node* target, bool insert) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  HistoryCommand* step = PushStep(*scene, kDropLabel);
  Node* parent = insert ? target->GetParent() : target;
  if (!parent) return;
  const Array<void*>& dragged = selection.dragList->objects;
  std::int32_t tagsPlaced = 0;
  for (std::int32_t i = 0; i < dragged.GetCount(); ++i) {
    Node* node = Node::FromObject(static_cast<BaseClass*>(dragged[i]));
    Node* former = node ? node->GetParent() : nullptr;
    if (!node || !former) continue;
    if (node->IsTag()) {
      // On its owner's row: to the front, or to the end over a later tag slot, in drag order.
      const std::int32_t last = former->GetTagCount() - 1;
      // With tags A, B, C, dragging B and C to the front uses the indices 0 and 1 and gives B, C,
      // A. Dragging A and B to the end uses index 2 twice and gives C, A, B.
      former->MoveTag(node, selection.column > 0 ? last : tagsPlaced++, step);
      node->SetChangeFlags(kAllChanged);
      former->SetChangeFlags(kAllChanged);
      continue;
    }
    // It moves with its selected ancestor.
    if (node->IsAncestorSelected(false)) continue;
    if (insert) {
      // A node that already has this parent is not detached; only its position changes.
      if (former != parent) {
        former->DetachChildNode(node, step);
        Node::AddChild(parent, node, step);
        former->OnChildRemoved(node);
      }
      // In front of the target, wherever the node stood before.
      const std::int32_t from = parent->GetChildIndex(node);
      // Read after the node has joined the parent, so both indices refer to the same list; the
      // correction by one works as in DropOnTag.
      const std::int32_t place = parent->GetChildIndex(target);
      parent->MoveChild(node, from < place ? place - 1 : place, step);
      parent->OnChildMoved(node);
    } else {
      // Done even if the node is a child of the target already; it is then taken out and added
      // again.
      former->DetachChildNode(node, step);
      Node::AddChild(parent, node, step);
      former->OnChildRemoved(node);
      parent->OnChildAdded(node);
    }
    parent->SetChangeFlags(kAllChanged);
    node->SetChangeFlags(kAllChanged);
    former->SetChangeFlags(kAllChanged);
  }
  ClassLibrary* objects = scene->GetClassLibrary();
  objects->SetOrderDirty();
  objects->Update();
}

// Takes a template tag that is already in the class library, puts a duplicate on each selected
// owner that accepts it, and removes the template at the end. The caller must not use the tag
// afterwards.
void WindowManagerNodes::AddTag(BaseClass* tag) {
  DocumentScene* scene = CurrentScene();
  Node* templateTag = Node::FromObject(tag);
  if (!scene || !templateTag) return;
  ClassLibrary* objects = scene->GetClassLibrary();
  HistoryCommand* step = PushStep(*scene, String(u"Add Tag - ") + tag->GetName());
  // The owners are collected before anything is added, so the loop that attaches the copies does
  // not depend on the live selection.
  Array<Node*> owners;
  for (std::int32_t i = 0; i < objects->GetSelectedCount(kSelection); ++i) {
    Node* owner = OwnerOrSelf(objects->GetSelected(kSelection, i));
    if (owner && !owner->IsRoot()) owners.Add(owner);
  }
  BaseClass* last = nullptr;
  for (std::int32_t i = 0; i < owners.GetCount(); ++i) {
    Node* owner = owners[i];
    // An owner that cannot take the tag is passed over; the others still get theirs.
    if (!templateTag->CanAttachTo(owner)) continue;
    BaseClass* copy = tag->Duplicate(scene, nullptr, true);
    Node* copyTag = Node::FromObject(copy);
    if (!copyTag) continue;
    Node::AddTag(owner, copyTag, step);
    owner->SetChangeFlags(kAllChanged);
    objects->Update();
    last = copy;
  }
  // Only the last copy ends up selected. If no owner took one, the selection stays as it was.
  if (last) {
    objects->RecordSelectionChange(kSelection, step);
    objects->DeselectAll(kSelection, nullptr);
    objects->AddToSelection(kSelection, last, nullptr);
  }
  // The template goes without a history step, just as OnWindowCommand added it without one.
  objects->RemoveObject(tag, nullptr);
  UpdateAfterTagChange();
}

// The library is brought up to date before the messages go out, so that the windows they reach
// read the new order. The broadcast rebuilds this tree as well.
void WindowManagerNodes::UpdateAfterTagChange() {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  ClassLibrary* objects = scene->GetClassLibrary();
  objects->SetOrderDirty();
  objects->Update();
  if (Services().KeepsSelectionCenter() && !objects->IsClosing()) scene->UpdateSelectionCenter(true);
  GetCommandHandler().SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, 0);
  CommandHandler::BroadcastChange(CommandHandler::kChangeStructure);
}

void WindowManagerNodes::OnWindowCommand(std::int32_t commandId) {
  DocumentScene* scene = CurrentScene();
  const std::int32_t tagClass = GetTagClassOfCommand(commandId);
  if (tagClass >= 0) {
    if (scene) {
      // This object is only the template for AddTag, which duplicates it for each owner.
      BaseClass* tag = CreateObjectOfClass(scene, nullptr, tagClass);
      if (tag) {
        scene->GetClassLibrary()->AddObject(tag, nullptr);
        AddTag(tag);
      }
    }
  } else if (commandId == 0x4110) {
    if (tree) tree->ScrollToSelection();
  } else if (commandId == 0x4160 || commandId == 0x4161) {
    // One info window at a time: an open one comes forward instead.
    const ManagerWindow* registry = GetWindowServices().GetWindowRegistry();
    if (!registry || !registry->ActivateWindow(WindowNodeInfo::kClassId)) {
      new (std::nothrow) WindowNodeInfo(commandId == 0x4160 ? WindowNodeInfo::kSelectedNodes : WindowNodeInfo::kAllNodes);
    }
  } else if (scene && commandId >= 0x4000 && commandId <= 0x4141) {
    // 0x4110 lies in this range too, but an earlier branch has already taken it.
    scene->RunSceneCommand(commandId);
  }
  // The base class gets every command, including those handled above.
  Window::OnWindowCommand(commandId);
}

// Also reached from the tree's right click in ControlNotifyAction, which supplies the point.
void WindowManagerNodes::ControlNotifyContextMenu(Control* control, const PointInt* screenPoint) {
  if (!tree || control != tree) return;
  MenuData* menu = BuildContextMenu();
  // The entries ask this window for their states through a menu of its own.
  auto* opener = new (std::nothrow) ControlMenu(this);
  // One of the two may exist without the other, so both are released here.
  if (!menu || !opener) {
    MenuData::Delete(menu);
    delete opener;
    return;
  }
  // Without a given point the menu opens at the mouse cursor.
  const PointInt point = screenPoint ? *screenPoint : GetCursorPos();
  const std::int32_t chosen = ControlMenu::CreatePopupMenu(opener, menu, String(), point, kContextMenuContext);
  delete opener;
  MenuData::Delete(menu);
  // The command runs only after the menu and its opener are gone, as it may rebuild the tree or
  // open a window. A result of 0 or less runs nothing.
  if (chosen > 0) OnWindowCommand(chosen);
}

// Without a scene the base class decides. Otherwise the answer comes from two counts: the entries
// of the class library's selection list, tags included, and the scene's own count of selected
// objects.
bool WindowManagerNodes::IsCommandEnabled(std::int32_t commandId) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return Window::IsCommandEnabled(commandId);
  ClassLibrary* objects = scene->GetClassLibrary();
  const std::int32_t listed = objects->GetSelectedCount(kSelection);
  const std::int32_t selectedNodes = scene->CountSelectedObjects();
  // Set only when exactly one object is listed; the cases that use it or onlyNode are off for none
  // and for several.
  BaseClass* only = listed == 1 ? objects->GetSelected(kSelection, 0) : nullptr;
  Node* onlyNode = Node::FromObject(only);
  // Some selected object that is no root, a tag standing for its owner, of the wanted kind.
  auto anyOwner = [&](bool curvesToo) {
    for (std::int32_t i = 0; i < listed; ++i) {
      BaseClass* object = objects->GetSelected(kSelection, i);
      Node* node = Node::FromObject(object);
      // Being listed is not enough; the node must also carry its own selected flag.
      if (!node || !node->IsSelected()) continue;
      Node* owner = OwnerOrSelf(object);
      if (!owner || owner->IsRoot()) continue;
      // A selected tag on a curve passes with curvesToo, as for 0x4300, but not without it, as for
      // 0x4305.
      if (IsSurface(owner) || (curvesToo && IsCurve(owner))) return true;
    }
    return false;
  };
  switch (commandId) {
    // These need a scene but no selection.
    case 0x4000:
    case 0x4010:
    case 0x4020:
    case 0x4030:
    case 0x4161:
      return true;
    case 0x4001:
      return listed > 0;
    case 0x4102: {
      if (!onlyNode) return false;
      // A tag leads to its owner, while a node counts only if it has at least one tag. Either way
      // the node found must have geometry.
      Node* owner = onlyNode->IsTag() ? onlyNode->GetParent() : (onlyNode->GetTagCount() > 0 ? onlyNode : nullptr);
      return owner && owner->GetGeometry();
    }
    case 0x4103:
      return onlyNode && onlyNode->IsTag() && onlyNode->GetParent() && onlyNode->GetParent()->GetGeometry();
    case 0x4104: {
      Node* owner = onlyNode ? OwnerOrSelf(only) : nullptr;
      return owner && IsSurface(owner) && owner->GetGeometry();
    }
    case 0x4110:
    case 0x4131:
    case 0x4138:
    case 0x4139:
    case 0x4140:
    case 0x4141:
    case 0x4160:
      return selectedNodes > 0;
    case 0x4121: {
      Node* node = selectedNodes == 1 ? Node::FromObject(scene->GetSelectedObject(0)) : nullptr;
      // Needs exactly one selected group, and one that has a parent.
      return node && node->IsGroup() && node->GetParent();
    }
    case 0x4122:
      for (std::int32_t i = 0; i < listed; ++i) {
        Node* node = Node::FromObject(objects->GetSelected(kSelection, i));
        if (!node || node->IsTag() || node->IsRoot()) continue;
        // The first listed node that is neither tag nor root decides; later ones are not looked
        // at.
        return node->GetParent() != nullptr;
      }
      return false;
    case 0x4123: {
      Node* shared = nullptr;
      bool any = false;
      for (std::int32_t i = 0; i < listed; ++i) {
        Node* node = Node::FromObject(objects->GetSelected(kSelection, i));
        if (!node || node->IsTag() || node->IsRoot()) continue;
        // All nodes must have the same parent. The flag marks that one has been seen, which shared
        // alone cannot tell, since a parent may be null.
        if (any && node->GetParent() != shared) return false;
        shared = node->GetParent();
        any = true;
      }
      // The shared parent must be a group with a parent of its own, so direct children of the
      // scene root do not qualify.
      return any && shared && shared->IsGroup() && !shared->IsRoot() && shared->GetParent();
    }
    case 0x4130: {
      if (selectedNodes == 0) return false;
      for (std::int32_t i = 0; i < listed; ++i) {
        Node* node = Node::FromObject(objects->GetSelected(kSelection, i));
        if (!node || node->IsTag()) continue;
        const std::int32_t classId = node->GetClassId();
        // One node of another class turns the command off: 0x1511 and 0x1710 together pass, 0x1512
        // beside them does not. Tags are skipped.
        if (classId != 0x1511 && !InRange(classId, 0x1710, 0x171F)) return false;
      }
      return true;
    }
    case 0x4150:
    case 0x4151:
    case 0x4152:
    case 0x4153:
      return false;
    default:
      break;
  }
  // For these tags any selected node will do, whatever its class, unlike the groups below.
  if (commandId >= 0x4200 && commandId <= 0x4206) {
    for (std::int32_t i = 0; i < listed; ++i) {
      Node* node = Node::FromObject(objects->GetSelected(kSelection, i));
      if (node && node->IsSelected()) return true;
    }
    return false;
  }
  switch (commandId) {
    case 0x4300:
    case 0x4301:
    case 0x4302:
    case 0x4303:
    case 0x4304:
    case 0x4307:
    case 0x4400:
      // This group accepts surfaces and curves as owners, the next one surfaces only.
      return anyOwner(true);
    case 0x4305:
    case 0x4306:
    case 0x4308:
    case 0x4309:
    case 0x430A:
    case 0x430B:
    case 0x4401:
      return anyOwner(false);
    default:
      return Window::IsCommandEnabled(commandId);
  }
}

}  // namespace QEL
