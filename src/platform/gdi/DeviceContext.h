#pragma once
// The object behind an HDC: what it draws into, its current state, its saved states, and the pixel area a
// drawing may touch.
#include <memory>
#include <vector>

#include "platform/gdi/GdiObject.h"

struct _cairo;

struct GdiState {
  GdiPen* pen = nullptr;
  GdiBrush* brush = nullptr;
  GdiFont* font = nullptr;
  GdiBitmap* bitmap = nullptr;  // memory DCs only
  COLORREF background = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
  int backgroundMode = OPAQUE;
  POINT position{0, 0};
  _cairo_region* clip = nullptr;  // device coordinates; null: none
};

class GdiDC : public GdiObject {
 public:
  static constexpr GdiKind Kind = GdiKind::DC;
  // A memory DC holding the 1 x 1 stock bitmap, or a DC over a window surface.
  static GdiDC* CreateMemory();
  static GdiDC* CreateSurface(BYTE* pixels, int width, int height, int stride);
  ~GdiDC() override;

  // The pixels drawn into, in surface coordinates (device coordinates + origin).
  GdiBitmap* Target() const { return surface_ ? surface_.get() : state.bitmap; }
  bool IsMemory() const { return !surface_; }
  // The part of the target drawing may touch, in surface coordinates.
  _cairo_region* Clip();
  void ClipChanged();
  // A cairo context over the target in device coordinates, clipped, kept until the clip or the target
  // changes; callers leave it as they found it (cairo_save/cairo_restore). Null when nothing can be drawn.
  _cairo* Cairo();
  void SetArea(int originX, int originY, _cairo_region* visible);
  int Save();
  bool Restore(int level);
  HGDIOBJ Select(GdiObject* object);

  GdiState state;
  POINT origin{0, 0};

 private:
  GdiDC();
  void Retain(const GdiState& held);
  void Release(const GdiState& held);

  std::unique_ptr<GdiBitmap> surface_;
  _cairo_region* visible_ = nullptr;  // surface coordinates; null: the whole surface
  std::vector<GdiState> saved_;
  _cairo_region* clip_ = nullptr;
  bool clipValid_ = false;
  _cairo* cairo_ = nullptr;
};

// The kind of region, as the clipping calls report it.
int RegionType(const _cairo_region* region);
// Rectangles beyond any surface stand for "no limit" in clip arithmetic.
constexpr int kUnbounded = 1 << 28;
