#pragma once
// Showing a finished frame in a native X11 window (kept apart: Xlib's macros clash with everyday names).
#include "platform/win32/Types.h"

namespace D3D11Layer {

// `pixels`: B, G, R, A bytes, top row first, width x height. False when the window cannot take it.
bool PresentToX11Window(void* display, unsigned long window, BYTE* pixels, UINT width, UINT height);

// The visual id of a window (what an EGL configuration must match); 0 when the window is unknown.
unsigned long X11VisualOf(void* display, unsigned long window);

}  // namespace D3D11Layer
