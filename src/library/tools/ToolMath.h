#pragma once
// The small vector and matrix steps the tools compose their moves from. Directions carry
// w = 0 and points keep the w of the point they start from.
#include <cmath>

#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/geometry/VectorOps.h"

namespace QEL::ToolMath {

using VectorOps::Add;
using VectorOps::Cross;
using VectorOps::Dot;
using VectorOps::Length;
using VectorOps::Scale;
using VectorOps::Sub;
inline Vector Direction(const Vector& a) { return Vector{a.x, a.y, a.z, 0.0}; }
// Unlike VectorOps::UnitDirection, a vector whose length is not a number reads as zero.
inline Vector Unit(const Vector& a) {
  const double length = Length(a);
  return length > 0.0 ? Vector{a.x / length, a.y / length, a.z / length, 0.0} : Vector{};
}
inline Vector Transform(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}
// The matrix's turn applied to a direction: translation left out.
inline Vector TransformDirection(const Matrix& m, const Vector& v) { return Transform(m, Direction(v)); }
inline Vector Column(const Matrix& m, int column) {
  return Vector{m.m[0][column], m.m[1][column], m.m[2][column], 0.0};
}
inline Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out;
  MultiplyMatrix(out, a, b);
  return out;
}
inline Matrix Translation(const Vector& v) {
  Matrix m = Matrix::Identity();
  m.m[0][3] = v.x;
  m.m[1][3] = v.y;
  m.m[2][3] = v.z;
  return m;
}
// The affine inverse, or the identity when the matrix cannot be inverted: a degenerate frame
// then acts as the world frame instead of as its own inverse.
inline Matrix InverseOrIdentity(const Matrix& m, bool* inverted = nullptr) {
  Matrix inverse = m;
  const bool ok = inverse.InvertAffine();
  if (inverted) *inverted = ok;
  return ok ? inverse : Matrix::Identity();
}
inline bool IsFinite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
inline bool IsFinite(const Matrix& m) {
  for (const auto& row : m.m) {
    for (double value : row) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}
// A frame whose 3x3 part is degenerate or not finite reads as the world frame.
inline Matrix UsableFrame(const Matrix& m) {
  Matrix inverse = m;
  return IsFinite(m) && inverse.InvertAffine() ? m : Matrix::Identity();
}

}  // namespace QEL::ToolMath
