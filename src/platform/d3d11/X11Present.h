#pragma once
// Showing a finished frame in a native X11 window (kept apart: Xlib's macros clash with everyday names).
#include "platform/win32/Types.h"

namespace D3D11Layer {

// `pixels`: B, G, R, A bytes, top row first, width x height. False when the window cannot take it.
bool PresentToX11Window(void* display, unsigned long window, BYTE* pixels, UINT width, UINT height);

}  // namespace D3D11Layer
