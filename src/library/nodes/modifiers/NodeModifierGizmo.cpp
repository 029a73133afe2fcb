// The deformer box of the axis deformers: drawn as one see-through line batch and picked
// segment by segment.
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/PickHitList.h"
#include "library/core/VectorPair.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

namespace {

constexpr std::int32_t kOwnColorKey = 0x2310;
constexpr std::int32_t kSelectedColorKey = 0x2700;
constexpr std::int32_t kAncestorSelectedColorKey = 0x2710;
constexpr std::int32_t kDescendantSelectedColorKey = 0x2720;
// The view mode that leaves the overlays out.
constexpr std::int32_t kPassWithoutOverlays = 1;

// Relations 2 and 3 run against the order of the keys: 2 takes the descendant key 0x2720 and 3 the
// ancestor key 0x2710. Any other value falls back to the modifier's own colour.
std::int32_t ColorKeyFor(std::int32_t selectionRelation) {
  switch (selectionRelation) {
    case 1:
      return kSelectedColorKey;
    case 2:
      return kDescendantSelectedColorKey;
    case 3:
      return kAncestorSelectedColorKey;
    default:
      return kOwnColorKey;
  }
}

// Sample k of the edge, t = -1 + k/16: first the four edges of the top face, then those of
// the bottom, then the four uprights.
Vector EdgeSample(std::int32_t edge, double t) {
  // Each edge varies one coordinate and holds the other two at -1 or 1. The default stands for the
  // twelfth edge, number 11.
  switch (edge) {
    case 0:
      return {t, 1, -1, 1};
    case 1:
      return {t, 1, 1, 1};
    case 2:
      return {-1, 1, t, 1};
    case 3:
      return {1, 1, t, 1};
    case 4:
      return {t, -1, -1, 1};
    case 5:
      return {t, -1, 1, 1};
    case 6:
      return {-1, -1, t, 1};
    case 7:
      return {1, -1, t, 1};
    case 8:
      return {-1, t, -1, 1};
    case 9:
      return {1, t, -1, 1};
    case 10:
      return {-1, t, 1, 1};
    default:
      return {1, t, 1, 1};
  }
}

// Picking counts as off when the modifier has no document or the document has no attributes.
bool IsPickingOn(const NodeModifier& modifier) {
  Document* document = modifier.GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  return attributes && attributes->GetBool(NodeModifier::kModifierPickingId);
}

}  // namespace

// Both drawing and picking take their points from here, so what is hit matches what is seen. One
// snapshot serves all samples and is freed after the last.
void NodeModifier::ComputeGizmoPoints(Vector (&points)[kGizmoEdges][kGizmoSamples]) {
  ModifierSnapshot* snapshot = CreateSnapshot(nullptr);
  const Node* owner = GetParent();
  Matrix world;
  MultiplyMatrix(world, owner ? owner->GetWorldMatrix() : Matrix::Identity(), GetWorldMatrix());
  for (std::int32_t edge = 0; edge < kGizmoEdges; ++edge) {
    for (std::int32_t k = 0; k < kGizmoSamples; ++k) {
      // The deformation works on the box from -1 to 1, and only its result goes through the
      // matrix; the other order would deform world coordinates. Steps of 1/16 make k = 8 give t =
      // -0.5 and k = 16 give t = 0. The close spacing lets a straight edge show as a curve once
      // deformed.
      const Vector deformed = DeformPoint(snapshot, EdgeSample(edge, -1.0 + k / 16.0));
      Matrix::TransformVector(points[edge][k], world, deformed);
    }
  }
  FreeSnapshot(nullptr, snapshot);
}

bool NodeModifier::DrawDeformerGizmo(ControlView3D* view) {
  // Tested before anything is allocated or computed, so a view that shows no gizmo costs nothing.
  if (!view || !view->ShowModifiers() || view->GetHeadsetPassMode() == kPassWithoutOverlays) return false;
  ViewLineBatch* lines = NewLineBatch(view->GetSchemeColor(ColorKeyFor(view->GetSelectionRelation(this))));
  if (!lines) return false;
  lines->kind = ViewLineBatch::kLines;
  lines->seeThrough = true;
  Vector points[kGizmoEdges][kGizmoSamples];
  ComputeGizmoPoints(points);
  // An edge of n samples has n - 1 segments; neighbouring edges are not joined to each other.
  lines->segments.Reserve(kGizmoEdges * (kGizmoSamples - 1));
  for (const auto& edge : points) {
    for (std::int32_t k = 0; k + 1 < kGizmoSamples; ++k) AddVectorPair(lines->segments, edge[k], edge[k + 1]);
  }
  // The view receives the filled batch; it is not freed here.
  view->AddLineBatch(lines);
  return true;
}

bool NodeModifier::PickDeformerGizmo(ControlView3D* view, PickResult* result, PickRequest* request) {
  if (!view || !result || !request || !view->ShowModifiers() || !IsPickingOn(*this)) return false;
  Vector points[kGizmoEdges][kGizmoSamples];
  ComputeGizmoPoints(points);
  for (const auto& edge : points) {
    for (std::int32_t k = 0; k + 1 < kGizmoSamples; ++k) {
      // The search goes on after a hit, so further segments of the box are offered to the result
      // too.
      if (!view->HitTestSegment(*request, edge[k], edge[k + 1], 1.0)) continue;
      if (result->AddHit(this, request->depth, request->distance)) {
        // Marks the last entry of the list, and only when AddHit reports success; otherwise that
        // entry would belong to another hit or not exist.
        result->GetHits()[result->GetHits().GetCount() - 1]->subElement = -1;
      }
    }
  }
  return result->GetHits().GetCount() > 0;
}

}  // namespace QEL
