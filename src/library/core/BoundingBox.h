#pragma once
// Axis-aligned box of the x, y and z of its corners; an empty box is not valid.
#include "library/core/Vector.h"

namespace QEL {

struct Matrix;

struct BoundingBox {
  Vector minimum;
  Vector maximum;
  bool valid = false;

  // A point with w other than 0 is divided by |w| first, so that a point behind the eye of
  // a projection keeps its side and gets a depth in front of the near plane.
  void AddPoint(const Vector& point);
  void Merge(const BoundingBox& other);
  // The box of the eight transformed corners; an empty box stays empty.
  void Transform(const Matrix& M);
};

}  // namespace QEL
