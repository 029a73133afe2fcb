/*
 * Lays out, paints and tracks a drop-down list whose items belong to a host. The constructor picks
 * the highlighted item, creates the pop-up, computes its geometry and takes the mouse capture;
 * after that, a click or the loss of focus or capture reports to the host through OnSelect. Item
 * rectangles are stored unscrolled in the host's items, so painting and hit testing both pass them
 * through the scroll helper first.
 */
#include "library/gui/WindowCombo.h"

#include <cstdlib>

#include "library/gui/CQELWinWindow.h"
#include "library/gui/DrawContext.h"
#include "library/gui/WindowToolTip.h"

namespace QEL {

WindowCombo::WindowCombo(ComboHost* host, const RectInt& anchor, std::int32_t currentValue, bool showIcons)
    : host(host), anchor(anchor), showIcons(showIcons) {
  const std::int32_t count = host ? host->GetItemCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ComboItem* item = host->GetItem(i);
    if (item && item->value == currentValue) highlighted = item;
  }
  // The rectangle is provisional, as Layout sets the real one. If creation fails, nothing is laid
  // out and no capture is taken.
  if (!CreatePopup(kPlaceAsGiven, String(), RectInt{100, 100, 200, 200}, 0)) return;
  Layout();
  // The list never takes the activation, neither shown nor clicked: the combo keeps the
  // keyboard, so that Escape and a focus change elsewhere reach it and close the list.
  if (CQELWinWindow* native = GetHostWindow()) {
    const LONG_PTR style = GetWindowLongPtrW(native->m_hWnd, GWL_EXSTYLE);
    SetWindowLongPtrW(native->m_hWnd, GWL_EXSTYLE, style | static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
    native->ShowWindow(SW_SHOWNA);
  }
  delete toolTip;
  toolTip = nullptr;
  captureControl = nullptr;
  GetHostWindow()->SetCapture();
}

WindowCombo::~WindowCombo() {
  // Releasing the capture tells this window it lost it; the host has its answer already.
  host = nullptr;
  if (!captureControl && IsMouseCaptured()) GetHostWindow()->ReleaseCapture();
  scroll.Stop(*this);
}

void WindowCombo::Layout() {
  const std::int32_t count = host ? host->GetItemCount() : 0;
  const std::int32_t row = showIcons ? 21 : 19;
  std::int32_t estimate = 8;
  // Margins plus 6 for a separator and 19 or 21 for a text row: three texts and one separator
  // without icons give 8 + 57 + 6 = 71.
  for (std::int32_t i = 0; i < count; ++i) estimate += host->GetItem(i)->text.GetLength() == 0 ? 6 : row;
  const RectInt screen = PopupMonitorAt(PointInt{anchor.left, anchor.top});
  // Scrolls only if the list fits neither below nor above. On a screen from 0 to 1000 with the
  // anchor from 500 to 520, 50 plain rows need 958, and both 1478 >= 1000 and -458 < 1 hold.
  const bool scrolling = anchor.bottom + estimate >= screen.bottom && anchor.top - estimate < screen.top + 1;
  const std::int32_t width = anchor.right - anchor.left;
  scroll.scrolling = scrolling;
  // Scrolled rows start below the up button, which ends at 20.
  std::int32_t y = scrolling ? 22 : 4;
  for (std::int32_t i = 0; i < count; ++i) {
    ComboItem* item = host->GetItem(i);
    if (item->text.GetLength() == 0) {
      item->rect = RectInt{4, y + 2, width - 4, y + 4};
      y += 6;
    } else {
      item->rect = RectInt{4, y, width - 4, y + row - 1};
      y += row;
    }
  }
  std::int32_t top;
  std::int32_t bottom;
  if (!scrolling) {
    const std::int32_t content = y + 4;
    if (anchor.bottom + content < screen.bottom) {
      top = anchor.bottom;
    } else if (anchor.top - content > screen.top) {
      top = anchor.top - content;
    } else {
      top = screen.top;
    }
    bottom = top + content;
    itemsRect = RectInt{4, 4, width - 4, content - 4};
  } else {
    const std::int32_t content = y + (showIcons ? 24 : 22);
    // A scrolling list takes the larger side, above on a tie, and stops 4 pixels short of the
    // screen edge.
    if (anchor.top - screen.top < screen.bottom - anchor.bottom) {
      top = anchor.bottom;
      bottom = screen.bottom - 4;
    } else {
      top = screen.top + 4;
      bottom = anchor.top;
    }
    const std::int32_t visible = bottom - top;
    itemsRect = RectInt{4, 22, width - 4, visible - 22};
    scroll.upButton = RectInt{4, 4, width - 4, 20};
    scroll.downButton = RectInt{4, visible - 20, width - 4, visible - 4};
    // The part of the content that does not fit: the 50 rows above make 972 + 22 = 994, the window
    // runs from 4 to 500, so 498 remain.
    scroll.maxScroll = content - visible;
  }
  windowRect = RectInt{anchor.left, top, anchor.left + width, bottom};
  Window::SetRect(windowRect);
}

ComboItem* WindowCombo::ItemAt(const PointInt& point) const {
  // Rows scrolled out of the items area still have rectangles, possibly under the buttons; this
  // test keeps them from being hit.
  if (!PopupContains(itemsRect, point)) return nullptr;
  const std::int32_t count = host ? host->GetItemCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ComboItem* item = host->GetItem(i);
    if (PopupContains(scroll.Shown(item->rect), point)) return item;
  }
  return nullptr;
}

