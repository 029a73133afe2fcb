/*
 * Draws fills, outlines, lines, single pixels and block copies into the bitmap behind a device
 * context. The public calls look up their handles first, then move device coordinates to surface
 * coordinates by adding the DC's origin. Fills and copies pass through ForEachClipped, which cuts
 * the area against the clip, so the inner loops write rows directly. Lines wider than one pixel go
 * through cairo instead, which works in device coordinates and is flushed afterwards so direct
 * access sees the result. The copying calls obtain their source from TakeSource, which buffers it
 * when both sides share pixels.
 */
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/DeviceContext.h"

namespace {

// A half-open rectangle: right and bottom lie one past the last pixel, so a width is simply right
// - left.
struct Box {
  int left;
  int top;
  int right;
  int bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

// Boxes that don't overlap give inverted edges rather than a special value, for example left 10
// and right 5, so a result has to be tested with Empty before it is used.
Box Intersect(const Box& a, const Box& b) {
  return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Calls `visit` with every part of `area` (surface coordinates) that the DC's clip lets through.
template <class Visit>
void ForEachClipped(GdiDC* context, const Box& area, Visit&& visit) {
  if (area.Empty()) return;
  cairo_region_t* clip = context->Clip();
  // The rectangles of a cairo region don't overlap, so a pixel is visited at most once. AlphaBlend
  // depends on this: it reads the destination back, and a second visit would blend the same pixel
  // twice.
  for (int i = 0, count = cairo_region_num_rectangles(clip); i < count; ++i) {
    cairo_rectangle_int_t rect;
    cairo_region_get_rectangle(clip, i, &rect);
    Box part = Intersect(area, Box{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
    if (!part.Empty()) visit(part);
  }
}

// `area` in device coordinates, shifted to the surface; far-off coordinates are clamped so that the shift
// cannot overflow.
Box ToSurface(GdiDC* context, int left, int top, int right, int bottom) {
  // A right edge of 2147483647, for instance, becomes 268435456 before the origin is added.
  auto clamp = [](int value) { return std::clamp(value, -kUnbounded, kUnbounded); };
  return Box{clamp(left) + context->origin.x, clamp(top) + context->origin.y, clamp(right) + context->origin.x,
             clamp(bottom) + context->origin.y};
}

// Overwrites the pixels without blending. `area` is in surface coordinates, and an empty or
// inverted one draws nothing, so callers may pass a shrunken box without checking it.
void Fill(GdiDC* context, const Box& area, std::uint32_t pixel) {
  GdiBitmap* target = context->Target();
  ForEachClipped(context, area, [&](const Box& part) {
    for (int y = part.top; y < part.bottom; ++y) std::fill(target->Row(y) + part.left, target->Row(y) + part.right, pixel);
  });
}

bool Contains(const Box& outer, const Box& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// A one-pixel line from (x0, y0) up to, not including, (x1, y1), in surface coordinates.
void CosmeticLine(GdiDC* context, long x0, long y0, long x1, long y1, std::uint32_t pixel) {
  // Since the end point is left out, a line that ends where it starts has no pixels.
  if (x0 == x1 && y0 == y1) return;
  int left = static_cast<int>(std::min(x0, x1));
  int top = static_cast<int>(std::min(y0, y1));
  int right = static_cast<int>(std::max(x0, x1)) + 1;
  int bottom = static_cast<int>(std::max(y0, y1)) + 1;
  // Straight lines are fills: from the start towards, and short of, the end.
  if (y0 == y1) {
    // Going left, the excluded end is the left column. From x 5 to 2, left is 2 and right is 6, so
    // the box starts at 3 and fills 3, 4 and 5.
    Fill(context, x0 < x1 ? Box{left, top, right - 1, bottom} : Box{left + 1, top, right, bottom}, pixel);
    return;
  }
  if (x0 == x1) {
    Fill(context, y0 < y1 ? Box{left, top, right, bottom - 1} : Box{left, top + 1, right, bottom}, pixel);
    return;
  }
  Box extent{left, top, right, bottom};
  std::vector<Box> boxes;
  // Set when a single clip rectangle holds the full extent of the line; the loop below can then
  // skip the test against each box.
  bool whole = false;
  ForEachClipped(context, extent, [&](const Box& part) {
    boxes.push_back(part);
    whole = whole || Contains(part, extent);
  });
  if (boxes.empty()) return;
  GdiBitmap* target = context->Target();
  long dx = std::labs(x1 - x0);
  long dy = std::labs(y1 - y0);
  long stepX = x0 < x1 ? 1 : -1;
  long stepY = y0 < y1 ? 1 : -1;
  // One pixel is plotted per step along the longer axis, before moving, so the loop stops on the
  // end point without drawing it.
  long steps = std::max(dx, dy);
  long error = (dx > dy ? dx : -dy) / 2;
  long x = x0;
  long y = y0;
  for (long i = 0; i < steps; ++i) {
    bool inside = whole;
    for (std::size_t b = 0; !inside && b < boxes.size(); ++b) {
      inside = x >= boxes[b].left && x < boxes[b].right && y >= boxes[b].top && y < boxes[b].bottom;
    }
    if (inside) target->Row(static_cast<int>(y))[x] = pixel;
    // Both tests must use the error from before this step, since the first one changes it. From
    // (0, 0) to (3, 1) the error starts at 1 and the pixels are (0, 0), (1, 0) and (2, 1); the
    // second step moves in both x and y.
    long previous = error;
    if (previous > -dx) {
      error -= dy;
      x += stepX;
    }
    if (previous < dy) {
      error += dx;
      y += stepY;
    }
  }
}

// Takes device coordinates, unlike CosmeticLine, because the cairo context already accounts for
// the origin. The context is kept by the DC and shared between calls, so the save and restore pair
// keeps this pen's colour, width and caps from leaking into later drawing.
void WideLine(GdiDC* context, int x0, int y0, int x1, int y1, const GdiPen& pen) {
  cairo_t* cr = context->Cairo();
  if (cr == nullptr) return;
  cairo_save(cr);
  cairo_set_source_rgb(cr, GetRValue(pen.color) / 255.0, GetGValue(pen.color) / 255.0, GetBValue(pen.color) / 255.0);
  cairo_set_line_width(cr, pen.width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Whole numbers in cairo are the edges between pixels; adding a half runs the stroke through the
  // pixel centres.
  cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
  cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_stroke(cr);
  cairo_restore(cr);
  // The pixels are read and written directly as well.
  cairo_surface_flush(context->Target()->Surface());
}

// Chooses the way a line is drawn from the selected pen, and adds the origin only on the one-pixel
// path. Coordinates must already be small enough for that addition, which LineTo sees to by
// clamping.
void PenLine(GdiDC* context, int x0, int y0, int x1, int y1) {
  GdiPen* pen = context->state.pen;
  if (pen->style == PS_NULL) return;
  if (pen->width > 1) {
    WideLine(context, x0, y0, x1, y1, *pen);
    return;
  }
  CosmeticLine(context, static_cast<long>(x0) + context->origin.x, static_cast<long>(y0) + context->origin.y,
               static_cast<long>(x1) + context->origin.x, static_cast<long>(y1) + context->origin.y,
               PixelFromColor(pen->color));
}

// The source pixels of a blit, copied out first when source and destination share their pixels.
struct Source {
  GdiBitmap* bitmap;
  Box area;  // surface coordinates of the source, inside the bitmap
  // Rows of `area` packed without gaps; empty means the pixels are read straight from the bitmap.
  std::vector<std::uint32_t> copy;

  std::uint32_t At(int x, int y) const {
    if (copy.empty()) return bitmap->Row(y)[x];
    return copy[static_cast<std::size_t>(y - area.top) * (area.right - area.left) + (x - area.left)];
  }
};

// Cuts the wanted source down to the bitmap's bounds and returns false when nothing is left, which
// callers treat as a successful blit that draws nothing. The source DC's clip plays no part. The
// bitmap pointer is borrowed, so `taken` must not outlast the call.
bool TakeSource(GdiDC* destination, GdiDC* source, const Box& wanted, Source* taken) {
  GdiBitmap* bitmap = source->Target();
  taken->bitmap = bitmap;
  taken->area = Intersect(wanted, Box{0, 0, bitmap->width, bitmap->height});
  if (taken->area.Empty()) return false;
  // The pixel pointers are compared rather than the DCs, because two DCs may draw into the same
  // memory. Without the copy, a blit onto itself could read pixels it had already overwritten.
  if (bitmap->pixels == destination->Target()->pixels) {
    int width = taken->area.right - taken->area.left;
    taken->copy.resize(static_cast<std::size_t>(width) * (taken->area.bottom - taken->area.top));
    for (int y = taken->area.top; y < taken->area.bottom; ++y) {
      std::copy(bitmap->Row(y) + taken->area.left, bitmap->Row(y) + taken->area.right,
                taken->copy.begin() + static_cast<std::ptrdiff_t>(y - taken->area.top) * width);
    }
  }
  return true;
}

BYTE Mix(int value) { return static_cast<BYTE>(std::clamp(value, 0, 255)); }

// Maps destination pixel i of `count` onto a source span, mirrored when the signs differ.
int MapPixel(int i, int count, int sourceStart, int sourceCount) {
  // Samples at the centre of the destination pixel. Stretching 4 source pixels from 0 onto 2 gives
  // offsets 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3. Mirrored, with start 4 and count -4, the same offsets
  // give pixels 2 and 0. The offset stays below the source count as long as i is below `count`.
  long long offset = (2LL * i + 1) * std::llabs(sourceCount) / (2LL * count);
  return static_cast<int>(sourceCount < 0 ? sourceStart - 1 - offset : sourceStart + offset);
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH handle) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  GdiBrush* brush = FindGdi<GdiBrush>(handle);
  if (context == nullptr || brush == nullptr || rect == nullptr) return 0;
  // A hollow brush draws nothing but still counts as success.
  if (!brush->hollow) Fill(context, ToSurface(context, rect->left, rect->top, rect->right, rect->bottom), PixelFromColor(brush->color));
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const GdiPen& pen = *context->state.pen;
  const GdiBrush& brush = *context->state.brush;
  if (pen.style == PS_NULL) {
    // Without a pen the filled area shrinks by the pen's pixel on the right and bottom.
    if (!brush.hollow) Fill(context, ToSurface(context, left, top, right - 1, bottom - 1), PixelFromColor(brush.color));
    return TRUE;
  }
  if (right - left < 1 || bottom - top < 1) return TRUE;
  // The inside goes first, so that a wide border drawn afterwards covers its edge. For a rectangle
  // one or two pixels across the inset box is empty and only the border appears.
  if (!brush.hollow) Fill(context, ToSurface(context, left + 1, top + 1, right - 1, bottom - 1), PixelFromColor(brush.color));
  if (pen.width > 1) {
    // The right and bottom edges are exclusive, so the border runs along right - 1 and bottom - 1.
    PenLine(context, left, top, right - 1, top);
    PenLine(context, right - 1, top, right - 1, bottom - 1);
    PenLine(context, right - 1, bottom - 1, left, bottom - 1);
    PenLine(context, left, bottom - 1, left, top);
    return TRUE;
  }
  std::uint32_t pixel = PixelFromColor(pen.color);
  Fill(context, ToSurface(context, left, top, right, top + 1), pixel);
  Fill(context, ToSurface(context, left, bottom - 1, right, bottom), pixel);
  Fill(context, ToSurface(context, left, top, left + 1, bottom), pixel);
  Fill(context, ToSurface(context, right - 1, top, right, bottom), pixel);
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return FALSE;
  if (previous != nullptr) *previous = context->state.position;
  // Kept in device coordinates and unclamped, so the caller gets back exactly what it set.
  context->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return FALSE;
  auto clamp = [](LONG value) { return std::clamp<LONG>(value, -kUnbounded, kUnbounded); };
  PenLine(context, clamp(context->state.position.x), clamp(context->state.position.y), clamp(x), clamp(y));
  // The end pixel wasn't drawn; a following LineTo starts there and draws it.
  context->state.position = POINT{x, y};
  return TRUE;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return FALSE;
  Box at = ToSurface(context, x, y, x + 1, y + 1);
  // Testing the clip comes before the write because Row and the column index are used directly; a
  // clipped pixel reports FALSE.
  if (!cairo_region_contains_point(context->Clip(), at.left, at.top)) return FALSE;
  context->Target()->Row(at.top)[at.left] = PixelFromColor(color);
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  GdiDC* context = FindGdi<GdiDC>(dc);
  if (context == nullptr) return CLR_INVALID;
  Box at = ToSurface(context, x, y, x + 1, y + 1);
  // Reading obeys the clip as well, so a pixel that exists but is clipped away gives CLR_INVALID.
  if (!cairo_region_contains_point(context->Clip(), at.left, at.top)) return CLR_INVALID;
  return ColorFromPixel(context->Target()->Row(at.top)[at.left]);
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  GdiDC* target = FindGdi<GdiDC>(destination);
  GdiDC* from = FindGdi<GdiDC>(source);
  if (target == nullptr || from == nullptr || rop != SRCCOPY) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  Box area = ToSurface(target, x, y, x + width, y + height);
  Box wanted = ToSurface(from, sourceX, sourceY, sourceX + width, sourceY + height);
  Source pixels;
  if (!TakeSource(target, from, wanted, &pixels)) return TRUE;
  // Only the part of the destination whose source pixels exist is written.
  int shiftX = wanted.left - area.left;
  int shiftY = wanted.top - area.top;
  // A source column is the destination column plus shiftX. With area.left 10 and wanted.left -2
  // the shift is -12, so a source starting at 0 moves the left edge to 12 and leaves columns 10
  // and 11 untouched.
  area = Intersect(area, Box{pixels.area.left - shiftX, pixels.area.top - shiftY, pixels.area.right - shiftX,
                             pixels.area.bottom - shiftY});
  GdiBitmap* bitmap = target->Target();
  ForEachClipped(target, area, [&](const Box& part) {
    for (int row = part.top; row < part.bottom; ++row) {
      std::uint32_t* out = bitmap->Row(row);
      if (pixels.copy.empty()) {
        const std::uint32_t* in = pixels.bitmap->Row(row + shiftY) + part.left + shiftX;
        std::memmove(out + part.left, in, static_cast<std::size_t>(part.right - part.left) * 4);
      } else {
        for (int column = part.left; column < part.right; ++column) out[column] = pixels.At(column + shiftX, row + shiftY);
      }
    }
  });
  return TRUE;
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
  GdiDC* target = FindGdi<GdiDC>(destination);
  GdiDC* from = FindGdi<GdiDC>(source);
  if (target == nullptr || from == nullptr || rop != SRCCOPY) return FALSE;
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
  // A negative extent on one side mirrors; moving its sign to the source keeps the destination upright.
  if (width < 0) {
    // With x 10, width -4 and a source of 0 to 4, this gives x 6, width 4, sourceX 4 and
    // sourceWidth -4, so column 6 reads source column 3. If both widths were negative, the signs
    // cancel and nothing is mirrored.
    x += width;
    width = -width;
    sourceX += sourceWidth;
    sourceWidth = -sourceWidth;
  }
  if (height < 0) {
    y += height;
    height = -height;
    sourceY += sourceHeight;
    sourceHeight = -sourceHeight;
  }
  Box area = ToSurface(target, x, y, x + width, y + height);
  int left = std::min(sourceX, sourceX + sourceWidth);
  int top = std::min(sourceY, sourceY + sourceHeight);
  Box wanted = ToSurface(from, left, top, left + std::abs(sourceWidth), top + std::abs(sourceHeight));
  Source pixels;
  if (!TakeSource(target, from, wanted, &pixels)) return TRUE;
  // A mirrored span counts down from its exclusive far edge; MapPixel subtracts the extra one.
  int startX = (sourceWidth < 0 ? wanted.right : wanted.left);
  int startY = (sourceHeight < 0 ? wanted.bottom : wanted.top);
  GdiBitmap* bitmap = target->Target();
  ForEachClipped(target, area, [&](const Box& part) {
    for (int row = part.top; row < part.bottom; ++row) {
      int fromY = MapPixel(row - area.top, height, startY, sourceHeight);
      // The scale is worked out from the full, uncut source rectangle, so pixels that map outside
      // the bitmap are skipped and the destination keeps its old contents there.
      if (fromY < pixels.area.top || fromY >= pixels.area.bottom) continue;
      std::uint32_t* out = bitmap->Row(row);
      for (int column = part.left; column < part.right; ++column) {
        int fromX = MapPixel(column - area.left, width, startX, sourceWidth);
        if (fromX >= pixels.area.left && fromX < pixels.area.right) out[column] = pixels.At(fromX, fromY);
      }
    }
  });
  return TRUE;
}

BOOL AlphaBlend(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
  GdiDC* target = FindGdi<GdiDC>(destination);
  GdiDC* from = FindGdi<GdiDC>(source);
  if (target == nullptr || from == nullptr || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0) return FALSE;
  if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) return FALSE;
  Box wanted = ToSurface(from, sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight);
  GdiBitmap* sourceBitmap = from->Target();
  // Unlike the other two blits, a source rectangle reaching outside its bitmap is refused, even
  // when the size is zero. It also means TakeSource cuts nothing away, so the loop below needs no
  // bounds test on mapped pixels.
  if (wanted.left < 0 || wanted.top < 0 || wanted.right > sourceBitmap->width || wanted.bottom > sourceBitmap->height) {
    return FALSE;
  }
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
  Source pixels;
  if (!TakeSource(target, from, wanted, &pixels)) return TRUE;
  Box area = ToSurface(target, x, y, x + width, y + height);
  int constant = blend.SourceConstantAlpha;
  bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  GdiBitmap* bitmap = target->Target();
  ForEachClipped(target, area, [&](const Box& part) {
    for (int row = part.top; row < part.bottom; ++row) {
      int fromY = MapPixel(row - area.top, height, wanted.top, sourceHeight);
      std::uint32_t* out = bitmap->Row(row);
      for (int column = part.left; column < part.right; ++column) {
        std::uint32_t in = pixels.At(MapPixel(column - area.left, width, wanted.left, sourceWidth), fromY);
        std::uint32_t under = out[column];
        // Per-pixel sources are premultiplied, as GDI expects them.
        int alpha = perPixel ? static_cast<int>(in >> 24) * constant / 255 : constant;
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          int s = static_cast<int>((in >> shift) & 0xFF);
          int d = static_cast<int>((under >> shift) & 0xFF);
          // The source is scaled by the constant only, as its own alpha is already multiplied in.
          // With constant 128, no per-pixel alpha, s 200 and d 100, this is 100 + 50 = 150. Mix is
          // needed because a source colour larger than its alpha can push the sum past 255. The
          // alpha byte is blended by the same formula.
          int value = s * constant / 255 + (d * (255 - alpha) + 127) / 255;
          result |= static_cast<std::uint32_t>(Mix(value)) << shift;
        }
        out[column] = result;
      }
    }
  });
  return TRUE;
}
