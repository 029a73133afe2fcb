/*
 * Shows a small notice window from its constructor and removes it in its destructor. The
 * constructor registers the window class if needed, centres the window and has it painted before
 * returning, as UpdateWindow sends WM_PAINT straight to Procedure. If registration or creation
 * fails, the handle stays null and the destructor does nothing.
 */
#include "application/WindowCompilingShaders.h"

#include "platform/gdi/Gdi.h"
#include "platform/win32/ui/Messages.h"

namespace QEL {

namespace {

const LPCWSTR kClassName = reinterpret_cast<LPCWSTR>(u"VantorCompilingShaders");

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &client, background);
  DeleteObject(background);
  SetBkMode(dc, TRANSPARENT);
  RECT text = client;
  // Starts the text 80 / 4 = 20 pixels below the top of the client area.
  text.top += WindowCompilingShaders::kHeight / 4;
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(WindowCompilingShaders::kText), -1, &text, DT_CENTER | DT_WORDBREAK);
  EndPaint(window, &paint);
  return 0;
}

bool RegisterOnce() {
  WNDCLASSEXW existing;
  // Registering a name twice fails, so later windows must find the class here.
  if (GetClassInfoExW(nullptr, kClassName, &existing)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = Procedure;
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

WindowCompilingShaders::WindowCompilingShaders(HWND owner) {
  if (!RegisterOnce()) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // Used when the monitor query fails: the differences below become 0 and the window lands at 0,
  // 0.
  RECT work{0, 0, kWidth, kHeight};
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor)) work = monitor.rcWork;
  // With a work area from 0 to 1920, x is (1920 - 200) / 2 = 860.
  const int x = work.left + (work.right - work.left - kWidth) / 2;
  const int y = work.top + (work.bottom - work.top - kHeight) / 2;
  window = CreateWindowExW(WS_EX_TOPMOST, kClassName, reinterpret_cast<LPCWSTR>(u"Vantor"), WS_POPUP | WS_BORDER,
                           x, y, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!window) return;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
}

WindowCompilingShaders::~WindowCompilingShaders() {
  if (window) DestroyWindow(window);
}

}  // namespace QEL
