/*
 * Edits a string table as a tree of groups, classes and entries, with fields for the selected
 * node. Tree items carry the address of their node, and the node keeps its mark and expanded
 * state, so a refill can restore both after the items are dropped. Selecting a node copies it
 * through ShowEntry into the values bound to the edits; a change in an edit goes back through
 * StoreEntry. Adding, deleting, loading and importing change the table first and then call
 * RebuildTree. The table is borrowed, while the values and their template belong to the window.
 */
#include "application/windows/debug/WindowStrings.h"

#include <new>

#include "application/DocumentCommands.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kGroupIcon = 1;
constexpr std::int32_t kClassIcon = 339;
constexpr std::int32_t kEntryIcon = 544;
constexpr std::int32_t kFrameStyle = ControlGroup::kKindCaption;
constexpr std::int32_t kOpenDialog = 1;
constexpr std::int32_t kSaveDialog = 2;
constexpr const char16_t* kFilter = u"Strings (*.strings)|*.strings|All Files (*.*)|*.*||";
constexpr const char16_t* kLegacyFilter = u"Legacy Strings (*.strings)|*.strings|All Files (*.*)|*.*||";

// Reverses the cast made in FillTree. The address is good only while the node lives, so the tree
// must be refilled after nodes are deleted.
StringNode* NodeOf(const TreeItem* item) {
  return item ? reinterpret_cast<StringNode*>(static_cast<std::uintptr_t>(item->GetUserData())) : nullptr;
}

}  // namespace

// The id is written in the same form as in the ID field, so the tree and the field agree.
String WindowStrings::GetItemText(const StringNode& node) {
  return node.GetName() + String(u" (") + String::FromInt(node.GetId(), 4, true) + String(u")");
}

// The tag holds the node's id. Equal ids compare false both ways, as a sort predicate requires.
bool WindowStrings::CompareById(const TreeItem* a, const TreeItem* b) { return a->GetTag() < b->GetTag(); }

// Orders by unsigned UTF-16 code units and not by language rules: "Zoo" comes before "apple",
// because 0x5A is less than 0x61. If one text begins with the other, the shorter is first. The
// texts include the id, so nodes of equal name are ordered by its digits.
bool WindowStrings::CompareByText(const TreeItem* a, const TreeItem* b) {
  const String left = a->GetText();
  const String right = b->GetText();
  const std::int32_t shorter = left.GetLength() < right.GetLength() ? left.GetLength() : right.GetLength();
  for (std::int32_t i = 0; i < shorter; ++i) {
    const auto x = static_cast<std::uint16_t>(left[i]);
    const auto y = static_cast<std::uint16_t>(right[i]);
    if (x != y) return x < y;
  }
  return left.GetLength() < right.GetLength();
}

// The order matters: the controls bind to the values when they are added, and RebuildTree needs
// both the tree and the edits. The host window is not created here but in RunModalLoop.
WindowStrings::WindowStrings(StringTable* stringTable) : table(stringTable) {
  if (table) table->RebuildClassIndex();
  SetSizeLimits(550, 312, 1000, 1000);
  SetHasMenuRow(false);
  BuildValues();
  BuildControls();
  RebuildTree();
}

WindowStrings::~WindowStrings() {
  // The fields are bound to the values: they go first.
  RemoveControls(true);
  // The container was made from the template, so the two are deleted in reverse order of creation.
  delete values;
  delete attributes;
}

// Classes start sorted by name and entries by id. If the template cannot be allocated, both
// pointers stay null; the controls are then added unbound, and the field helpers fall back to
// empty text and sorting by id.
void WindowStrings::BuildValues() {
  attributes = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!attributes) return;
  attributes->AddInt(kClassOrderId, kSortByName, kSortById, kSortByName);
  attributes->AddInt(kEntryOrderId, kSortById, kSortById, kSortByName);
  attributes->AddString(kIdTextId, u"0x0");
  attributes->AddString(kNameId, String());
  attributes->AddString(kTextId, u"Sample String");
  attributes->AddString(kTooltipId, u"Tooltip");
  values = attributes->CreateContainer();
}

// Binds the control to the descriptor and value of its id where they exist, then creates it and
// hands it to the window. An id of -1, as the labels use, skips both lookups. The base AddControl
// is named in full because this overload hides it.
Control* WindowStrings::AddControl(Control* control, std::int32_t id, const char16_t* caption, std::int32_t x,
                                   std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t level) {
  const AttributeDescriptor* descriptor = attributes && id >= 0 ? attributes->FindDescriptor(id) : nullptr;
  Data* value = values && id >= 0 ? values->Find(id) : nullptr;
  control->Bind(const_cast<AttributeDescriptor*>(descriptor), value, id, -1, kClassId);
  if (caption) control->SetText(caption);
  control->Create(x, y, width, height, level);
  Window::AddControl(control);
  return control;
}

