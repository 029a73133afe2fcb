#pragma once
// How swap chains find what to present to: the window layer registers a provider that answers,
// for an HWND, either its native X11 window or a memory surface (the virtual screen, tests).
#include "platform/d3d11/Dxgi.h"

enum class NativeSurfaceKind { None, X11Window, Memory };

struct NativeSurface {
  NativeSurfaceKind kind = NativeSurfaceKind::None;
  UINT width = 0;  // client size: what a swap chain of width and height 0 takes
  UINT height = 0;
  // X11Window: the Xlib Display* and the Window id.
  void* display = nullptr;
  unsigned long window = 0;
  // Memory: 32-bit pixels B, G, R, A in memory, top row first, `pitch` bytes a row, at least width x height.
  BYTE* pixels = nullptr;
  UINT pitch = 0;
  // Called after a presented frame has been written into `pixels` (a repaint request for the window layer).
  void (*presented)(HWND window, void* user) = nullptr;
  void* user = nullptr;
};

using NativeSurfaceProvider = bool (*)(HWND window, NativeSurface* surface);

// One provider per process; null removes it. Swap chains ask it at creation, on ResizeBuffers and at Present.
void SetNativeSurfaceProvider(NativeSurfaceProvider provider);
NativeSurfaceProvider GetNativeSurfaceProvider();

// The window layer's X11 connection (an Xlib Display*), given before devices are made: devices made
// afterwards render on that display, without it they are headless. Either way a frame reaches an X11
// window as a copy (XPutImage) on the connection the surface names.
void SetNativeDisplay(void* x11Display);
void* GetNativeDisplay();
