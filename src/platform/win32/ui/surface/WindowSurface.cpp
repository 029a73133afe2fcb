/*
 * Tells the renderer where a window's picture goes: a provider callback turns a window handle into
 * an X11 window or a block of pixels in memory, and two functions install and clear that callback
 * with the display.
 */
#include "platform/win32/ui/surface/WindowSurface.h"

#include "platform/d3d11/NativeSurface.h"
#include "platform/win32/ui/NativeWindow.h"

namespace {

void Presented(HWND window, void*) { PresentNativeWindow(window); }

bool Provide(HWND window, NativeSurface* surface) {
  NativeWindowInfo info{};
  // Both checks come before the reset, so a false return leaves the caller's surface untouched.
  if (!surface || !GetNativeWindowInfo(window, &info)) return false;
  *surface = NativeSurface{};
  surface->width = static_cast<UINT>(info.width);
  surface->height = static_cast<UINT>(info.height);
  if (info.kind == NATIVE_WINDOW_X11) {
    surface->kind = NativeSurfaceKind::X11Window;
    surface->display = info.display;
    surface->window = info.window;
  } else {
    surface->kind = NativeSurfaceKind::Memory;
    surface->pixels = static_cast<BYTE*>(info.pixels);
    surface->pitch = static_cast<UINT>(info.stride);
    surface->presented = Presented;
  }
  return true;
}

}  // namespace

void InstallWindowSurfaceProvider() {
  SetNativeDisplay(GetNativeWindowDisplay());
  SetNativeSurfaceProvider(Provide);
}

void RemoveWindowSurfaceProvider() {
  SetNativeSurfaceProvider(nullptr);
  SetNativeDisplay(nullptr);
}
