#pragma once
// A window handle whose presented frames land in a block of memory of Width x Height pixels,
// for benchmarks that draw through a renderer view without a screen. Install Provide as the
// renderer layer's surface provider and give Handle to the view.
#include <vector>

#include "platform/d3d11/NativeSurface.h"

template <UINT Width, UINT Height>
struct MemoryWindow {
  static HWND Handle() { return reinterpret_cast<HWND>(0xB0C5); }

  static bool Provide(HWND window, NativeSurface* surface) {
    static std::vector<BYTE> pixels(static_cast<std::size_t>(Width) * Height * 4);
    if (window != Handle()) return false;
    surface->kind = NativeSurfaceKind::Memory;
    surface->width = Width;
    surface->height = Height;
    surface->pixels = pixels.data();
    surface->pitch = Width * 4;
    return true;
  }
};
