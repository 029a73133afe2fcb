/*
 * Builds menu trees node by node on the heap. The public builders share Append, which links a new
 * node under its parent, and command items also pass through AppendCommand, which fills in ids,
 * flags and icon. A null parent gives a null result, so a failed submenu can be passed on as the
 * parent of further items without a check.
 */
#include "library/gui/MenuData.h"

#include <new>

#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// Without a string table the text is empty, and the item is still built.
String TableText(std::int32_t classId, std::int32_t stringId) {
  StringTable* table = Services().GetStringTable();
  return table ? table->GetText(classId, stringId) : String();
}

MenuData* Append(MenuData* parent, std::int32_t kind) {
  if (!parent) return nullptr;
  auto* node = new (std::nothrow) MenuData;
  if (!node) return nullptr;
  node->kind = kind;
  node->parent = parent;
  parent->children.Add(node);
  return node;
}

MenuData* AppendCommand(MenuData* parent, std::int32_t classId, std::int32_t commandId, String text,
                        std::uint32_t flags) {
  MenuData* node = Append(parent, MenuData::kCommand);
  if (!node) return nullptr;
  node->text = static_cast<String&&>(text);
  node->stringClassId = classId;
  node->commandId = commandId;
  node->flags = flags;
  // The icon follows from the command id; only AddSubMenuById takes one from its caller.
  node->iconId = GetWindowServices().GetCommandIcon(commandId);
  return node;
}

}  // namespace

MenuData::~MenuData() = default;

// A root keeps the member defaults: kind kSubMenu, no parent and no text.
MenuData* MenuData::CreateRoot() { return new (std::nothrow) MenuData; }

MenuData* MenuData::AddSubMenu(MenuData* parent, String text) {
  MenuData* node = Append(parent, kSubMenu);
  if (node) node->text = static_cast<String&&>(text);
  return node;
}

MenuData* MenuData::AddSubMenuById(MenuData* parent, std::int32_t classId, std::int32_t stringId,
                                   std::int32_t iconId) {
  MenuData* node = Append(parent, kSubMenu);
  if (!node) return nullptr;
  node->text = TableText(classId, stringId);
  node->iconId = iconId;
  return node;
}

MenuData* MenuData::AddItem(MenuData* parent, std::int32_t classId, std::int32_t commandId, String text,
                            std::uint32_t flags) {
  return AppendCommand(parent, classId, commandId, static_cast<String&&>(text), flags);
}

MenuData* MenuData::AddItemById(MenuData* parent, std::int32_t classId, std::int32_t commandId, std::uint32_t flags) {
  return AppendCommand(parent, classId, commandId, TableText(classId, commandId), flags);
}

MenuData* MenuData::AddSeparator(MenuData* parent) { return Append(parent, kSeparator); }

void MenuData::Delete(MenuData* node) {
  if (!node) return;
  // The parent must drop the node first, or its list would keep a pointer to freed memory. A root
  // has no parent and skips this step.
  if (node->parent) node->parent->children.Remove(node);
  delete node;
}

String GetItemText(const MenuData& node) { return node.text; }

String GetItemText(const MenuItem& item) { return item.text; }

}  // namespace QEL
