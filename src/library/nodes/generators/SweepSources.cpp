#include "library/nodes/generators/SweepSources.h"

#include "library/core/ClassIds.h"
#include "library/data/BaseClass.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/Node.h"

namespace QEL::SweepSources {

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
  out = SweepCurve{};
  out.curve = GetCurve(node);
  if (!out.curve) return false;
  out.placement = worldPlacement ? node->GetWorldMatrix() : node->GetLocalMatrix();
  const CurveFragmentList& fragments = out.curve->GetFragments();
  if (fragments.GetCount() > 0 && fragments[0]) out.meanNormal = fragments[0]->GetAverageNormal(out.placement);
  return true;
}

void Gather(CustomDataSurfacePoly*& result, CustomDataSurfacePoly* part) {
  if (!part) return;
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
