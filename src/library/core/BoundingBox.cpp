/*
 * Grows an axis-aligned box from points, other boxes or a transformation. New coordinates enter
 * through AddPoint; Transform feeds it the moved corners, so they get the same division by |w| as
 * single points.
 */
#include "library/core/BoundingBox.h"

#include <cmath>

#include "library/core/Matrix.h"

namespace QEL {

void BoundingBox::AddPoint(const Vector& point) {
  Vector p = point;
  if (p.w != 0.0) {
    const double scale = std::fabs(p.w);
    p.x /= scale;
    p.y /= scale;
    p.z /= scale;
  }
  // Until the first point arrives the stored corners mean nothing, so they are replaced, not
  // compared.
  if (!valid) {
    minimum = p;
    maximum = p;
    valid = true;
    return;
  }
  minimum.x = std::fmin(minimum.x, p.x);
  minimum.y = std::fmin(minimum.y, p.y);
  minimum.z = std::fmin(minimum.z, p.z);
  maximum.x = std::fmax(maximum.x, p.x);
  maximum.y = std::fmax(maximum.y, p.y);
  maximum.z = std::fmax(maximum.z, p.z);
}

void BoundingBox::Merge(const BoundingBox& other) {
  if (!other.valid) return;
  if (!valid) {
    *this = other;
    return;
  }
  minimum.x = std::fmin(minimum.x, other.minimum.x);
  minimum.y = std::fmin(minimum.y, other.minimum.y);
  minimum.z = std::fmin(minimum.z, other.minimum.z);
  maximum.x = std::fmax(maximum.x, other.maximum.x);
  maximum.y = std::fmax(maximum.y, other.maximum.y);
  maximum.z = std::fmax(maximum.z, other.maximum.z);
}

void BoundingBox::Transform(const Matrix& M) {
  if (!valid) return;
  // AddPoint overwrites the corners during the loop, hence the copies; clearing valid makes the
  // first transformed corner restart the box.
  const Vector low = minimum, high = maximum;
  valid = false;
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit picks one axis: corner 5 takes high x, low y, high z.
    const Vector p{(corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z, 1.0};
    Vector transformed;
    Matrix::TransformVector(transformed, M, p);
    AddPoint(transformed);
  }
}

}  // namespace QEL
