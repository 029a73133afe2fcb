/*
 * Shows a small notice centred on the monitor that holds the mouse cursor. Constructing the object
 * is enough: it derives the rectangle from the cursor position, creates the pop-up, shows it and
 * asks for a redraw, and OnPaint draws the frame and text. If the pop-up cannot be created,
 * nothing is shown.
 */
#include "library/gui/WindowCompilingShaders.h"

#include "library/gui/DrawContext.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

RectInt Inset(const RectInt& rect, std::int32_t dx, std::int32_t dy) {
  RectInt inset{rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
  // A side too short for the inset collapses to its middle instead of turning inside out: 0 to 6
  // with dx 4 gives 4 and 2, so both become 3.
  if (inset.left > inset.right) inset.left = inset.right = (rect.left + rect.right) / 2;
  if (inset.top > inset.bottom) inset.top = inset.bottom = (rect.top + rect.bottom) / 2;
  return inset;
}

}  // namespace

RectInt WindowCompilingShaders::GetNoticeRect(const PointInt& cursor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromPoint(POINT{cursor.x, cursor.y}, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) {
    // Falls back to the primary screen, whose origin is 0, 0.
    info.rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const RECT& m = info.rcMonitor;
  const std::int32_t cx = static_cast<std::int32_t>((m.left + m.right) / 2.0);
  const std::int32_t cy = static_cast<std::int32_t>((m.top + m.bottom) / 2.0);
  return RectInt{cx - kWidth / 2, cy - kHeight / 2, cx + kWidth / 2, cy + kHeight / 2};
}

WindowCompilingShaders::WindowCompilingShaders() : Window(nullptr) {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  if (CreatePopup(kPlaceAsGiven, u"", GetNoticeRect(PointInt{cursor.x, cursor.y}), 0)) {
    Show(true);
    Redraw(u"WindowCompilingShaders", 0);
  }
}

WindowCompilingShaders::~WindowCompilingShaders() = default;

void WindowCompilingShaders::OnPaint(DrawContext& context, const RectInt& clientRect) {
  context.SetFont(0x2560);
  context.FillRectangle(clientRect, GetColorSchemeColorRef(0x1100));
  context.DrawBorder(Inset(clientRect, 4, 4), 2, 0xF0);
  context.SetTextColor(GetColorSchemeColorRef(0x1130));
  context.SetBackgroundMode(1);
  context.DrawText(Inset(clientRect, 8, 24), 0x111, u"Compiling Shaders\nPlease wait...");
  context.DrawRectangle(clientRect, 0);
}

}  // namespace QEL
