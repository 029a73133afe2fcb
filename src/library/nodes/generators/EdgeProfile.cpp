/*
 * Evaluates one point of a bevelled edge, either on the straight chord p1 - p0 or on a quarter
 * ellipse whose half axes are the chord's projections onto d1 and d2.
 */
#include "library/nodes/generators/EdgeProfile.h"

#include <cmath>

namespace QEL {

namespace {

double Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

Vector BlendEdgePoint(const Vector& p0, const Vector& d1, const Vector& p1, const Vector& d2, double t,
                      std::int32_t profile) {
  const Vector D{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0.0};
  if (profile != EdgeConvex && profile != EdgeHollow) return {p0.x + t * D.x, p0.y + t * D.y, p0.z + t * D.z, p0.w};
  // Both weights run from 0 to 1 over a quarter turn; at t = 0.5 rising is about 0.707 and turning
  // about 0.293.
  const double a = t * 3.14159265358979323846 / 2.0;
  const double rising = std::sin(a), turning = 1.0 - std::cos(a);
  const double s1 = (profile == EdgeConvex ? rising : turning) * Dot3(d1, D);
  const double s2 = (profile == EdgeConvex ? turning : rising) * Dot3(d2, D);
  return {p0.x + d1.x * s1 + d2.x * s2, p0.y + d1.y * s1 + d2.y * s2, p0.z + d1.z * s1 + d2.z * s2, p0.w};
}

}  // namespace QEL
