/*
 * Opens a pop-up window over a given screen rectangle and paints the tip text centred in it, on a
 * background filled with the scheme's colour.
 */
#include "library/gui/WindowToolTip.h"

#include "library/gui/CQELWinWindow.h"
#include "library/gui/DrawContext.h"

namespace QEL {

WindowToolTip::WindowToolTip(const RectInt& rect, String tipText)
    : Window(nullptr), text(static_cast<String&&>(tipText)), screenRect(rect) {
  CreatePopup(kPlaceAsGiven, String(), rect, 0);
  SetRect(rect);
}

WindowToolTip::~WindowToolTip() = default;

void WindowToolTip::OnPaint(DrawContext& context, const RectInt& clientRect) {
  context.SetFont(kFontId);
  context.FillRectangle(clientRect, context.GetSchemeColorRef(kBackgroundKey));
  context.SetTextColor(context.GetSchemeColorRef(kTextKey));
  context.DrawText(clientRect, DrawContext::kTextCentre | DrawContext::kTextVerticalCentre, text);
  // The black frame is drawn last, because the background fill would cover it.
  context.DrawRectangle(clientRect, 0x000000);
}

}  // namespace QEL
