// How a window routes its input: mouse messages to the window-menu box, the caption buttons,
// the capturing control or the topmost control under the point; keys to the focus control;
// the keyboard focus between controls and windows; the hover tool tip.
#include "library/core/ManagerEvent.h"
#include "library/core/ProgramServices.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/gui/WindowToolTip.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kInputEvent = 3;
constexpr std::int32_t kHandCursor = 144;
constexpr std::int32_t kHoverFirstMs = 500;
constexpr std::int32_t kHoverPollMs = 200;
constexpr std::int32_t kHoverNextMs = 100;
constexpr std::int32_t kToolTipBelow = 24;
constexpr std::int32_t kWorkAreaMargin = 4;
// Must exceed kToolTipBelow plus the tip's height to clear the pointer: a tip 20 high starts 24
// below it and after the lift spans from 36 to 16 above it.
constexpr std::int32_t kToolTipLift = 60;
// Larger than kEdgeZone, so that a wrapped cursor lands outside the zone of the far edge and is
// not sent straight back.
constexpr std::int32_t kEdgeJump = 8;
constexpr std::int32_t kEdgeZone = 2;

bool layoutRebuilt = false;

bool Contains(const RectInt& rect, const PointInt& point) {
  return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

// Logs a button message to the event log and times it until it goes out of scope.
class LoggedInput {
 public:
  // serial has to be declared before timer, since members are built in that order and timer starts
  // from it; it is -1 without an event log.
  LoggedInput(const char16_t* text, const Window& window) : serial(Log(text, window)), timer(serial) {}
  ~LoggedInput() {
    if (serial >= 0) timer.Stop();
  }
  LoggedInput(const LoggedInput&) = delete;
  LoggedInput& operator=(const LoggedInput&) = delete;

 private:
  static std::int32_t Log(const char16_t* text, const Window& window) {
    ManagerEvent* log = Services().GetEventLog();
    return log ? log->AddEvent(kInputEvent, 0, text, window.GetClassName(), String()) : -1;
  }

  std::int32_t serial;
  EventTimer timer;
};

bool DockingDragRunning() { return GetWindowServices().IsDockingActive(); }

// The monitor rectangle, or its work area, of the monitor nearest the point.
RECT MonitorRect(const PointInt& screenPoint, bool workArea) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromPoint(POINT{screenPoint.x, screenPoint.y}, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoW(monitor, &info)) return workArea ? info.rcWork : info.rcMonitor;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace

void Window::MarkLayoutRebuilt() { layoutRebuilt = true; }

// Moves the keyboard focus to the control, or to the window alone for null, and pulls the window
// focus here when another window has it. The focus control itself is accepted again while hasFocus
// is false, as it can be after SetPanelFocusControl.
void Window::SetFocusControl(Control* control) {
  if (!focusEnabled || (control == focusControl && hasFocus)) return;
  if (focusControl) focusControl->OnKillFocus(control);
  focusControl = control;
  hasFocus = true;
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) controls[i]->OnFocusChanged(control);
  const WindowServices& services = GetWindowServices();
  Window* focused = services.GetFocusWindow();
  if (focused != this) {
    services.ClearPreviousFocusWindow();
    if (GetClassId() == kViewClassId && services.GetLastActiveView() != this) {
      Window* formerView = services.GetLastActiveView();
      services.SetLastActiveView(this);
      // The focused window is left out because it is told a few lines below; otherwise a view that
      // is both would lose the focus twice.
      if (formerView && formerView != focused) formerView->OnFocusLost();
    }
    if (focused) focused->OnFocusLost();
    services.SetFocusWindow(this);
    SetNativeFocus();
  }
  AddRedrawFlags(kRedrawFocus);
}

// Picks the control that has the focus inside this window without taking the focus from another
// window: hasFocus, the services and the native focus stay as they are. Only the current focus
// window goes the full way.
void Window::SetPanelFocusControl(Control* control) {
  if (GetWindowServices().GetFocusWindow() == this) {
    SetFocusControl(control);
    return;
  }
  if (!focusEnabled || control == focusControl) return;
  if (focusControl) focusControl->OnKillFocus(control);
  focusControl = control;
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) controls[i]->OnFocusChanged(control);
}

void Window::ClearFocusControl() {
  if (!focusControl) return;
  // The pointer is cleared before the control hears of it, so a nested call from OnKillFocus
  // returns at once.
  Control* former = focusControl;
  focusControl = nullptr;
  former->OnKillFocus(nullptr);
}

bool Window::OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) {
  const bool used = focusControl && focusControl->OnKeyDown(keyCode, character, extended);
  Redraw(u"Window::OnKeyDown", 0);
  return used;
}