void WindowCombo::ScrollBy(std::int32_t pixels) { scroll.ScrollBy(*this, pixels); }

void WindowCombo::OnPaint(DrawContext& context, const RectInt& clientRect) {
  context.SetFont(0x2620);
  context.DrawBorder(clientRect, 1, 0);
  context.FillRectangle(RectInt{clientRect.left + 2, clientRect.top + 2, clientRect.right - 2, clientRect.bottom - 2},
                        context.GetSchemeColorRef(0x1100));
  scroll.PaintButtons(context);
  context.SetTextColor(context.GetSchemeColorRef(0x1130));
  context.PushClip(itemsRect);
  const std::int32_t count = host ? host->GetItemCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ComboItem* item = host->GetItem(i);
    const RectInt rect = scroll.Shown(item->rect);
    if (item->text.GetLength() == 0) {
      context.DrawSeparatorHorizontal(rect);
      continue;
    }
    if (item == highlighted) {
      context.FillRectangle(rect, context.GetSchemeColorRef(0x1510));
      context.FillRectangle(RectInt{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
                            context.GetSchemeColorRef(0x1500));
      context.SetTextColor(context.GetSchemeColorRef(0x1520));
      context.SetBackgroundColor(context.GetSchemeColorRef(0x1500));
    } else {
      context.SetTextColor(context.GetSchemeColorRef(0x1130));
      context.SetBackgroundColor(context.GetSchemeColorRef(0x1100));
    }
    context.DrawText(RectInt{rect.left + (showIcons ? 24 : 2), rect.top, rect.right - 2, rect.bottom},
                     DrawContext::kTextVerticalCentre, item->text);
  }
  context.PopClip();
}

void WindowCombo::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  // A press that arrives here starts a new click, so its release counts even if the pointer never
  // moved.
  moved = true;
  pressedInside = true;
  if (!scroll.scrolling) return;
  if (PopupContains(scroll.upButton, point)) {
    scroll.Press(*this, true);
  } else if (PopupContains(scroll.downButton, point)) {
    scroll.Press(*this, false);
  }
}

void WindowCombo::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  pressedInside = false;
  if (scroll.IsHeld()) {
    // Letting go of a held scroll button only ends the scrolling; nothing is chosen and the list
    // stays open.
    scroll.Release(*this, u"OnMouseLButtonUp");
    return;
  }
  if (PopupContains(itemsRect, point)) {
    if (ComboItem* item = ItemAt(point)) {
      host->OnSelect(item->value);
      // Without this return the -1 below would follow the item's value.
      return;
    }
  }
  // Releasing the button that opened the list, without moving, leaves it open.
  if (moved && host) host->OnSelect(-1);
}

void WindowCombo::OnMouseMove(std::int32_t flags, const PointInt& point) {
  Window::OnMouseMove(flags, point);
  // The left button is down but its press was not seen here, so this is still the drag that opened
  // the list.
  if (scroll.scrolling && (flags & 1) && !pressedInside) scroll.TrackDragIn(*this, point);
  // Movement is measured from the first point seen, so slow drift adds up while jitter is ignored:
  // from x 50, 53 does not count but 54 does.
  if (!firstMoveSeen) {
    firstMoveSeen = true;
    firstPoint = point;
  } else if (std::abs(point.x - firstPoint.x) > 3 || std::abs(point.y - firstPoint.y) > 3) {
    moved = true;
  }
  ComboItem* under = nullptr;
  if (PopupContains(itemsRect, point)) {
    entered = true;
    under = ItemAt(point);
  }
  // The current value stays highlighted until the pointer first enters the items; after that,
  // leaving them clears the highlight.
  if (entered && under != highlighted) {
    highlighted = under;
    Redraw(u"MouseMove", kRedrawAll);
  }
}

bool WindowCombo::OnMouseWheel(std::int32_t, const PointInt&, std::int32_t delta) {
  if (scroll.scrolling) ScrollBy(-delta);
  return true;
}

void WindowCombo::OnFocusLost() {
  Window::OnFocusLost();
  if (host) host->OnSelect(-1);
}

void WindowCombo::OnCaptureLost() {
  Window::OnCaptureLost();
  if (host) host->OnSelect(-1);
}

void WindowCombo::OnTimer(WindowTimer* entry, std::int32_t) { scroll.OnTimer(*this, entry); }

}  // namespace QEL
