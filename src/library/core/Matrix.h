#pragma once
// 4x4 doubles stored row-major (m[row][column]) that transform column vectors, p' = M * p,
// with the translation in the last column. Every angle a matrix operation takes or returns
// is in degrees. Record: the sixteen doubles row by row.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

class MemoryStream;

// How SetEulerRotation composes the single-axis rotations; the rightmost acts first.
enum EulerOrder : std::int32_t {
  kEulerXYZ = 0,  // Rx * Ry * Rz
  kEulerXZY = 1,  // Rx * Rz * Ry
  kEulerYXZ = 2,  // Ry * Rx * Rz
  kEulerYZX = 3,  // Ry * Rz * Rx
  kEulerZXY = 4,  // Rz * Rx * Ry
  kEulerZYX = 5,  // Rz * Ry * Rx
};

struct Matrix {
  double m[4][4] = {};

  static Matrix Identity();
  // out = M * v over all four components.
  static void TransformVector(Vector& out, const Matrix& M, const Vector& v);

  // Builders: each overwrites all sixteen elements.
  void SetIdentity();
  void SetRotationX(double degrees);
  void SetRotationY(double degrees);
  void SetRotationZ(double degrees);
  // About a unit axis.
  void SetRotationAxis(const Vector& axis, double degrees);
  // Angles x, y, z; an order outside 0..5 gives the identity.
  void SetEulerRotation(const Vector& angles, std::int32_t order);
  // The rotation that turns direction a into direction b.
  void SetRotationBetween(const Vector& a, const Vector& b);
  // A rotation about an axis given in the frame's coordinates; the frame's scale scales it.
  void SetRotationAxisInFrame(const Matrix& frame, const Vector& axis, double degrees);
  // View matrices: rows (u x dir, u, dir) with u the part of up perpendicular to dir.
  void SetLookDirection(const Vector& eye, const Vector& dir, const Vector& up);
  void SetLookAt(const Vector& eye, const Vector& target, const Vector& up, double rollDegrees);
  void SetDirectionBasis(const Vector& dir, const Vector& up);
  // Columns s, t, n with n along dir; frame's X axis stands in for an up parallel to dir.
  void SetFrameFromDirection(const Matrix& frame, const Vector& dir, const Vector& up);
  // Columns X = d x previous, Y = d x X, Z = d with d the unit direction, each normalised
  // on its own; when d and previous are parallel, the fallback frame's X column stands in
  // for previous (Y = d x W, X = Y x d).
  void SetFrameFromDirections(const Matrix& fallback, const Vector& direction, const Vector& previous);
  // Depth runs from 0 at near to 1 at far; the projected w is the view-space z.
  void SetPerspective(double nearPlane, double farPlane, double fovXDegrees, double fovYDegrees);
  void SetPerspectiveScaled(double nearPlane, double farPlane, double scaleX, double scaleY);
  void SetOrthographic(double nearPlane, double farPlane, double width, double height);

  // False, and unchanged, when the 3x3 determinant is at most 1e-9 in size.
  bool InvertAffine();
  // InvertAffine where it succeeds; else the pseudo-inverse: directions the 3x3 part
  // collapses map to zero and the others are inverted, so that a point maps to the local
  // point whose image lies nearest to it. Non-finite elements give the identity.
  void PseudoInvertAffine();
  // Gram-Schmidt on the three axis columns; a zero column is not guarded.
  void Orthonormalize();
  // out = in without its scale, through the unit quaternion of in.
  static void NormalizedRotation(const Matrix& in, Matrix& out);
  // The inverse of SetEulerRotation for orders 0..5, computed after clamping every element
  // to [-1, 1]; w is 0.
  Vector GetEulerAngles(std::int32_t order) const;
  Vector GetEulerAnglesOrthonormal(std::int32_t order) const;
  // Solves the upper-left 3x3 system M * x = b; x receives the solver's b in any case.
  bool Solve3x3(const Vector& b, Vector& x) const;

  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

// out = a * b; out may be a but not b.
void MultiplyMatrix(Matrix& out, const Matrix& a, const Matrix& b);
// The angles equivalent to angles nearest to reference, so that consecutive keys do not
// jump by whole turns.
Vector GetNearestEulerAngles(const Vector& reference, const Vector& angles);

// Inline: mesh loops transform every value of a channel, and a call per value cost more
// than its arithmetic.
inline void Matrix::TransformVector(Vector& out, const Matrix& M, const Vector& v) {
  const double in[4] = {v.x, v.y, v.z, v.w};
  double result[4];
  for (int row = 0; row < 4; ++row) {
    double sum = 0.0;
    for (int column = 0; column < 4; ++column) sum += M.m[row][column] * in[column];
    result[row] = sum;
  }
  out = Vector{result[0], result[1], result[2], result[3]};
}

}  // namespace QEL
