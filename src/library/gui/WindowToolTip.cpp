#include "library/gui/WindowToolTip.h"

#include "library/gui/CQELWinWindow.h"

namespace QEL {

WindowToolTip::WindowToolTip(const RectInt& rect, String tipText)
    : Window(nullptr), text(static_cast<String&&>(tipText)), screenRect(rect) {
  CreatePopup(kPlaceAsGiven, String(), rect, 0);
  SetRect(rect);
}

WindowToolTip::~WindowToolTip() = default;

void WindowToolTip::OnPaint(DrawContext&, const RectInt&) {}

}  // namespace QEL
