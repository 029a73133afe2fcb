#pragma once
// End profiles of sweeps, collected as contours for their caps, and the plane frame in
// which a set of contour points is triangulated.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"

namespace QEL {

struct ContourPoint {
  std::uint8_t first = 0;
  // A point where the contour breaks: no offset direction runs through it.
  std::uint8_t breakFlag = 0;
  Vector position;
  // The direction the cap faces at the point.
  Vector normal;
  // In-plane direction of the fillet, from Contour::ComputeOffsets.
  Vector offset;
};

class Contour {
 public:
  Contour() = default;
  Contour(const Contour&) = delete;
  Contour& operator=(const Contour&) = delete;

  bool AddPoint(const ContourPoint& point) { return points.Add(point); }
  // The first point added starts the contour.
  bool AddPoint(const Vector& position, const Vector& normal) {
    ContourPoint point;
    point.first = points.GetCount() == 0 ? 1 : 0;
    point.position = position;
    point.normal = normal;
    return points.Add(point);
  }
  bool Assign(const Contour& other);
  // Offsets from the sum of the unit side normals on either side, taken cyclically.
  void ComputeOffsets(bool negate);

  Array<ContourPoint>& GetPoints() { return points; }
  const Array<ContourPoint>& GetPoints() const { return points; }
  std::int32_t GetCount() const { return points.GetCount(); }
  bool IsClosed() const { return closed; }
  void SetClosed(bool on) { closed = on; }

 private:
  Array<ContourPoint> points;
  bool closed = false;
};

class ContourList {
 public:
  ContourList() = default;
  ContourList(const ContourList&) = delete;
  ContourList& operator=(const ContourList&) = delete;

  // Appends a deep copy.
  bool AddContour(const Contour& contour);
  void Clear() { contours.DeleteAll(); }
  void Free() { contours.DeleteAll(); }

  Contour& operator[](std::int32_t i) { return *contours[i]; }
  const Contour& operator[](std::int32_t i) const { return *contours[i]; }
  std::int32_t GetCount() const { return contours.GetCount(); }
  std::int32_t GetPointCount() const;

 private:
  ArrayPtr<Contour> contours;
};

// The plane of a point set: its normal is the normalised sum of the points' normals; a
// vanishing sum lands on the z plane.
struct ContourFrame {
  BoundingBox bounds;
  Matrix toWorld = Matrix::Identity();
  Matrix toPlane = Matrix::Identity();

  // The frame of the normals; bounds stay empty.
  static ContourFrame FromNormalSum(const Vector& normalSum);
  Vector ToPlane(const Vector& p) const;
  Vector ToWorld(const Vector& p) const;
};

}  // namespace QEL
