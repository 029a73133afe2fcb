#pragma once
// The menu bar of a window: one row of top-level entries of a menu tree. Pressing an entry
// opens its submenu below it; while one is open, moving along the bar switches to the entry
// under the pointer. The bar answers its pop-ups' state questions through its parent
// control or its window and turns a chosen command into a window command.
//
// CreatePopupMenu runs any tree as a modal pop-up and answers the chosen command id.
#include <cstdint>

#include "library/core/List.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/Control.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class WindowMenu;

class ControlMenu : public Control, public MenuHost {
 public:
  static constexpr std::int32_t kEntryPadding = 10;
  static constexpr std::int32_t kEntryHeight = 16;

  explicit ControlMenu(Window* owner);
  // The pop-up and the tree go with the bar.
  ~ControlMenu() override;

  String GetClassName() const override { return u"ControlMenu"; }
  std::int32_t GetControlType() const override { return kTypeMenu; }
  bool HasToolTip(const PointInt&) const override { return false; }
  std::int32_t GetHeight() const override;
  void Paint(DrawContext& context) override;
  bool Refresh() override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  void OnKillFocus(Control* newFocus) override;
  void OnCaptureLost() override;
  void OnTimer(WindowTimer& timer, std::int32_t fireCount) override;
  void ClosePopupWithoutChoice() override;

  bool IsCommandEnabled(std::int32_t commandId, bool defaultValue) override;
  bool IsCommandVisible(std::int32_t commandId, bool defaultValue) override;
  bool IsCommandChecked(std::int32_t commandId, bool defaultValue) override;
  String GetCommandText(std::int32_t commandId, String text) override;
  void OnMenuCommand(std::int32_t commandId) override;

  // Takes the tree; the one held before is deleted when it differs, and a pop-up open on it
  // closes first.
  void SetMenuData(MenuData* data, std::int32_t id);

  // The owner answers every item-state question; -1 for a null menu or owner, when the menu
  // closed without a choice, and when the modal run could not start. The tree stays the
  // caller's.
  static std::int32_t CreatePopupMenu(MenuHost* owner, MenuData* menu, String title, const PointInt& screenPoint,
                                      std::int32_t menuId);

  MenuData* GetMenuData() const { return menu; }
  std::int32_t GetMenuId() const { return menuId; }
  MenuData* GetHovered() const { return hovered; }
  WindowMenu* GetPopup() const { return popup; }
  const ListPtr<MenuItem>& GetItems() const { return items; }
  WindowTimer& GetTimer() { return timer; }

 private:
  MenuItem* EntryAt(const PointInt& point) const;
  MenuItem* EntryOf(const MenuData* node) const;
  bool IsInPopup(const PointInt& point) const;
  PointInt ToPopup(const PointInt& point) const;
  PointInt ToScreen(const PointInt& point) const;
  void OpenPopup(MenuItem* entry);
  void ClosePopup();

  std::int32_t menuId = 0;
  MenuData* menu = nullptr;
  MenuData* hovered = nullptr;
  WindowMenu* popup = nullptr;
  WindowTimer timer;
  bool painted = false;
  MenuData* paintedHover = nullptr;
  ListPtr<MenuItem> items;
};

}  // namespace QEL
