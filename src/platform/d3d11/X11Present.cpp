/*
 * Copies a frame into an X11 window by wrapping the caller's pixels in a temporary XImage.
 */
#include "platform/d3d11/X11Present.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace D3D11Layer {

bool PresentToX11Window(void* displayHandle, unsigned long window, BYTE* pixels, UINT width, UINT height) {
  auto* display = static_cast<Display*>(displayHandle);
  if (!display || !window || !pixels) return false;
  XWindowAttributes attributes;
  // Shallower visuals don't use the four-byte pixels that the row stride below assumes.
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.depth < 24) return false;
  XImage* image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(pixels), width, height, 32, static_cast<int>(width * 4));
  if (!image) return false;
  GC gc = XCreateGC(display, window, 0, nullptr);
  XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
  XFreeGC(display, gc);
  XFlush(display);
  image->data = nullptr;  // the pixels stay the caller's
  // XDestroyImage frees `data` along with the structure, so the pointer must already be cleared
  // here.
  XDestroyImage(image);
  return true;
}

}  // namespace D3D11Layer
