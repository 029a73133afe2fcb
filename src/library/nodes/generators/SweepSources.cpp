/*
 * Reads the curve nodes linked into a surface's sources and supplies the interpolation,
 * mesh-gathering and transform helpers such surfaces use. ReadCurve follows a link through
 * GetCurve, which admits only what AcceptsSource lets pass, and pairs the curve with the matrix
 * that places it. PrepareFirstFragment works on a copy, so preparing a fragment does not write to
 * the linked node's geometry. No state is kept here between calls.
 */
#include "library/nodes/generators/SweepSources.h"

#include "library/core/ClassIds.h"
#include "library/core/Solvers.h"
#include "library/data/BaseClass.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/Node.h"
#include "library/nodes/curves/NodeCurve.h"

namespace QEL::SweepSources {

// Bits are only added. A lone transform bit returns as transform, geometry and rebuild, a lone
// geometry bit as geometry and rebuild, and flags with neither come back as they were.
std::int32_t WidenChangeFlags(std::int32_t changeFlags) {
  if (changeFlags & Node::kChangeGeometry) changeFlags |= Node::kChangeRebuild;
  if (changeFlags & Node::kChangeTransform) changeFlags |= Node::kChangeGeometry | Node::kChangeRebuild;
  return changeFlags;
}

bool AcceptsSource(const BaseClass* object) {
  return object && (object->GetClassId() & ClassIdMask::SubFamily) == ClassId::NodeCurve;
}

const CustomDataCurve* GetCurve(Node* node) {
  if (!AcceptsSource(node)) return nullptr;
  const CustomData* geometry = node->GetEvaluatedGeometry();
  return geometry && geometry->GetClassId() == CustomDataCurve::kClassId ? static_cast<const CustomDataCurve*>(geometry)
                                                                          : nullptr;
}

bool IsUsable(const CurveFragment& fragment) {
  return fragment.points.GetCount() >= 2 && fragment.samples.GetCount() >= 2;
}

bool ReadCurve(Node& owner, std::int32_t sourceId, std::int32_t index, bool worldPlacement, SweepCurve& out) {
  Node* node = owner.GetSourceNode(sourceId, index);
  // Reset before the lookup, so a failed read leaves a null curve and the default placement, not
  // values from an earlier call.
  out = SweepCurve{};
  out.curve = GetCurve(node);
  if (!out.curve) return false;
  // The node cannot be null here, because GetCurve returns null for a null node.
  out.placement = worldPlacement ? node->GetWorldMatrix() : node->GetLocalMatrix();
  const CurveFragmentList& fragments = out.curve->GetFragments();
  if (fragments.GetCount() > 0 && fragments[0]) out.meanNormal = fragments[0]->GetAverageNormal(out.placement);
  return true;
}

bool PrepareFirstFragment(Node& node, const CustomDataCurve& curve, CurveFragment& out) {
  const CurveFragmentList& fragments = curve.GetFragments();
  if (fragments.GetCount() == 0 || !fragments[0] || fragments[0]->points.GetCount() < 2) return false;
  if (!out.Copy(*fragments[0])) return false;
  const auto* curveNode = dynamic_cast<const NodeCurve*>(&node);
  // A node that is not a NodeCurve is prepared with default settings.
  out.Prepare(curveNode ? curveNode->GetCurveSettings() : CurveNodeSettings{});
  return out.IsPrepared();
}

Vector InterpolateQuadratic(const Vector& p0, const Vector& p1, const Vector& p2, double x0, double x1, double x2,
                            double x) {
  double out[3];
  const double ys[3][3] = {{p0.x, p1.x, p2.x}, {p0.y, p1.y, p2.y}, {p0.z, p1.z, p2.z}};
  for (int c = 0; c < 3; ++c) {
    double A, B, C;
    FitParabola(x0, x1, x2, ys[c][0], ys[c][1], ys[c][2], A, B, C);
    // Horner form of the fitted parabola: values 0, 1, 4 at 0, 1, 2 give A = 1, B = C = 0, so x =
    // 3 yields 9.
    out[c] = (A * x + B) * x + C;
  }
  return {out[0], out[1], out[2], 1.0};
}

Vector InterpolateCubic(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3, double x0, double x1,
                        double x2, double x3, double x) {
  double out[3];
  const double ys[3][4] = {{p0.x, p1.x, p2.x, p3.x}, {p0.y, p1.y, p2.y, p3.y}, {p0.z, p1.z, p2.z, p3.z}};
  for (int c = 0; c < 3; ++c) {
    double A, B, C, D;
    FitCubic(x0, x1, x2, x3, ys[c][0], ys[c][1], ys[c][2], ys[c][3], A, B, C, D);
    out[c] = ((A * x + B) * x + C) * x + D;
  }
  return {out[0], out[1], out[2], 1.0};
}

void Gather(CustomDataSurfacePoly*& result, CustomDataSurfacePoly* part) {
  if (!part) return;
  // The result must not be null once there is a part. An empty result is deleted here, so callers
  // must go on through the reference and drop other copies of the pointer.
  if (result->GetVertices().GetCount() == 0 && result->GetFaces().GetCount() == 0) {
    delete result;
    result = part;
    return;
  }
  result->AppendMesh(part, true);
}

Vector Transformed(const Matrix& matrix, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, matrix, v);
  return out;
}

}  // namespace QEL::SweepSources
