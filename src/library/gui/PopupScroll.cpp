/*
 * Scrolls the items of a pop-up with an up and a down button that repeat while held. Press takes
 * the first step and starts a timer, OnTimer takes the further steps, and Release or Stop ends the
 * timer. The pressed flags decide the direction, and Shown converts an item's layout rectangle to
 * its scrolled place.
 */
#include "library/gui/PopupScroll.h"

#include <algorithm>

#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "platform/win32/ui/User.h"

namespace QEL {

// The right and bottom edges are outside, so two rectangles sharing an edge never both contain a
// point.
bool PopupContains(const RectInt& rect, const PointInt& point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

RectInt PopupMonitorAt(const PointInt& point) {
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size is set beforehand.
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) {
    return RectInt{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return RectInt{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
}

void PopupScroll::ScrollBy(Window& window, std::int32_t pixels) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  // With offset 5, limit 30 and a step of 40 the result is 30.
  scrollOffset = std::clamp(scrollOffset + pixels, 0, std::max(maxScroll, 0));
  window.Redraw(u"ScrollItems", Window::kRedrawAll);
}

void PopupScroll::Press(Window& window, bool up) {
  upPressed = up;
  downPressed = !up;
  firstRepeat = true;
  ScrollBy(window, up ? -kStep : kStep);
  window.SetTimer(&timer, WindowTimer::kRepeating, kFirstDelay);
}

void PopupScroll::Release(Window& window, const char16_t* source) {
  upPressed = false;
  downPressed = false;
  window.KillTimer(&timer);
  window.Redraw(source, Window::kRedrawAll);
}

bool PopupScroll::IsOnButton(const PointInt& point) const {
  return scrolling && (PopupContains(upButton, point) || PopupContains(downButton, point));
}

bool PopupScroll::TrackDragIn(Window& window, const PointInt& point) {
  const bool inUp = PopupContains(upButton, point);
  const bool inDown = PopupContains(downButton, point);
  // Sliding straight from one button to the other lands here: Press swaps both flags and starts
  // again with the long first delay.
  if ((inUp && !upPressed) || (inDown && !downPressed)) {
    Press(window, inUp);
    return true;
  }
  if ((upPressed && !inUp) || (downPressed && !inDown)) {
    Release(window, u"MouseMove");
    return true;
  }
  return false;
}

bool PopupScroll::OnTimer(Window& window, const WindowTimer* entry) {
  // An idle timer is ruled out first, so an entry that is also not running cannot match it by id.
  if (!entry || timer.timerId == WindowTimer::kNotRunning || entry->timerId != timer.timerId) return false;
  // The first tick replaces the initial delay with the repeat interval, and it scrolls as well.
  if (firstRepeat) {
    firstRepeat = false;
    window.SetTimer(&timer, WindowTimer::kRepeating, kRepeat);
  }
  if (upPressed) ScrollBy(window, -kStep);
  if (downPressed) ScrollBy(window, kStep);
  return true;
}

// Unlike Release, this leaves the pressed flags as they are and does not repaint.
void PopupScroll::Stop(Window& window) { window.KillTimer(&timer); }

void PopupScroll::PaintButtons(DrawContext& context) const {
  if (!scrolling) return;
  context.DrawBorder(upButton, 0, upPressed ? 1u : 0u);
  context.DrawArrowUp(upButton, context.GetSchemeColorRef(0x1110));
  context.DrawBorder(downButton, 0, downPressed ? 1u : 0u);
  context.DrawArrowDown(RectInt{downButton.left, downButton.top, downButton.right, downButton.bottom - 1},
                        context.GetSchemeColorRef(0x1110));
}

// With an offset of 30, an item laid out at top 100 is shown at 70.
RectInt PopupScroll::Shown(const RectInt& rect) const {
  if (!scrolling) return rect;
  return RectInt{rect.left, rect.top - scrollOffset, rect.right, rect.bottom - scrollOffset};
}

}  // namespace QEL
