#pragma once
// A menu tree says only what a menu contains: submenus, command items and separators with
// their texts, icons, command ids and static flags. Whether an item is enabled, visible or
// checked, and its final text, are asked when the menu is shown, of the menu's owner (its
// MenuHost) and, for items marked so, of every message listener.
#include <cstdint>

#include "library/core/List.h"
#include "library/core/Rect.h"
#include "library/core/String.h"

namespace QEL {

class MenuData {
 public:
  enum Kind : std::int32_t {
    kSubMenu = 1,
    kCommand = 2,
    kSeparator = 3,
  };

  enum Flag : std::uint32_t {
    kDisabled = 0x01,
    kHidden = 0x02,
    kChecked = 0x04,
    kRadio = 0x10,
    kAskListeners = 0x40,
    kObjectName = 0x80,
    kDocumentName = 0x100,
  };

  // Every builder appends the new node to the parent's children and answers it; null when
  // the parent is null or memory runs out.
  static MenuData* CreateRoot();
  static MenuData* AddSubMenu(MenuData* parent, String text);
  static MenuData* AddSubMenuById(MenuData* parent, std::int32_t classId, std::int32_t stringId, std::int32_t iconId);
  static MenuData* AddItem(MenuData* parent, std::int32_t classId, std::int32_t commandId, String text,
                           std::uint32_t flags);
  // The command id doubles as the string id.
  static MenuData* AddItemById(MenuData* parent, std::int32_t classId, std::int32_t commandId, std::uint32_t flags);
  static MenuData* AddSeparator(MenuData* parent);
  // The node with its whole subtree; a node still listed by a parent leaves that list.
  static void Delete(MenuData* node);

  MenuData() = default;
  MenuData(const MenuData&) = delete;
  MenuData& operator=(const MenuData&) = delete;
  ~MenuData();

  std::int32_t kind = kSubMenu;
  std::uint32_t flags = 0;
  String text;
  std::int32_t stringClassId = -1;
  // An object id (0x80) or a document index (0x100), set by the builder.
  std::int32_t dataIndex = -1;
  std::int32_t iconId = -1;
  std::int32_t commandId = -1;
  MenuData* parent = nullptr;
  ListPtr<MenuData> children;
};

// One laid-out entry of a menu bar or pop-up menu.
struct MenuItem {
  MenuData* data = nullptr;
  String text;
  RectInt rect{0x40000000, 0x40000000, -0x40000000, -0x40000000};
};

String GetItemText(const MenuData& node);
String GetItemText(const MenuItem& item);

// The owner of a shown menu: answers the item states and receives the choice.
class MenuHost {
 public:
  virtual bool IsCommandEnabled(std::int32_t commandId, bool defaultValue) = 0;
  virtual bool IsCommandVisible(std::int32_t commandId, bool defaultValue) = 0;
  virtual bool IsCommandChecked(std::int32_t commandId, bool defaultValue) = 0;
  // The given text when the host has no opinion.
  virtual String GetCommandText(std::int32_t commandId, String text) = 0;
  // -1 when the menu closed without a choice.
  virtual void OnMenuCommand(std::int32_t commandId) = 0;

 protected:
  MenuHost() = default;
  MenuHost(const MenuHost&) = default;
  MenuHost& operator=(const MenuHost&) = default;
  ~MenuHost() = default;
};

// The record of MESSAGE_UI_MENU_STATE: listeners may change every field and the menu reads
// them back.
struct MenuItemState {
  std::int32_t menuId = 0;
  std::int32_t commandId = -1;
  String text;
  std::int32_t iconId = -1;
  bool disabled = false;
  bool visible = true;
  bool checked = false;
};

}  // namespace QEL
