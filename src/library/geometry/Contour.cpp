/*
 * Collects the end outlines of a sweep, works out at each outline point which way a bevel runs,
 * and sets up the plane in which the outlines are triangulated. A ContourList owns heap copies of
 * the contours it is given, so the caller may go on changing its own. ComputeOffsets reads
 * positions and normals, so it has to run again after either changes.
 */
#include "library/geometry/Contour.h"

#include <cmath>
#include <new>

#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

bool Contour::Assign(const Contour& other) {
  // The Clear below would wipe the source if a contour were assigned to itself.
  if (&other == this) return true;
  points.Clear();
  if (!points.Reserve(other.points.GetCount())) return false;
  for (std::int32_t i = 0; i < other.points.GetCount(); ++i) points.Add(other.points[i]);
  closed = other.closed;
  return true;
}

void Contour::ComputeOffsets(bool negate) {
  const std::int32_t n = points.GetCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ContourPoint& p = points[i];
    if (p.breakFlag) continue;
    const ContourPoint& previous = points[(i + n - 1) % n];
    const ContourPoint& next = points[(i + 1) % n];
    Vector sum;
    // Edge cross normal points out of a loop that runs counter-clockwise with the normal facing
    // the viewer: edge (1, 0, 0) and normal (0, 0, 1) give (0, -1, 0).
    if (!previous.breakFlag) sum = Add(sum, UnitDirection(Cross(Sub(p.position, previous.position), p.normal)));
    if (!next.breakFlag) sum = Add(sum, UnitDirection(Cross(Sub(next.position, p.position), p.normal)));
    Vector offset = UnitDirection(sum);
    if (negate) offset = Scale(offset, -1.0);
    p.offset = {offset.x, offset.y, offset.z, p.offset.w};
  }
}

bool ContourList::AddContour(const Contour& contour) {
  Contour* copy = new (std::nothrow) Contour;
  if (!copy || !copy->Assign(contour) || !contours.Add(copy)) {
    delete copy;
    return false;
  }
  return true;
}

std::int32_t ContourList::GetPointCount() const {
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < contours.GetCount(); ++i) total += contours[i]->GetCount();
  return total;
}

ContourFrame ContourFrame::FromNormalSum(const Vector& normalSum) {
  ContourFrame frame;
  // The bias decides only a vanishing sum: added to every sum it leans the plane of a large
  // cap far enough that its rim no longer welds to the surface it closes.
  const bool vanishing = normalSum.x == 0.0 && normalSum.y == 0.0 && normalSum.z == 0.0;
  const Vector n = UnitDirection({normalSum.x, normalSum.y, vanishing ? 1e-7 : normalSum.z, 0});
  if (n.z > 0.999) {
    frame.toWorld.SetIdentity();
  } else if (n.z < -0.999) {
    frame.toWorld.SetRotationZ(180.0);
  } else {
    // This is z cross n, perpendicular to both. It shrinks to nothing as n nears the z axis, so
    // those directions are handled before it.
    const Vector axis = UnitDirection({-n.y, n.x, 0, 0});
    frame.toWorld.SetRotationAxis(axis, std::acos(n.z) * 180.0 / 3.14159265358979323846);
  }
  frame.toPlane = frame.toWorld;
  frame.toPlane.InvertAffine();
  return frame;
}

Vector ContourFrame::ToPlane(const Vector& p) const {
  Vector out;
  Matrix::TransformVector(out, toPlane, {p.x, p.y, p.z, 1});
  return out;
}

Vector ContourFrame::ToWorld(const Vector& p) const {
  Vector out;
  Matrix::TransformVector(out, toWorld, {p.x, p.y, p.z, 1});
  return out;
}

}  // namespace QEL
