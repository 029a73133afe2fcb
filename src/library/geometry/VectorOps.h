#pragma once
// Small vector arithmetic on x, y and z of the geometry kernels; w is left to the callers.
#include <cmath>

#include "library/core/Vector.h"

namespace QEL::VectorOps {

inline Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
inline Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }
inline Vector Scale(const Vector& a, double s) { return {a.x * s, a.y * s, a.z * s, a.w}; }
inline double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
inline double Length(const Vector& a) { return std::sqrt(Dot(a, a)); }
inline double DistanceSquared(const Vector& a, const Vector& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
// Vector::Normalized inline, for the loops over every face and corner.
inline Vector Normalize(const Vector& v) {
  const double length = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
  if (length == 0.0) return Vector{};
  return Vector{v.x / length, v.y / length, v.z / length, v.w};
}
// x, y and z normalised with w set to 0; the zero vector stays zero.
inline Vector UnitDirection(const Vector& a) {
  Vector n = Normalize(a);
  n.w = 0.0;
  return n;
}

}  // namespace QEL::VectorOps
