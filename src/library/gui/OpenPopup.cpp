/*
 * Holds two file-level pointers that record what is open, and closes the modal menu in preference
 * to the owner's pop-up.
 */
#include "library/gui/OpenPopup.h"

#include "library/gui/Control.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

Control* openOwner = nullptr;
Window* modalMenu = nullptr;

}  // namespace

void SetOpenPopupOwner(Control* owner) { openOwner = owner; }

void ForgetOpenPopupOwner(const Control* owner) {
  if (owner && owner == openOwner) openOwner = nullptr;
}

Window* SetModalPopupMenu(Window* menu) {
  Window* previous = modalMenu;
  modalMenu = menu;
  return previous;
}

bool CloseOpenPopup() {
  // A modal run is the innermost pop-up there is.
  if (Window* menu = modalMenu) {
    // Cleared before the call, so a further close request cannot end the same menu twice.
    modalMenu = nullptr;
    menu->EndModalLoop(-1);
    return true;
  }
  Control* owner = openOwner;
  if (!owner) return false;
  openOwner = nullptr;
  owner->ClosePopupWithoutChoice();
  return true;
}

}  // namespace QEL
