/*
 * Gives the default answers to window messages, working on the window's record. Cursor, activation
 * and wheel messages are offered to the parent and so climb the window tree, while
 * WM_WINDOWPOSCHANGED is turned into WM_SIZE and WM_MOVE for the window's own procedure. Text and
 * icons are kept in the record, and a new text or big icon is passed on for display. An unknown
 * handle or an unlisted message gives 0.
 */
#include <algorithm>
#include <string>

#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/Icon.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

// What a window gets for the messages its procedure leaves to the system.

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return 0;
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      window->text = create && create->lpszName ? std::u16string(create->lpszName) : std::u16string();
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_CANCELMODE:
      // Only the window holding the capture may release it; another window's capture is left
      // alone.
      if (GetCapture() == handle) ReleaseCapture();
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = window->windowClass->info.hbrBackground;
      if (!brush || !wParam) return 0;
      RECT client;
      GetClientRect(handle, &client);
      std::uintptr_t value = reinterpret_cast<std::uintptr_t>(brush);
      // A class may give a system colour's index plus one in place of a brush: 6 means
      // GetSysColor(5). The brush made for it is deleted here, while a real class brush is only
      // used.
      if (value <= 31) {
        HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
        FillRect(reinterpret_cast<HDC>(wParam), &client, solid);
        DeleteObject(solid);
      } else {
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      }
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Nothing is drawn, but on Windows this pair marks the window as painted; without it
      // WM_PAINT would keep coming.
      BeginPaint(handle, &paint);
      EndPaint(handle, &paint);
      return 0;
    }
    case WM_SETCURSOR:
      // A nonzero answer means that the parent has dealt with the cursor, so the class cursor must
      // not replace it.
      if (window->parent && SendMessageW(window->parent->handle, message, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<WPARAM>(lParam)) == HTCLIENT && window->windowClass->info.hCursor) {
        SetCursor(window->windowClass->info.hCursor);
        return TRUE;
      }
      return FALSE;
    case WM_MOUSEACTIVATE:
      if (window->parent) {
        LRESULT answer = SendMessageW(window->parent->handle, message, wParam, lParam);
        // An answer of 0 leaves the decision to this window.
        if (answer) return answer;
      }
      return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
      if (window->parent) return SendMessageW(window->parent->handle, message, wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !window->minimized) SetFocus(handle);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!position) return 0;
      if (!(position->flags & SWP_NOSIZE)) {
        RECT client;
        GetClientRect(handle, &client);
        CallWindowRecord(window, WM_SIZE, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(client.right, client.bottom));
      }
      // The WM_SIZE handler may have destroyed the window, so its record is looked up again before
      // it is used.
      if (!(position->flags & SWP_NOMOVE) && FindWindowRecord(handle)) {
        RECT client = ClientRectOnScreen(window);
        POINT origin{client.left, client.top};
        // A child's position is given relative to its parent's client area, a top-level window's
        // in screen coordinates.
        if (window->parent) ScreenToClient(window->parent->handle, &origin);
        CallWindowRecord(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      }
      return 0;
    }
    case WM_SETTEXT:
      window->text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      Ui().backend->PlaceNative(window);
      return TRUE;
    case WM_GETTEXT: {
      auto* text = reinterpret_cast<LPWSTR>(lParam);
      int capacity = static_cast<int>(wParam);
      if (!text || capacity <= 0) return 0;
      // Keeps one place for the terminator: a capacity of 4 copies "abc" from "abcdef" and returns
      // 3.
      int count = std::min(static_cast<int>(window->text.size()), capacity - 1);
      std::copy_n(window->text.c_str(), count, text);
      text[count] = 0;
      return count;
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
    case WM_SETICON: {
      HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
      HICON previous = slot;
      slot = reinterpret_cast<HICON>(lParam);
      if (wParam == ICON_BIG) ShowWindowIcon(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == HTCAPTION && !window->parent)
        InteractiveMove(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_NCHITTEST: {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT outer, client = ClientRectOnScreen(window);
      GetWindowRect(handle, &outer);
      if (!PtInRect(&outer, point)) return HTNOWHERE;
      if (PtInRect(&client, point)) return HTCLIENT;
      // The side border's width also serves as the height of the top border. With the outer corner
      // at 100, 50 and the client's left edge at 104, the caption starts at y 54, and the rows
      // above it are border.
      if (point.y < client.top && point.x >= client.left && point.x < client.right &&
          point.y >= outer.top + (client.left - outer.left))
        return HTCAPTION;
      return HTBORDER;
    }
    default:
      return 0;
  }
}