// Positions are given in window coordinates, not relative to a frame: the tree at (16, 36) lies
// inside the hierarchy frame at (8, 16). The outer frame is on level 0, the inner frames on level
// 1 and their contents on level 2.
void WindowStrings::BuildControls() {
  auto frame = [this](std::int32_t id, const char16_t* caption, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, std::int32_t level) {
    auto* group = new ControlGroup(this);
    group->SetGroupKind(kFrameStyle);
    AddControl(group, id, caption, x, y, width, height, level);
    // Frames are placed by hand here, so each is held to the height it was given.
    group->SetFixedHeight(height);
  };
  auto label = [this](const char16_t* caption, std::int32_t x, std::int32_t y, std::int32_t width) {
    AddControl(new ControlStatic(this), -1, caption, x, y, width, 20, 2);
  };
  auto edit = [this](std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width) {
    AddControl(new ControlEdit(this), id, nullptr, x, y, width, -1, 2);
  };
  auto button = [this](std::int32_t id, const char16_t* caption, std::int32_t x, std::int32_t y, std::int32_t width) {
    AddControl(new ControlButton(this, nullptr), id, caption, x, y, width, 20, 2);
  };
  frame(0x2000, u"String Editor", 0, 0, 736, 968, 0);
  frame(0x2010, u"String Hierarchy", 8, 16, 720, 760, 1);
  tree = new ControlTree(this, ControlTree::kLayoutColumns, false);
  AddControl(tree, kTreeId, nullptr, 16, 36, 704, 700, 2);
  AddControl(new ControlCombo(this), kClassOrderId, nullptr, 16, 744, 220, 20, 2);
  AddControl(new ControlCombo(this), kEntryOrderId, nullptr, 250, 744, 220, 20, 2);
  frame(0x2020, u"Entry", 8, 782, 720, 50, 1);
  label(u"ID", 16, 800, 40);
  label(u"Name", 120, 800, 40);
  edit(kIdTextId, 60, 800, 60);
  edit(kNameId, 170, 800, 350);
  button(kDeleteId, u"Delete", 540, 800, 80);
  button(kAddNewId, u"Add New", 630, 800, 80);
  frame(0x2030, u"English", 8, 832, 720, 74, 1);
  label(u"String", 16, 850, 100);
  label(u"Tool Tip", 16, 874, 100);
  edit(kTextId, 120, 850, 590);
  edit(kTooltipId, 120, 874, 590);
  frame(0x2050, u"Tools", 8, 910, 720, 50, 1);
  button(kImportLegacyId, u"Import Legacy Strings...", 20, 928, 160);
  button(kLoadId, u"Load String File...", 190, 928, 160);
  button(kSaveId, u"Save String File...", 360, 928, 160);
}

bool WindowStrings::OnModalStart() { return true; }

std::int32_t WindowStrings::RunModalLoop() {
  // The host is created on the first run and kept if it already exists. A failed creation is
  // reported to the caller as a close by the user.
  if (!(GetHostWindow() && GetHostWindow()->m_hWnd) &&
      !CreateTopLevel(kPlaceInWorkArea, String(u"String Editor"), RectInt{0, 0, 736, 980}, kClassId, false, true))
    return kClosedByUser;
  return Window::RunModalLoop();
}

String WindowStrings::GetField(std::int32_t id) const {
  const Data* value = values ? values->Find(id) : nullptr;
  const String* text = value ? value->GetString() : nullptr;
  return text ? *text : String();
}

void WindowStrings::SetField(std::int32_t id, const String& text) {
  if (Data* value = values ? values->Find(id) : nullptr) value->SetString(text);
}

// A missing value, or one that is not a 32-bit integer, counts as sorting by id.
std::int32_t WindowStrings::GetOrder(std::int32_t id) const {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : kSortById;
}

void WindowStrings::SetOrder(std::int32_t id, std::int32_t order) {
  if (Data* value = values ? values->Find(id) : nullptr) value->SetInt32(order);
}

bool WindowStrings::GetListColumns(Control* control) {
  if (control != tree) return Window::GetListColumns(control);
  tree->DeleteColumns();
  if (auto* column = new (std::nothrow) ColumnInfo(u"Entries", 600)) tree->AddColumn(column);
  return true;
}

