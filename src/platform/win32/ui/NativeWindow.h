#pragma once
// What a window is on the screen underneath, for the layers that present to it (the renderer).
#include "platform/win32/ui/User.h"

constexpr int NATIVE_WINDOW_VIRTUAL = 0;
constexpr int NATIVE_WINDOW_X11 = 1;

struct NativeWindowInfo {
  int kind;
  // X11: the Display* and the Window of the window's client area.
  void* display;
  unsigned long window;
  // Virtual: the back buffer, BGRA rows top row first; valid until the window is resized or destroyed.
  void* pixels;
  int width;
  int height;
  int stride;
};

BOOL GetNativeWindowInfo(HWND window, NativeWindowInfo* info);

// Shows the window's back buffer as it is, after another layer wrote into it; nothing is repainted.
BOOL PresentNativeWindow(HWND window);

// The X11 connection (a Display*) of the window layer; null on the virtual screen.
void* GetNativeWindowDisplay();
