#pragma once
// The objects behind GDI handles. A handle is the object's address, checked against the set of live
// objects before use, so a stale or foreign handle fails instead of being followed.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/Gdi.h"

struct _cairo_region;
struct _cairo_surface;
class GdiDC;
class GdiFontFace;

enum class GdiKind { Bitmap, Pen, Brush, Font, Region, DC };

class GdiObject {
 public:
  explicit GdiObject(GdiKind kind);
  virtual ~GdiObject();
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  // Makes the object reachable through its handle.
  void Register();

  GdiKind kind;
  bool stock = false;
  // Current selections and saved DC states holding the object; it cannot be deleted while any exist.
  int references = 0;
};

// The live object of that kind behind the handle, or null.
GdiObject* FindGdiObject(const void* handle, GdiKind kind);
template <class T>
T* FindGdi(const void* handle) {
  return static_cast<T*>(FindGdiObject(handle, T::Kind));
}
// Takes the object out of the live set and frees it.
void DestroyGdiObject(GdiObject* object);

// 32-bit BGRA pixels. Row(0) is the top row; a bottom-up DIB section walks its memory backwards.
class GdiBitmap : public GdiObject {
 public:
  static constexpr GdiKind Kind = GdiKind::Bitmap;
  // Zeroed pixels of its own; null for a size out of range or memory that cannot be had.
  static GdiBitmap* Create(int width, int height, bool bottomUp = false);
  // Over memory owned elsewhere (a DIB section's block or a window surface); a negative stride
  // means the memory holds the bottom row first.
  GdiBitmap(BYTE* memory, int width, int height, int stride);
  ~GdiBitmap() override;

  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride); }
  // A cairo surface over the same memory, made on first use; for a bottom-up bitmap its rows are upside
  // down and drawing through it needs a flip.
  _cairo_surface* Surface();
  bool BottomUp() const { return stride < 0; }
  // The lowest address of the pixel memory.
  BYTE* Memory() const { return BottomUp() ? reinterpret_cast<BYTE*>(Row(height - 1)) : pixels; }

  BYTE* pixels;  // row 0
  int width;
  int height;
  int stride;
  GdiDC* holder = nullptr;  // the memory DC it is selected into
  bool section = false;     // a DIB section, whose memory the caller may touch

 private:
  std::unique_ptr<BYTE[]> owned_;
  _cairo_surface* surface_ = nullptr;
};

class GdiPen : public GdiObject {
 public:
  static constexpr GdiKind Kind = GdiKind::Pen;
  GdiPen(int style, int width, COLORREF color) : GdiObject(Kind), style(style), width(width), color(color) {}
  int style;
  int width;
  COLORREF color;
};

class GdiBrush : public GdiObject {
 public:
  static constexpr GdiKind Kind = GdiKind::Brush;
  GdiBrush(COLORREF color, bool hollow) : GdiObject(Kind), color(color), hollow(hollow) {}
  COLORREF color;
  bool hollow;
};

class GdiRegion : public GdiObject {
 public:
  static constexpr GdiKind Kind = GdiKind::Region;
  // Takes ownership of the cairo region.
  explicit GdiRegion(_cairo_region* region) : GdiObject(Kind), region(region) {}
  ~GdiRegion() override;
  _cairo_region* region;
};

class GdiFont : public GdiObject {
 public:
  static constexpr GdiKind Kind = GdiKind::Font;
  explicit GdiFont(const LOGFONTW& log) : GdiObject(Kind), log(log) {}
  // The matched and sized face, realised on first use; null when no face can be loaded.
  GdiFontFace* Face();

  LOGFONTW log;

 private:
  std::shared_ptr<GdiFontFace> face_;
  std::once_flag realised_;
};

// The pixel value GDI drawing stores for a colour: opaque, blue in the low byte.
inline std::uint32_t PixelFromColor(COLORREF color) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}
inline COLORREF ColorFromPixel(std::uint32_t pixel) {
  return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
}
