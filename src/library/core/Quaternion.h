#pragma once
// Four doubles, scalar first.
namespace QEL {

struct Matrix;

struct Quaternion {
  double w = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  // The rotation matrix; the quaternion is not normalised first, so its length scales it.
  void ToMatrix(Matrix& out) const;
};

// From the upper 3x3 part of m.
void QuaternionFromMatrix(Quaternion& out, const Matrix& m);

}  // namespace QEL
