/*
 * Holds the vector arithmetic and stream record, along with helpers for step snapping, angles and
 * perpendicular axes.
 */
#include "library/core/Vector.h"

#include <cmath>

#include "library/core/MemoryStream.h"

namespace QEL {

Vector Vector::Normalized(const Vector& v) {
  const double length = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
  if (length == 0.0) return Vector{};
  return Vector{v.x / length, v.y / length, v.z / length, v.w};
}

bool Vector::Write(MemoryStream& stream) const {
  bool ok = stream.WriteFloat64(x);
  ok &= stream.WriteFloat64(y);
  ok &= stream.WriteFloat64(z);
  ok &= stream.WriteFloat64(w);
  return ok;
}

bool Vector::Read(MemoryStream& stream) {
  bool ok = stream.ReadFloat64(x);
  ok &= stream.ReadFloat64(y);
  ok &= stream.ReadFloat64(z);
  ok &= stream.ReadFloat64(w);
  return ok;
}

bool IsNotInfinite(double value) { return !std::isinf(value); }

double SnapToStep(double value, double step) {
  if (step < 1e-7) return value;
  const double q = (step * 0.5 + value) / step;
  const double n = std::trunc(q);
  // With step 5, value 7 gives q = 1.9 and 5; value -7 gives q = -0.9, which truncates to 0, and
  // the extra -1 makes it -5.
  return q > 0.0 ? n * step : (n - 1.0) * step;
}

double AngleFromAxisCosines(double a, double b) {
  // Uses the cosine further from 1 or -1, where acos is less sensitive to rounding; the other
  // one's sign picks the half turn. For a = 1, b = 0 the result is 2pi, not 0.
  if (std::fabs(b) > 0.707) return b > 0.0 ? std::acos(a) : 6.283185307179586 - std::acos(a);
  return a < 0.0 ? std::acos(b) + 1.5707963267948966 : 7.853981633974483 - std::acos(b);
}

void BuildPerpendicularAxes(const Vector& n, Vector& u, Vector& v) {
  Vector axis{1.0, 0.0, 0.0, 0.0};
  double d = n.x;
  // Switching to the y axis when n lies near x keeps the helper axis from being parallel to n,
  // which would leave nothing to normalize.
  if (std::fabs(d) > 0.707) {
    axis = Vector{0.0, 1.0, 0.0, 0.0};
    d = n.y;
  }
  u = Vector::Normalized(Vector{axis.x - n.x * d, axis.y - n.y * d, axis.z - n.z * d, 0.0});
  u.w = 0.0;
  v = Vector{n.z * u.y - n.y * u.z, n.x * u.z - n.z * u.x, n.y * u.x - n.x * u.y, 0.0};
}

}  // namespace QEL
