/*
 * Lays a child window without title or menu over a parent frame and reports its end to that
 * parent.
 */
#include "library/gui/WindowViewport.h"

#include "library/gui/CQELWinWindow.h"

namespace QEL {

WindowViewport::WindowViewport(Frame* parentFrame, const RectInt& rect)
    : Window(nullptr), owner(dynamic_cast<Window*>(parentFrame)) {
  SetTitle(String());
  SetHasTitleBar(false);
  SetHasWindowMenuBox(false);
  SetHasMenuRow(false);
  SetSizeLimits(0, 0, -1, -1);
  SuppressPainting();
  if (parentFrame) CreateChild(parentFrame, rect, kWindowId, false, true);
}

WindowViewport::~WindowViewport() {
  // Null when no parent was given or it is no Window.
  if (owner) owner->ForgetViewport(this);
}

}  // namespace QEL
