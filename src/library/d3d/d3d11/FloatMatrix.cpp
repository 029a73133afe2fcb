/*
 * Builds, converts and multiplies 4 by 4 single-precision matrices, each returned by value.
 */
#include "library/d3d/d3d11/FloatMatrix.h"

namespace QEL {

FloatMatrix FloatMatrix::Identity() {
  FloatMatrix result;
  for (int i = 0; i < 4; ++i) result.m[i][i] = 1.0f;
  return result;
}

FloatMatrix FloatMatrix::FromMatrix(const Matrix& matrix) {
  FloatMatrix result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = static_cast<float>(matrix.m[r][c]);
  return result;
}

FloatMatrix FloatMatrix::Multiply(const FloatMatrix& a, const FloatMatrix& b) {
  FloatMatrix result;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      // Row r of a times column c of b, summed into a separate result, so a and b may be the same
      // matrix.
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      result.m[r][c] = sum;
    }
  }
  return result;
}

}  // namespace QEL
