/*
 * Stores glyph contours in growable arrays and makes the implied on-curve points of quadratic
 * contours explicit. An outline owns its contours and a contour owns its points; copying either
 * one is deep and goes through the same resize methods that callers use. Storage can be larger
 * than the count, so resizing also resets the slots it brings back into use. A contour is first
 * filled with raw points and then expanded once, in place.
 */
#include "library/image/fonts/GlyphOutline.h"

#include <cstdint>
#include <new>

namespace QEL {

GlyphContour::GlyphContour(const GlyphContour& other) { *this = other; }

GlyphContour& GlyphContour::operator=(const GlyphContour& other) {
  if (this == &other) return *this;
  delete[] points;
  points = nullptr;
  capacity = count = 0;
  if (other.count > 0 && SetPointCount(other.count))
    for (std::int32_t i = 0; i < count; ++i) points[i] = other.points[i];
  return *this;
}

GlyphContour::~GlyphContour() { delete[] points; }

bool GlyphContour::SetPointCount(std::int32_t n) {
  if (n < 0) return false;
  if (n > capacity) {
    std::int32_t grown = n > 16 ? n : 16;
    auto* storage = new (std::nothrow) GlyphPoint[grown];
    if (!storage) return false;
    for (std::int32_t i = 0; i < count; ++i) storage[i] = points[i];
    delete[] points;
    points = storage;
    capacity = grown;
  }
  // Slots between the old and the new count may hold points from before a shrink, so they are
  // reset here. When shrinking, the loop does not run.
  for (std::int32_t i = count; i < n; ++i) points[i] = GlyphPoint{};
  count = n;
  return true;
}

namespace {

// Coordinates are doubles, so halves survive: x values 3 and 4 give 3.5.
GlyphPoint Midpoint(const GlyphPoint& a, const GlyphPoint& b) {
  GlyphPoint m;
  m.x = (a.x + b.x) / 2;
  m.y = (a.y + b.y) / 2;
  m.onCurve = true;
  return m;
}

}  // namespace

void GlyphContour::InsertImpliedPoints() {
  if (count == 0) return;
  std::int32_t first = -1;
  for (std::int32_t i = 0; i < count && first < 0; ++i)
    if (points[i].onCurve) first = i;
  // At most one midpoint per point, plus the start of a contour of control points only.
  GlyphContour out;
  if (!out.SetPointCount(count * 2 + 1)) return;
  std::int32_t n = 0;
  if (first >= 0) {
    out.points[n++] = points[first];
    // The walk starts after the first on-curve point and wraps around. The closing pair needs no
    // check, because it ends on that on-curve point.
    for (std::int32_t k = 1; k < count; ++k) {
      const GlyphPoint& p = points[(first + k) % count];
      const GlyphPoint& previous = points[(first + k - 1) % count];
      if (!p.onCurve && !previous.onCurve) out.points[n++] = Midpoint(previous, p);
      out.points[n++] = p;
    }
  } else {
    // With control points only, the start lies between the last and the first point. Four control
    // points become eight points, alternating from an on-curve one.
    out.points[n++] = Midpoint(points[count - 1], points[0]);
    for (std::int32_t i = 0; i < count; ++i) {
      out.points[n++] = points[i];
      if (i + 1 < count) out.points[n++] = Midpoint(points[i], points[i + 1]);
    }
  }
  // The buffers are swapped, so the destructor of out frees the old points.
  GlyphPoint* taken = out.points;
  out.points = points;
  points = taken;
  std::int32_t takenCapacity = out.capacity;
  out.capacity = capacity;
  capacity = takenCapacity;
  count = n;
}

GlyphOutline::GlyphOutline(const GlyphOutline& other) { *this = other; }

GlyphOutline& GlyphOutline::operator=(const GlyphOutline& other) {
  if (this == &other) return *this;
  delete[] contours;
  contours = nullptr;
  capacity = count = 0;
  xMin = other.xMin;
  xMax = other.xMax;
  yMin = other.yMin;
  yMax = other.yMax;
  if (other.count > 0 && SetContourCount(other.count))
    for (std::int32_t i = 0; i < count; ++i) contours[i] = other.contours[i];
  return *this;
}

GlyphOutline::~GlyphOutline() { delete[] contours; }

bool GlyphOutline::SetContourCount(std::int32_t n) {
  if (n < 0) return false;
  if (n > capacity) {
    // Composites grow by one component at a time: doubling keeps that linear.
    std::int64_t grown = n > 16 ? n : 16;
    if (grown < 2 * static_cast<std::int64_t>(capacity)) grown = 2 * static_cast<std::int64_t>(capacity);
    // If doubling would pass the 32-bit range, the exact size is used.
    if (grown > INT32_MAX) grown = n;
    auto* storage = new (std::nothrow) GlyphContour[grown];
    if (!storage) return false;
    for (std::int32_t i = 0; i < count; ++i) storage[i] = contours[i];
    delete[] contours;
    contours = storage;
    capacity = static_cast<std::int32_t>(grown);
  }
  for (std::int32_t i = n; i < count; ++i) contours[i].SetPointCount(0);
  for (std::int32_t i = count; i < n; ++i) contours[i].SetPointCount(0);
  count = n;
  return true;
}

}  // namespace QEL