bool WindowStrings::GetListRows(Control* control) {
  if (control != tree) return Window::GetListRows(control);
  // The items are about to be replaced, so the old item pointer must not survive. FillTree finds
  // the selection again from the marks on the nodes.
  current = nullptr;
  currentItem = nullptr;
  if (table) FillTree(table->GetRoot(), tree->GetRoot());
  return true;
}

// Adds the node's children below parent, depth first. The root's own children are not sorted and
// keep the table's order; a group's classes and a class's entries follow the two order settings.
void WindowStrings::FillTree(StringNode* node, TreeItem* parent) {
  // Strings files nest a few levels deep; the depth a file may have is bounded when read.
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
    StringNode* child = node->GetChild(i);
    if (!child) continue;
    const std::int32_t kind = child->GetKind();
    const std::int32_t icon = kind == StringNodeGroup ? kGroupIcon : kind == StringNodeClass ? kClassIcon : kEntryIcon;
    auto* item = new (std::nothrow) TreeItem(GetItemText(*child), icon, child->GetMark() != 0, child->IsExpanded());
    if (!item) continue;
    item->SetUserData(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(child)));
    item->SetTag(child->GetId());
    // A refused item still belongs to this function. Its whole subtree is left out with it.
    if (!parent->AddChild(item)) {
      delete item;
      continue;
    }
    // The children must be in place before the sort below can order them.
    FillTree(child, item);
    if (kind == StringNodeGroup) {
      item->SortChildren(GetOrder(kClassOrderId) == kSortById ? CompareById : CompareByText);
    } else if (kind == StringNodeClass) {
      item->SortChildren(GetOrder(kEntryOrderId) == kSortById ? CompareById : CompareByText);
    }
    // Checked after the recursion, so with several marked nodes the last one reached wins, and a
    // marked parent wins over its marked descendants.
    if (child->GetMark() != 0) {
      current = child;
      currentItem = item;
    }
  }
}

// The four values are reset first, so a group or class shows empty text fields and no selection
// shows "0x0" with the rest blank.
void WindowStrings::ShowEntry() {
  SetField(kIdTextId, u"0x0");
  SetField(kNameId, String());
  SetField(kTextId, String());
  SetField(kTooltipId, String());
  if (current) {
    SetField(kIdTextId, String::FromInt(current->GetId(), 4, true));
    SetField(kNameId, current->GetName());
    if (current->GetKind() == StringNodeEntry) {
      const auto* entry = static_cast<const StringEntry*>(current);
      SetField(kTextId, entry->GetText(0));
      SetField(kTooltipId, entry->GetTooltip(0));
    }
  }
  // The values changed underneath the edits, which must load them again to show the new text.
  for (std::int32_t i = 0; i < GetControlCount(); ++i) {
    if (Control* control = GetControl(i); control && control->GetControlType() == Control::kTypeEdit)
      static_cast<ControlEdit*>(control)->LoadText();
  }
  Redraw(u"WindowStrings::ShowEntry", kRedrawAll);
}

// Writes the fields back whatever field changed. The tree item gets the new text and tag in place,
// so typing needs no refill; its position changes only when the tree is next filled and sorted.
void WindowStrings::StoreEntry() {
  if (!current) return;
  std::int32_t id = 0;
  GetField(kIdTextId).ParseHex(id);
  current->SetId(id);
  current->SetName(GetField(kNameId));
  if (currentItem) {
    currentItem->SetText(GetItemText(*current));
    currentItem->SetTag(id);
  }
  if (current->GetKind() == StringNodeEntry) {
    auto* entry = static_cast<StringEntry*>(current);
    entry->SetText(GetField(kTextId));
    entry->SetTooltip(GetField(kTooltipId));
  }
}

// The selection decides the kind: none adds a group below the root, a group takes a class, and
// anything else is offered an entry. If the parent refuses the node, it is deleted and the tree
// stays as it was.
void WindowStrings::AddNew() {
  if (!table) return;
  // The new node is to be the one marked, since the refill takes the selection from the marks and
  // not from current.
  table->GetRoot()->ClearMarks();
  StringNode* parent = current ? current : table->GetRoot();
  StringNode* added = nullptr;
  if (!current) {
    added = new (std::nothrow) StringGroup(0, u"New Group");
  } else if (current->GetKind() == StringNodeGroup) {
    added = new (std::nothrow) StringClass(0, u"New Class");
  } else {
    added = new (std::nothrow) StringEntry(0, u"New Entry", String(), String(), String());
  }
  if (!added) return;
  if (!parent->AddChild(added)) {
    delete added;
    return;
  }
  // The refilled item copies this state, so the parent opens and the new child can be seen.
  if (current) current->SetExpanded(true);
  added->SetMark(1);
  current = added;
  RebuildTree();
}

