#pragma once
// Vector arithmetic shared by the camera moves of a 3D view: cross products and unit
// vectors on x, y and z (w 0, a direction), and the test that a direction and up vector
// still span a view.
#include <cmath>

#include "library/core/Matrix.h"
#include "library/core/Vector.h"

namespace QEL {

inline Vector ViewCross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
inline Vector ViewUnit(const Vector& v) { return Vector::Normalized(Vector{v.x, v.y, v.z, 0.0}); }
inline double ViewLength(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline bool IsFiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline Vector ViewScaled(const Vector& v, double k) { return Vector{v.x * k, v.y * k, v.z * k, 0.0}; }
// x, y and z summed, w of a.
inline Vector ViewSum(const Vector& a, const Vector& b) { return Vector{a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
inline Vector ViewTransformed(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}
inline Matrix ViewProduct(const Matrix& a, const Matrix& b) {
  Matrix out;
  MultiplyMatrix(out, a, b);
  return out;
}
inline Matrix ViewRotation(const Vector& axis, double degrees) {
  Matrix m;
  m.SetRotationAxis(axis, degrees);
  return m;
}
inline Matrix ViewRotationY(double degrees) {
  Matrix m;
  m.SetRotationY(degrees);
  return m;
}

// Finite, neither vanishing, and not parallel.
inline bool SpansView(const Vector& direction, const Vector& up) {
  if (!IsFiniteVector(direction) || !IsFiniteVector(up)) return false;
  if (ViewLength(direction) < 1e-9 || ViewLength(up) < 1e-9) return false;
  return ViewLength(ViewCross(ViewUnit(direction), ViewUnit(up))) > 1e-6;
}

}  // namespace QEL
