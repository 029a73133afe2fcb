#pragma once
// What the surfaces made from curves share in reading the curve nodes linked into their
// sources: the change flags a linked curve passes on, the filter that admits only curve
// nodes, and one linked curve read with the matrix that places it in the surface's space.
#include <cstdint>

#include "library/core/Matrix.h"

namespace QEL {

class BaseClass;
class CurveFragment;
class CustomDataCurve;
class CustomDataSurfacePoly;
class Node;

struct SweepCurve {
  const CustomDataCurve* curve = nullptr;
  // The linked node's local or world matrix.
  Matrix placement = Matrix::Identity();
  // Of the first fragment under the placement; the zero vector when the sample normals
  // cancel, a tiny +z before any fragment is read.
  Vector meanNormal{0.0, 0.0, 1e-7, 0.0};
};

namespace SweepSources {

// Source ids of the profile, path and rail curves.
constexpr std::int32_t kProfileId = 16;
constexpr std::int32_t kPathId = 32;
constexpr std::int32_t kRailId = 48;

// A geometry change of a linked curve rebuilds the surface; a transform change also runs
// its geometry stack.
std::int32_t WidenChangeFlags(std::int32_t changeFlags);
// Curve nodes only.
bool AcceptsSource(const BaseClass* object);
// The evaluated curve of a curve node; null for any other node and for a geometry that is
// not a curve, which a scene file may have linked where the panel admits only curves.
const CustomDataCurve* GetCurve(Node* node);
// Whether the fragment has the two control points and two samples a sweep needs.
bool IsUsable(const CurveFragment& fragment);
// The curve of link index of the owner's source; false when the entry has no curve node.
bool ReadCurve(Node& owner, std::int32_t sourceId, std::int32_t index, bool worldPlacement, SweepCurve& out);
// A copy of the curve node's first fragment, prepared with the node's settings so that it
// can be evaluated at any parameter; the linked curve itself is left as it is. False when
// the fragment is missing, has fewer than two control points or cannot be prepared.
bool PrepareFirstFragment(Node& node, const CustomDataCurve& curve, CurveFragment& out);
// Per coordinate the parabola through (x0, p0), (x1, p1), (x2, p2), or the cubic through
// four points, evaluated at x, with w = 1; a coordinate whose fit is singular is 0.
Vector InterpolateQuadratic(const Vector& p0, const Vector& p1, const Vector& p2, double x0, double x1, double x2,
                            double x);
Vector InterpolateCubic(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3, double x0, double x1,
                        double x2, double x3, double x);
// Takes the part into the result: the first part with anything in it becomes the result
// itself, so that a single curve's surface is not copied once more.
void Gather(CustomDataSurfacePoly*& result, CustomDataSurfacePoly* part);
// The matrix applied to all four components.
Vector Transformed(const Matrix& matrix, const Vector& v);
// The same, summed in the same order, inline for the loops over every vertex of a sweep.
inline Vector TransformedInline(const Matrix& matrix, const Vector& v) {
  const auto row = [&](int r) {
    return ((matrix.m[r][0] * v.x + matrix.m[r][1] * v.y) + matrix.m[r][2] * v.z) + matrix.m[r][3] * v.w;
  };
  return {row(0), row(1), row(2), row(3)};
}

}  // namespace SweepSources

}  // namespace QEL
