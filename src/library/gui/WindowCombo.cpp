#include "library/gui/WindowCombo.h"

#include <algorithm>
#include <cstdlib>

#include "library/gui/CQELWinWindow.h"
#include "library/gui/DrawContext.h"
#include "library/gui/WindowToolTip.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

bool Contains(const RectInt& rect, const PointInt& point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

RectInt MonitorOf(const RectInt& anchor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromPoint(POINT{anchor.left, anchor.top}, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) {
    return RectInt{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return RectInt{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
}

}  // namespace

WindowCombo::WindowCombo(ComboHost* host, const RectInt& anchor, std::int32_t currentValue, bool showIcons)
    : host(host), anchor(anchor), showIcons(showIcons) {
  const std::int32_t count = host ? host->GetItemCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ComboItem* item = host->GetItem(i);
    if (item && item->value == currentValue) highlighted = item;
  }
  if (!CreatePopup(kPlaceAsGiven, String(), RectInt{100, 100, 200, 200}, 0)) return;
  Layout();
  Show(true);
  delete toolTip;
  toolTip = nullptr;
  captureControl = nullptr;
  GetHostWindow()->SetCapture();
}

WindowCombo::~WindowCombo() {
  if (!captureControl && IsMouseCaptured()) GetHostWindow()->ReleaseCapture();
  KillTimer(&scrollTimer);
}

void WindowCombo::Layout() {
  const std::int32_t count = host ? host->GetItemCount() : 0;
  const std::int32_t row = showIcons ? 21 : 19;
  std::int32_t estimate = 8;
  for (std::int32_t i = 0; i < count; ++i) estimate += host->GetItem(i)->text.GetLength() == 0 ? 6 : row;
  const RectInt screen = MonitorOf(anchor);
  scrolling = anchor.bottom + estimate >= screen.bottom && anchor.top - estimate < screen.top + 1;
  const std::int32_t width = anchor.right - anchor.left;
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
    if (anchor.top - screen.top < screen.bottom - anchor.bottom) {
      top = anchor.bottom;
      bottom = screen.bottom - 4;
    } else {
      top = screen.top + 4;
      bottom = anchor.top;
    }
    const std::int32_t visible = bottom - top;
    itemsRect = RectInt{4, 22, width - 4, visible - 22};
    upButton = RectInt{4, 4, width - 4, 20};
    downButton = RectInt{4, visible - 20, width - 4, visible - 4};
    maxScroll = content - visible;
  }
  windowRect = RectInt{anchor.left, top, anchor.left + width, bottom};
  Window::SetRect(windowRect);
}

RectInt WindowCombo::Shown(const RectInt& rect) const {
  if (!scrolling) return rect;
  return RectInt{rect.left, rect.top - scrollOffset, rect.right, rect.bottom - scrollOffset};
}

ComboItem* WindowCombo::ItemAt(const PointInt& point) const {
  if (!Contains(itemsRect, point)) return nullptr;
  const std::int32_t count = host ? host->GetItemCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ComboItem* item = host->GetItem(i);
    if (Contains(Shown(item->rect), point)) return item;
  }
  return nullptr;
}

void WindowCombo::ScrollBy(std::int32_t pixels) {
  scrollOffset = std::clamp(scrollOffset + pixels, 0, std::max(maxScroll, 0));
  Redraw(u"ScrollItems", kRedrawAll);
}

void WindowCombo::OnPaint(DrawContext& context, const RectInt& clientRect) {
  context.SetFont(0x2620);
  context.DrawBorder(clientRect, 1, 0);
  context.FillRectangle(RectInt{clientRect.left + 2, clientRect.top + 2, clientRect.right - 2, clientRect.bottom - 2},
                        context.GetSchemeColorRef(0x1100));
  if (scrolling) {
    context.DrawBorder(upButton, 0, upPressed ? 1u : 0u);
    context.DrawArrowUp(upButton, context.GetSchemeColorRef(0x1110));
    context.DrawBorder(downButton, 0, downPressed ? 1u : 0u);
    context.DrawArrowDown(RectInt{downButton.left, downButton.top, downButton.right, downButton.bottom - 1},
                          context.GetSchemeColorRef(0x1110));
  }
  context.SetTextColor(context.GetSchemeColorRef(0x1130));
  context.PushClip(itemsRect);
  const std::int32_t count = host ? host->GetItemCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ComboItem* item = host->GetItem(i);
    const RectInt rect = Shown(item->rect);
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

void WindowCombo::PressScrollButton(bool up) {
  upPressed = up;
  downPressed = !up;
  firstRepeat = true;
  ScrollBy(up ? -kScrollStep : kScrollStep);
  SetTimer(&scrollTimer, WindowTimer::kRepeating, kScrollFirstDelay);
}

void WindowCombo::ReleaseScrollButtons(const char16_t* source) {
  upPressed = false;
  downPressed = false;
  KillTimer(&scrollTimer);
  Redraw(source, kRedrawAll);
}

void WindowCombo::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  moved = true;
  pressedInside = true;
  if (!scrolling) return;
  if (Contains(upButton, point)) {
    PressScrollButton(true);
  } else if (Contains(downButton, point)) {
    PressScrollButton(false);
  }
}

void WindowCombo::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  pressedInside = false;
  if (upPressed || downPressed) {
    ReleaseScrollButtons(u"OnMouseLButtonUp");
    return;
  }
  if (Contains(itemsRect, point)) {
    if (ComboItem* item = ItemAt(point)) {
      host->OnSelect(item->value);
      return;
    }
  }
  // Releasing the button that opened the list, without moving, leaves it open.
  if (moved && host) host->OnSelect(-1);
}

void WindowCombo::OnMouseMove(std::int32_t flags, const PointInt& point) {
  Window::OnMouseMove(flags, point);
  if (scrolling && (flags & 1) && !pressedInside) {
    const bool inUp = Contains(upButton, point);
    const bool inDown = Contains(downButton, point);
    if ((inUp && !upPressed) || (inDown && !downPressed)) {
      PressScrollButton(inUp);
    } else if ((upPressed && !inUp) || (downPressed && !inDown)) {
      ReleaseScrollButtons(u"MouseMove");
    }
  }
  if (!firstMoveSeen) {
    firstMoveSeen = true;
    firstPoint = point;
  } else if (std::abs(point.x - firstPoint.x) > 3 || std::abs(point.y - firstPoint.y) > 3) {
    moved = true;
  }
  ComboItem* under = nullptr;
  if (Contains(itemsRect, point)) {
    entered = true;
    under = ItemAt(point);
  }
  if (entered && under != highlighted) {
    highlighted = under;
    Redraw(u"MouseMove", kRedrawAll);
  }
}

bool WindowCombo::OnMouseWheel(std::int32_t, const PointInt&, std::int32_t delta) {
  if (scrolling) ScrollBy(-delta);
  return true;
}

void WindowCombo::OnFocusLost() {
  Window::OnFocusLost();
  if (host) host->OnSelect(-1);
}

void WindowCombo::OnTimer(WindowTimer* entry, std::int32_t) {
  if (!entry || entry->timerId != scrollTimer.timerId) return;
  if (firstRepeat) {
    firstRepeat = false;
    SetTimer(&scrollTimer, WindowTimer::kRepeating, kScrollRepeat);
  }
  if (upPressed) ScrollBy(-kScrollStep);
  if (downPressed) ScrollBy(kScrollStep);
}

}  // namespace QEL
