#pragma once
// A 4 x 4 matrix of float32 in the element order of Matrix (row-major, column vectors), as
// the shaders receive matrices.
#include "library/core/Matrix.h"

namespace QEL {

struct FloatMatrix {
  float m[4][4] = {};

  static FloatMatrix Identity();
  // Element by element, narrowed to float32.
  static FloatMatrix FromMatrix(const Matrix& matrix);
  // Row i of the result is row i of a times b.
  static FloatMatrix Multiply(const FloatMatrix& a, const FloatMatrix& b);
};

}  // namespace QEL
