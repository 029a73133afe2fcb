#pragma once
// The menu bar of a window's menu row, and the modal run of a pop-up menu.
#include <cstdint>

#include "library/gui/Control.h"

namespace QEL {

class MenuData;

class ControlMenu : public Control {
 public:
  ControlMenu(std::int32_t id, Control* parent);

  std::int32_t GetControlType() const override { return kTypeMenu; }

  void SetMenuData(MenuData* data, std::int32_t argument);
  MenuData* GetMenuData() const { return menuData; }
  std::int32_t GetMenuArgument() const { return menuArgument; }

  // Runs the menu at the screen point until a choice: the command id, or -1 without one.
  static std::int32_t CreatePopupMenu(MenuData* menu, std::int32_t x, std::int32_t y);
  // What the next pop-up menus answer instead of running (tests); null runs them again.
  using PopupAnswer = std::int32_t (*)(MenuData* menu);
  static void SetPopupAnswer(PopupAnswer answer);

 private:
  MenuData* menuData = nullptr;
  std::int32_t menuArgument = 0;
};

}  // namespace QEL
