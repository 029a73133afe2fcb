#pragma once
// Four doubles x, y, z, w: w = 1 for a point, 0 for a direction. Record: the four doubles
// in that order, little-endian.
#include <cstdint>

namespace QEL {

class MemoryStream;

struct Vector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 0.0;

  // (x/l, y/l, z/l, w); the zero vector, w included, when the length is exactly 0.
  static Vector Normalized(const Vector& v);

  // True only when every write succeeded; the remaining fields are written regardless.
  bool Write(MemoryStream& stream) const;
  // True only when all four were there; a missing component keeps its value.
  bool Read(MemoryStream& stream);
};

// False for positive or negative infinity, true for everything else, NaN included.
bool IsNotInfinite(double value);
// The nearest multiple of step, exact halves away from zero; steps below 1e-7 leave the value.
double SnapToStep(double value, double step);
// a and b are the cosines of a direction against two perpendicular axes; radians from
// pi/4 to below 9pi/4.
double AngleFromAxisCosines(double a, double b);
// u and v complete the unit direction n to a frame; v = u x n.
void BuildPerpendicularAxes(const Vector& n, Vector& u, Vector& v);

}  // namespace QEL