void WindowStrings::DeleteCurrent() {
  // The table's root has no parent and cannot be deleted here.
  if (!table || !current || !current->GetParent()) return;
  StringNode* parent = current->GetParent();
  StringNode* gone = current;
  // Both pointers are dropped before the node is freed, so nothing reached from here can use it.
  current = nullptr;
  currentItem = nullptr;
  parent->DeleteChild(gone);
  // The index pointed at the deleted classes too.
  table->RebuildClassIndex();
  RebuildTree();
}

// The refill leads to GetListRows, which sets current anew. ShowEntry must come after it, so that
// the fields show the node then selected.
void WindowStrings::RebuildTree() {
  if (tree) tree->SetValue(ControlTree::kValueRefill);
  ShowEntry();
}

void WindowStrings::ShowError(const String& text) {
  lastError = text;
  GetWindowServices().ShowErrorMessage(text);
}

String WindowStrings::AskPath(std::int32_t mode, const char16_t* title, const char16_t* filter) const {
  String fileName;
  return QEL::ShowFileDialog(mode, String(), filter, u"strings", title, fileName);
}

// A failed load reports its error but still goes on to the index and the tree, so the window shows
// whatever the table holds afterwards. An empty path does nothing.
void WindowStrings::LoadFile(const String& path) {
  if (!table || path.IsEmpty()) return;
  if (!table->Load(path)) ShowError(StringTable::GetLoadErrorText(table->GetLoadError()));
  // Classes read are found by the rest of the program at once.
  table->RebuildClassIndex();
  RebuildTree();
}

void WindowStrings::SaveFile(const String& path) {
  if (!table || path.IsEmpty()) return;
  if (!table->Save(path)) ShowError(StringTable::kSaveFailedText);
}

// Runs as LoadFile does, except that the table supplies the failure text itself.
void WindowStrings::ImportLegacyFile(const String& path) {
  if (!table || path.IsEmpty()) return;
  String failure;
  if (!table->ImportLegacyFile(path, failure)) ShowError(failure);
  table->RebuildClassIndex();
  RebuildTree();
}

void WindowStrings::ControlNotifyCommand(Control* control, std::int32_t argument) {
  // A null control becomes -1 and so falls to the base class along with the ids not handled here.
  switch (control ? control->GetId() : -1) {
    case kDeleteId:
      DeleteCurrent();
      return;
    case kAddNewId:
      AddNew();
      return;
    case kLoadId:
      LoadFile(AskPath(kOpenDialog, u"Load String File", kFilter));
      return;
    case kSaveId:
      SaveFile(AskPath(kSaveDialog, u"Save String File", kFilter));
      return;
    case kImportLegacyId:
      ImportLegacyFile(AskPath(kOpenDialog, u"Load Legacy String File", kLegacyFilter));
      return;
    default:
      Window::ControlNotifyCommand(control, argument);
  }
}

void WindowStrings::ControlNotifyChange(Control* control) {
  switch (control ? control->GetId() : -1) {
    case kClassOrderId:
    // A new order takes effect through a refill, as the items are sorted while they are added.
    case kEntryOrderId:
      RebuildTree();
      break;
    case kIdTextId:
    case kNameId:
    case kTextId:
    case kTooltipId:
      StoreEntry();
      break;
    default:
      break;
  }
}

void WindowStrings::ControlNotifyAction(Control* control, const ListAction& action) {
  if (control != tree) return;
  // The cast holds because the check above lets only the tree's actions through.
  const auto& selection = static_cast<const TreeSelection&>(action);
  if (selection.GetKind() == TreeSelection::kSelectionChanged) {
    current = nullptr;
    currentItem = nullptr;
    for (std::int32_t i = 0; i < selection.items.GetCount(); ++i) {
      TreeItem* item = selection.items[i];
      StringNode* node = NodeOf(item);
      if (!node) continue;
      // The list can also hold items that lost their selection, whose marks are cleared here.
      // Otherwise the next refill could pick an old node.
      node->SetMark(item->IsSelected() ? 1 : 0);
      current = node;
      currentItem = item;
    }
    ShowEntry();
  } else if (selection.GetKind() == TreeSelection::kExpandToggled) {
    for (std::int32_t i = 0; i < selection.items.GetCount(); ++i) {
      // Stored on the node, because the items and their own state are lost at the next refill.
      if (StringNode* node = NodeOf(selection.items[i])) node->SetExpanded(selection.items[i]->IsExpanded());
    }
  }
}

}  // namespace QEL
