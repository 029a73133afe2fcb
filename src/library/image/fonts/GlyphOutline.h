#pragma once
// One glyph as closed contours of points in font units. Contours arrive from the font
// reader as TrueType points and leave as alternating on-curve and control points.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

struct GlyphPoint {
  double x = 0.0;
  double y = 0.0;
  bool onCurve = false;  // false for a quadratic control point
  Vector position;       // filled by text layout
};

class GlyphContour {
 public:
  GlyphContour() = default;
  GlyphContour(const GlyphContour& other);
  GlyphContour& operator=(const GlyphContour& other);
  ~GlyphContour();

  // Keeps the first points, zero-fills new ones; storage grows to at least max(16, n).
  bool SetPointCount(std::int32_t n);
  // Rewrites the contour so that each on-curve point is followed by at most one control
  // point, inserting the implied on-curve midpoint between two control points. A contour
  // of control points only starts at the midpoint of its first two.
  void InsertImpliedPoints();

  GlyphPoint& operator[](std::int32_t index) { return points[index]; }
  const GlyphPoint& operator[](std::int32_t index) const { return points[index]; }
  std::int32_t GetPointCount() const { return count; }

 private:
  GlyphPoint* points = nullptr;
  std::int32_t capacity = 0;
  std::int32_t count = 0;
};

class GlyphOutline {
 public:
  GlyphOutline() = default;
  GlyphOutline(const GlyphOutline& other);
  GlyphOutline& operator=(const GlyphOutline& other);
  ~GlyphOutline();

  // Grows to at least max(16, n), copying contours deeply; contours dropped when
  // shrinking lose their points.
  bool SetContourCount(std::int32_t n);

  GlyphContour& operator[](std::int32_t index) { return contours[index]; }
  const GlyphContour& operator[](std::int32_t index) const { return contours[index]; }
  std::int32_t GetContourCount() const { return count; }

  double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;

 private:
  GlyphContour* contours = nullptr;
  std::int32_t capacity = 0;
  std::int32_t count = 0;
};

}  // namespace QEL
