#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

// Where the window goes for the pointer at the point: its rectangle at the press moved by the
// pointer's offset from the press, as the window's WM_MOVING handler corrects it.
void FollowPointer(UiWindow* window, const RECT& start, POINT press, POINT point) {
  HWND handle = window->handle;
  RECT proposed = start;
  OffsetRect(&proposed, point.x - press.x, point.y - press.y);
  CallWindowRecord(window, WM_MOVING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&proposed));
  if (!FindWindowRecord(handle)) return;
  SetWindowPos(handle, nullptr, proposed.left, proposed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void WindowLayer::InteractiveMove(UiWindow* window, POINT press) {
  UiState& ui = Ui();
  HWND handle = window->handle;
  const RECT start = window->rect;
  CallWindowRecord(window, WM_ENTERSIZEMOVE, 0, 0);
  if (!FindWindowRecord(handle)) return;
  SetCapture(handle);
  bool cancelled = false;
  // The loop holds the mouse and the keyboard, as the system's own move does; everything else
  // (painting, timers, posted messages) goes on being dispatched.
  while (GetCapture() == handle) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!ui.backend->InputArrivesWhileWaiting()) break;
      WaitMessage();
      continue;
    }
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    bool mouse = message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST;
    if (mouse) {
      UiWindow* record = FindWindowRecord(handle);
      if (!record) break;
      if (message.message == WM_MOUSEMOVE || message.message == WM_LBUTTONUP)
        FollowPointer(record, start, press, message.pt);
      if (message.message == WM_LBUTTONUP) break;
      continue;
    }
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
      if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
        cancelled = true;
        break;
      }
      continue;
    }
    DispatchMessageW(&message);
  }
  if (GetCapture() == handle) ReleaseCapture();
  if (cancelled && FindWindowRecord(handle))
    SetWindowPos(handle, nullptr, start.left, start.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (UiWindow* record = FindWindowRecord(handle)) CallWindowRecord(record, WM_EXITSIZEMOVE, 0, 0);
}
