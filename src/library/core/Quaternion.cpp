/*
 * Converts between a scalar-first quaternion and a matrix that multiplies column vectors. ToMatrix
 * fills all sixteen cells, while the way back reads just the upper 3x3 part.
 */
#include "library/core/Quaternion.h"

#include <cmath>

#include "library/core/Matrix.h"

namespace QEL {

void Quaternion::ToMatrix(Matrix& out) const {
  const double x2 = x + x, y2 = y + y, z2 = z + z;
  out.m[0][0] = 1.0 - (z * z2 + y * y2);
  out.m[0][1] = x * y2 - w * z2;
  out.m[0][2] = x * z2 + w * y2;
  out.m[1][0] = x * y2 + w * z2;
  out.m[1][1] = 1.0 - (z * z2 + x * x2);
  out.m[1][2] = y * z2 - w * x2;
  out.m[2][0] = x * z2 - w * y2;
  out.m[2][1] = y * z2 + w * x2;
  out.m[2][2] = 1.0 - (y * y2 + x * x2);
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0;
  out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0;
  out.m[3][3] = 1.0;
}

void QuaternionFromMatrix(Quaternion& out, const Matrix& matrix) {
  const auto& m = matrix.m;
  if (m[0][0] + m[1][1] + m[2][2] > 0.0) {
    const double s = std::sqrt(((m[0][0] + m[1][1]) + m[2][2]) + 1.0);
    const double h = 0.5 / s;
    out.w = s * 0.5;
    out.x = (m[2][1] - m[1][2]) * h;
    out.y = (m[0][2] - m[2][0]) * h;
    out.z = (m[1][0] - m[0][1]) * h;
    return;
  }
  // With no positive trace w may be near zero, so the largest diagonal cell picks the component to
  // divide by. A half turn about z has the diagonal -1, -1, 1: i = 2, s = 2, z = 1 and w = 0.
  int i = m[0][0] < m[1][1] ? 1 : 0;
  if (m[2][2] > m[i][i]) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  const double s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
  const double h = 0.5 / s;
  double axis[3];
  axis[i] = s * 0.5;
  out.w = (m[k][j] - m[j][k]) * h;
  axis[j] = (m[j][i] + m[i][j]) * h;
  axis[k] = (m[k][i] + m[i][k]) * h;
  out.x = axis[0];
  out.y = axis[1];
  out.z = axis[2];
}

}  // namespace QEL