bool Window::OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) {
  const bool used = focusControl && focusControl->OnKeyUp(keyCode, extended, virtualKey);
  Redraw(u"Window::OnKeyUp", 0);
  return used;
}

// Ends what the window had under way. A cancelled press runs no command, since the release then
// finds neither windowMenuBoxPressed nor pressedButton set.
void Window::OnFocusLost() {
  if (Control* former = focusControl) {
    focusControl = nullptr;
    former->OnKillFocus(nullptr);
  }
  if (windowMenuBoxPressed) {
    ReleaseCaptureControl(nullptr);
    SetCursorId(0);
    windowMenuBoxPressed = false;
  }
  if (pressedButton) {
    ReleaseCaptureControl(nullptr);
    // Balances the HideCursor of the press; the release that would otherwise show the cursor no
    // longer sees a pressed button.
    ShowCursor();
    pressedButton = nullptr;
    buttonDrag = false;
  }
  HideToolTip();
  hasFocus = false;
  AddRedrawFlags(kRedrawFocus);
}

void Window::HideToolTip() {
  delete toolTip;
  toolTip = nullptr;
}

// Lets a drag go on past the edge of the monitor by moving the cursor to the opposite edge. last
// and press are client coordinates and are shifted along, so the distances measured from them stay
// continuous.
void Window::WrapCursorAtScreenEdge(const PointInt& clientOrigin, const PointInt& point, PointInt& last,
                                    PointInt& press) {
  const std::int32_t x = clientOrigin.x + point.x;
  const std::int32_t y = clientOrigin.y + point.y;
  // The edges of the monitor the cursor is on, so that a monitor beside the primary one
  // does not count as past its right edge.
  const RECT screen = MonitorRect(PointInt{x, y}, false);
  // With a screen from 0 to 1080, a client top of 100 and a press at 300, the point -99 is screen
  // row 1. The cursor goes to 1072, last.y becomes 972 and press.y 1372, so the distance since the
  // press runs on from -399 to -400.
  if (y < screen.top + kEdgeZone) {
    SetCursorPos(PointInt{x, screen.bottom - kEdgeJump});
    last.y = screen.bottom - clientOrigin.y - kEdgeJump;
    press.y += screen.bottom - screen.top - kEdgeJump;
  }
  if (y >= screen.bottom - kEdgeZone) {
    SetCursorPos(PointInt{x, screen.top + kEdgeJump});
    last.y = screen.top + kEdgeJump - clientOrigin.y;
    press.y += kEdgeJump - (screen.bottom - screen.top);
  }
  if (x < screen.left + kEdgeZone) {
    SetCursorPos(PointInt{screen.right - kEdgeJump, y});
    last.x = screen.right - clientOrigin.x - kEdgeJump;
    press.x += screen.right - screen.left - kEdgeJump;
  }
  if (x >= screen.right - kEdgeZone) {
    SetCursorPos(PointInt{screen.left + kEdgeJump, y});
    last.x = screen.left + kEdgeJump - clientOrigin.x;
    press.x += kEdgeJump - (screen.right - screen.left);
  }
}

// Sends a button message to the control under the point, in that control's own coordinates,
// through whichever handler is passed in. Null means no control was hit.
Control* Window::DispatchButton(std::int32_t flags, const PointInt& point,
                                void (Control::*handler)(std::int32_t, const PointInt&)) {
  Control* control = FindControlAt(point, true);
  if (!control) return nullptr;
  control->Redraw();
  (control->*handler)(flags, WindowToControl(control, point));
  return control;
}

void Window::OnMouseLButtonDown(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Left Down", *this);
  if (DockingDragRunning()) return;
  if (hasWindowMenuBox && Contains(windowMenuBox, point)) {
    SetCursorId(kHandCursor);
    SetCaptureControl(nullptr);
    windowMenuBoxPressed = true;
    Redraw(u"Window::OnLButtonDown", kRedrawWindowMenuBox);
    return;
  }
  if (WindowButton* button = FindButtonAt(point, false)) {
    pressedButton = button;
    buttonDrag = true;
    // The drag shifts pressPoint and lastPoint as it wraps; releaseReference is the spot to which
    // the release returns the cursor.
    pressPoint = lastPoint = releaseReference = point;
    SetCaptureControl(nullptr);
    HideCursor();
    SetFocusControl(nullptr);
    Redraw(u"Window::OnMouseLButtonDown", kRedrawCaptionButtons);
    return;
  }
  if (!DispatchButton(flags, point, &Control::OnMouseLButtonDown)) SetFocusControl(nullptr);
  Redraw(u"Window::OnMouseLButtonDown", 0);
}

