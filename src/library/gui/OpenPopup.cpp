#include "library/gui/OpenPopup.h"

#include "library/gui/Control.h"

namespace QEL {

namespace {

Control* openOwner = nullptr;

}  // namespace

void SetOpenPopupOwner(Control* owner) { openOwner = owner; }

void ForgetOpenPopupOwner(const Control* owner) {
  if (owner && owner == openOwner) openOwner = nullptr;
}

bool CloseOpenPopup() {
  Control* owner = openOwner;
  if (!owner) return false;
  openOwner = nullptr;
  owner->ClosePopupWithoutChoice();
  return true;
}

}  // namespace QEL
