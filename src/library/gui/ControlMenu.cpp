#include "library/gui/ControlMenu.h"

namespace QEL {

namespace {

ControlMenu::PopupAnswer popupAnswer = nullptr;

}  // namespace

ControlMenu::ControlMenu(std::int32_t id, Control* parent) : Control(nullptr) {
  SetId(id);
  SetParent(parent);
}

void ControlMenu::SetMenuData(MenuData* data, std::int32_t argument) {
  menuData = data;
  menuArgument = argument;
}

std::int32_t ControlMenu::CreatePopupMenu(MenuData* menu, std::int32_t, std::int32_t) {
  return popupAnswer ? popupAnswer(menu) : -1;
}

void ControlMenu::SetPopupAnswer(PopupAnswer answer) { popupAnswer = answer; }

}  // namespace QEL