void Window::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Left Up", *this);
  if (DockingDragRunning()) {
    OnDockDragLeftRelease();
    return;
  }
  if (windowMenuBoxPressed) {
    windowMenuBoxPressed = false;
    ReleaseCaptureControl(nullptr);
    if (Contains(windowMenuBox, point)) {
      RunWindowMenu(ClientToScreen(point));
      return;
    }
    Redraw(u"Window::OnLButtonUp", kRedrawWindowMenuBox);
    return;
  }
  if (!pressedButton) {
    DispatchButton(flags, point, &Control::OnMouseLButtonUp);
    // The flag is shared by all windows and reset here, so a mark counts for one release only.
    // After a rebuilt layout this window is not asked to redraw.
    const bool rebuilt = layoutRebuilt;
    layoutRebuilt = false;
    if (!rebuilt) Redraw(u"Window::OnMouseLButtonUp", 0);
    return;
  }
  ReleaseCaptureControl(nullptr);
  // The hidden cursor may have wrapped around the screen during the drag; it is put back at the
  // press before it shows again.
  SetCursorPos(ClientToScreen(releaseReference));
  ShowCursor();
  // The press state is dropped before the command runs, so nothing called from there finds the
  // button still pressed; the local keeps it for the test below.
  WindowButton* button = pressedButton;
  pressedButton = nullptr;
  buttonDrag = false;
  // Kinds 0 and 2 act on release, wherever the pointer is by then. Kind 1 has acted through
  // OnWindowToolDrag during the moves, so only its look is updated.
  if (button->kind == 0 || button->kind == 2) {
    OnWindowToolCommand(button->buttonId);
  } else {
    Redraw(u"Window::OnLButtonUp", kRedrawCaptionButtons);
  }
}

void Window::OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Left Double", *this);
  DispatchButton(flags, point, &Control::OnMouseLButtonDouble);
  Redraw(u"Window::OnMouseLButtonDouble", 0);
}

void Window::OnMouseRButtonDown(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Right Down", *this);
  if (DockingDragRunning()) return;
  DispatchButton(flags, point, &Control::OnMouseRButtonDown);
  Redraw(u"Window::OnMouseRButtonDown", 0);
}

void Window::OnMouseRButtonUp(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Right Up", *this);
  if (DockingDragRunning()) {
    OnDockDragRightRelease();
    return;
  }
  DispatchButton(flags, point, &Control::OnMouseRButtonUp);
  Redraw(u"Window::OnMouseRButtonUp", 0);
}

void Window::OnMouseRButtonDouble(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Right Double", *this);
  if (DockingDragRunning()) return;
  DispatchButton(flags, point, &Control::OnMouseRButtonDouble);
  Redraw(u"Window::OnMouseRButtonDouble", 0);
}

void Window::OnMouseMButtonDown(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Middle Down", *this);
  if (DockingDragRunning()) return;
  DispatchButton(flags, point, &Control::OnMouseMButtonDown);
  Redraw(u"Window::OnMouseMButtonDown", 0);
}

void Window::OnMouseMButtonUp(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Middle Up", *this);
  if (DockingDragRunning()) return;
  DispatchButton(flags, point, &Control::OnMouseMButtonUp);
  Redraw(u"Window::OnMouseMButtonUp", 0);
}

void Window::OnMouseMButtonDouble(std::int32_t flags, const PointInt& point) {
  LoggedInput logged(u"Mouse Middle Double", *this);
  if (DockingDragRunning()) return;
  DispatchButton(flags, point, &Control::OnMouseMButtonDouble);
  Redraw(u"Window::OnMouseMButtonDouble", 0);
}

