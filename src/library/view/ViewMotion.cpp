#include "library/view/ViewMotion.h"

#include <cmath>

#include "library/core/Matrix.h"

namespace QEL {

namespace {

Vector Cross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
Vector Unit(const Vector& v) { return Vector::Normalized(Vector{v.x, v.y, v.z, 0.0}); }
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
double Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A direction and up pair that still spans a view.
bool Usable(const Vector& direction, const Vector& up) {
  if (!Finite(direction) || !Finite(up)) return false;
  if (Length(direction) < 1e-9 || Length(up) < 1e-9) return false;
  return Length(Cross(Unit(direction), Unit(up))) > 1e-6;
}

void Turn(ViewMotionState& view, const SixAxisValues& values) {
  const Vector r = Unit(Cross(view.direction, view.up));
  Matrix basis = Matrix::Identity();
  const Vector columns[3] = {r, view.up, view.direction};
  for (std::int32_t c = 0; c < 3; ++c) {
    basis.m[0][c] = columns[c].x;
    basis.m[1][c] = columns[c].y;
    basis.m[2][c] = columns[c].z;
  }
  Matrix twist;
  twist.SetRotationAxis(Vector{-values.rx, values.ry, values.rz, 0.0}, 1.0);
  Matrix turned;
  MultiplyMatrix(turned, basis, twist);
  Vector direction, up;
  Matrix::TransformVector(direction, turned, Vector{0.0, 0.0, 1.0, 0.0});
  Matrix::TransformVector(up, turned, Vector{0.0, 1.0, 0.0, 0.0});
  direction = Unit(direction);
  up = Unit(up);
  if (!Usable(direction, up)) return;
  view.direction = direction;
  view.up = up;
}

void Zoom(ViewMotionState& view, double z, bool wholeCentre) {
  if (wholeCentre) {
    const Vector centre{view.centre.x * z, view.centre.y * z, view.centre.z * z, view.centre.w};
    if (Finite(centre)) view.centre = centre;
  }
  const Vector extent{view.extent.x * z, view.extent.y * z, view.extent.z * z, view.extent.w};
  if (Finite(extent)) view.extent = extent;
  if (std::isfinite(view.nearDistance * z)) view.nearDistance *= z;
}

}  // namespace

double SixAxisZoomFactor(double tz) {
  const double t = 0.5 * tz;
  if (!std::isfinite(t)) return std::isnan(t) ? 1.0 : (t < 0.0 ? 10.0 : 0.1);
  const double z = t < 0.0 ? 1.0 - t : 1.0 / (1.0 + t);
  return z < 0.1 ? 0.1 : z > 10.0 ? 10.0 : z;
}

bool ApplySixAxisMotion(ViewMotionState& view, const SixAxisValues& values) {
  const Vector e = view.extent;
  Vector pan{0.0, 0.0, 0.0, 0.0};
  switch (view.kind) {
    case 1: pan = Vector{e.x * values.tx, e.y * values.ty, 0.0, 0.0}; break;
    case 2: pan = Vector{e.x * values.tx, 0.0, e.y * values.ty, 0.0}; break;
    case 3: pan = Vector{0.0, e.y * values.ty, e.x * values.tx, 0.0}; break;
    case 4: {
      const Vector r = Unit(Cross(view.direction, view.up));
      const Vector u = Unit(Cross(r, view.direction));
      pan = Vector{-e.x * values.tx * r.x + e.y * values.ty * u.x, -e.x * values.tx * r.y + e.y * values.ty * u.y,
                   -e.x * values.tx * r.z + e.y * values.ty * u.z, 0.0};
      break;
    }
    case 7: break;
    default: return false;
  }
  if (Finite(pan)) {
    view.centre = Vector{view.centre.x + pan.x, view.centre.y + pan.y, view.centre.z + pan.z, view.centre.w};
  }
  Zoom(view, SixAxisZoomFactor(values.tz), view.kind == 7);
  if (view.kind == 4 || view.kind == 7) Turn(view, values);
  return true;
}

}  // namespace QEL
