/*
 * Supplies the drawing tests with a 32-bit canvas and the questions they ask of it afterwards. A
 * GdiCanvas creates its DC and section, paints the background and exposes dc for a test to draw
 * through. Pixel turns one raw value from the section into a COLORREF, and InkBox, Count and
 * Exactly are loops over Pixel. Coordinates and areas passed in must lie within width and height,
 * because they index the memory directly.
 */
#pragma once
// A memory DC over a top-down DIB section, read back straight from the section's memory so that the
// DC's own clip never gets in the way of looking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/gdi/Gdi.h"

inline HBITMAP MakeSection(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, which Pixel relies on when it indexes by y
  // * width. At 32 bits a pixel the rows need no padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

inline void FillWith(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

class GdiCanvas {
 public:
  explicit GdiCanvas(int width, int height, COLORREF background = RGB(255, 255, 255)) : width(width), height(height) {
    dc = CreateCompatibleDC(nullptr);
    void* memory = nullptr;
    bitmap = MakeSection(width, height, &memory);
    bits = static_cast<std::uint32_t*>(memory);
    previous = SelectObject(dc, bitmap);
    FillWith(dc, RECT{0, 0, width, height}, background);
  }
  ~GdiCanvas() {
    // GDI will not delete a bitmap that is still selected, so the previous one goes back first.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  COLORREF Pixel(int x, int y) const {
    std::uint32_t value = bits[static_cast<std::size_t>(y) * width + x];
    // The section holds 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so 0x00FF0000 in memory comes
    // back as RGB(255, 0, 0).
    return RGB(static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value));
  }
  // The bounding box of the pixels that are not `background`; left > right when there are none.
  RECT InkBox(COLORREF background = RGB(255, 255, 255)) const {
    // The box starts inside out so that the first ink pixel sets all four edges. A lone pixel at
    // (3, 4) gives {3, 4, 4, 5}, right and bottom being exclusive.
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (Pixel(x, y) == background) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    return box;
  }
  int Count(COLORREF color, const RECT& area) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += Pixel(x, y) == color ? 1 : 0;
    }
    return count;
  }
  int Count(COLORREF color) const { return Count(color, RECT{0, 0, width, height}); }
  // True when exactly the pixels inside `rect` have `color`.
  bool Exactly(const RECT& rect, COLORREF color) const {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        // Fails both ways: for a pixel inside with another colour and for one outside with this
        // colour.
        if ((Pixel(x, y) == color) != inside) return false;
      }
    }
    return true;
  }

  int width;
  int height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  std::uint32_t* bits;
};
