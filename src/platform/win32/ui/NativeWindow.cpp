/*
 * Gives another layer direct access to what a window shows: either its back buffer in memory, or
 * its native X11 window when the backend has one.
 */
#include "platform/win32/ui/NativeWindow.h"

#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

BOOL GetNativeWindowInfo(HWND handle, NativeWindowInfo* info) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !info) return FALSE;
  *info = NativeWindowInfo{NATIVE_WINDOW_VIRTUAL, nullptr, 0, window->pixels.data(), window->surfaceWidth,
                           window->surfaceHeight, window->surfaceWidth * 4};
  // The pixel fields stay filled for an X11 window too, so callers must decide by kind, not by
  // whether pixels is null.
  if (void* native = Ui().backend->NativeHandle(window)) {
    info->kind = NATIVE_WINDOW_X11;
    info->display = Ui().backend->NativeDisplay();
    info->window = reinterpret_cast<unsigned long>(native);
    window->nativeShared = true;
  }
  return TRUE;
}

BOOL PresentNativeWindow(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  PresentWindow(window, RECT{0, 0, window->surfaceWidth, window->surfaceHeight});
  return TRUE;
}

void* GetNativeWindowDisplay() { return Ui().backend ? Ui().backend->NativeDisplay() : nullptr; }