void Window::OnMouseMove(std::int32_t flags, const PointInt& point) {
  // Windows also sends mouse moves when the pointer has not moved; dropping them keeps the hover
  // delay from being started over.
  if (point.x == lastMousePoint.x && point.y == lastMousePoint.y) return;
  lastMousePoint = point;
  if (DockingDragRunning()) {
    OnDockDragMove(point);
    return;
  }
  if (hasWindowMenuBox && Contains(windowMenuBox, point)) {
    SetCursorId(kHandCursor);
    return;
  }
  if (windowMenuBoxPressed) return;
  Control* control = FindControlAt(point, true);
  if (::GetCapture()) {
    HideToolTip();
    toolTipControl = nullptr;
    KillTimer(&toolTipTimer);
  } else if (toolTip && toolTipControl && (toolTipControl != control || toolTipControl->IsToolTipChangedAt(point))) {
    // The pointer went from one tip to the next, on another control or another part of the same
    // one: the new tip comes after the short delay.
    HideToolTip();
    toolTipPoint = point;
    toolTipControl = control;
    SetTimer(&toolTipTimer, WindowTimer::kRepeating, kHoverNextMs);
  } else if (control && !toolTip) {
    // With no tip showing, each move asks for the full delay again and records the newest point,
    // so the tip waits for the pointer to rest.
    SetTimer(&toolTipTimer, WindowTimer::kRepeating, kHoverFirstMs);
    toolTipPoint = point;
    toolTipControl = control;
  }
  if (pressedButton && pressedButton->kind == 1 && buttonDrag) {
    const PointInt sinceLast{point.x - lastPoint.x, point.y - lastPoint.y};
    const PointInt sincePress{point.x - pressPoint.x, point.y - pressPoint.y};
    OnWindowToolDrag(pressedButton->buttonId, sinceLast, sincePress);
    // Must come before the wrap, which overwrites lastPoint with the place the cursor jumped to;
    // the other way round, the next move would report the whole jump as movement.
    lastPoint = point;
    const RectInt screen = GetClientRectScreen();
    WrapCursorAtScreenEdge(PointInt{screen.left, screen.top}, point, lastPoint, pressPoint);
  } else if (control) {
    const PointInt local = WindowToControl(control, point);
    control->UpdateCursor(flags, local);
    control->OnMouseMove(flags, local);
  } else {
    SetCursorId(0);
  }
  Redraw(u"Window::OnMouseMove", 0);
}

bool Window::OnMouseWheel(std::int32_t flags, const PointInt& screenPoint, std::int32_t delta) {
  if (DockingDragRunning()) return true;
  const RectInt screen = GetClientRectScreen();
  const PointInt point{screenPoint.x - screen.left, screenPoint.y - screen.top};
  // A field inside a scrolled panel leaves the wheel to the panel around it.
  for (Control* control = FindControlAt(point, true); control; control = control->GetParent()) {
    if (control->OnMouseWheel(flags, WindowToControl(control, point), delta)) return true;
  }
  // Reached only when neither the control under the pointer nor a parent of it used the wheel. The
  // message counts as handled whatever the default control answers.
  if (defaultControl) defaultControl->OnMouseWheel(flags, WindowToControl(defaultControl, point), delta);
  return true;
}

void Window::OnTimer(WindowTimer* entry, std::int32_t fireCount) {
  // The host hands a copy of its entry.
  if (!entry || entry->timerId != toolTipTimer.timerId) {
    for (std::int32_t i = 0; entry && i < controls.GetCount(); ++i) controls[i]->OnTimer(*entry, fireCount);
    Redraw(u"Window::OnTimer", 0);
    return;
  }
  // The first firing ends the hover delay. From here on the timer polls, which also notices the
  // pointer leaving the client area, something no mouse move reports.
  SetTimer(&toolTipTimer, WindowTimer::kRepeating, kHoverPollMs);
  const RectInt client = GetClientRectScreen();
  if (!Contains(client, GetCursorPos())) {
    KillTimer(&toolTipTimer);
    HideToolTip();
    return;
  }
  if (toolTip) return;
  String text;
  if (toolTipControl && toolTipControl->HasToolTip(toolTipPoint)) text = toolTipControl->GetToolTip(toolTipPoint);
  if (text.GetLength() == 0) return;
  DrawContext* context = GetDrawContext();
  if (!context) return;
  context->SetFont(WindowToolTip::kFontId);
  const SizeInt extent = context->GetTextExtent(text);
  delete context;
  RectInt rect;
  rect.left = client.left + toolTipPoint.x;
  rect.top = client.top + toolTipPoint.y + kToolTipBelow;
  rect.right = rect.left + extent.cx + 8;
  rect.bottom = rect.top + extent.cy + 4;
  const RECT work = MonitorRect(PointInt{rect.left, rect.top}, true);
  // Moves the tip without changing its width: with a work area from 0 and a tip from 2 to 102,
  // right grows by 2 to 104 before left becomes 4. The right side must be first, as it uses the
  // old left.
  if (rect.left < work.left + kWorkAreaMargin) {
    rect.right += work.left + kWorkAreaMargin - rect.left;
    rect.left = work.left + kWorkAreaMargin;
  }
  if (rect.right > work.right - kWorkAreaMargin) {
    rect.left -= rect.right - (work.right - kWorkAreaMargin);
    rect.right = work.right - kWorkAreaMargin;
  }
  if (rect.bottom > work.bottom) {
    rect.top -= kToolTipLift;
    rect.bottom -= kToolTipLift;
  }
  toolTipRect = rect;
  // If the allocation fails, toolTip stays null and the next poll tries again.
  toolTip = new (std::nothrow) WindowToolTip(rect, static_cast<String&&>(text));
}

}  // namespace QEL
