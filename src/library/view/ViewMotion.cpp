/*
 * Turns one six-axis mouse event into a changed view. For views that hold their own camera, the
 * values are copied from the view record and the document into a ViewMotionState, panned, zoomed
 * and turned there, then written back together. For views that look through a node, the event
 * becomes a world offset and a turn, which NodeMotion carries out in the parent's space.
 */
#include "library/view/ViewMotion.h"

#include <cmath>

#include "library/core/Matrix.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/nodes/Node.h"
#include "library/view/ViewNodeMotion.h"
#include "library/view/ViewVectors.h"

namespace QEL {

namespace {

// The same id as in ViewNavigation.cpp, so dragging and the six-axis mouse scale one stored grid
// size.
constexpr std::int32_t kGridSizeId = 0x1320;

// The basis holds right, up and direction as columns. With the rotation multiplied on its right
// the turn is about the view's own axes, and the third and second columns of the product are the
// new direction and up. Both are replaced together or not at all.
void Turn(ViewMotionState& view, const SixAxisValues& values) {
  const Vector r = ViewUnit(ViewCross(view.direction, view.up));
  Matrix basis = Matrix::Identity();
  const Vector columns[3] = {r, view.up, view.direction};
  for (std::int32_t c = 0; c < 3; ++c) {
    basis.m[0][c] = columns[c].x;
    basis.m[1][c] = columns[c].y;
    basis.m[2][c] = columns[c].z;
  }
  const Matrix turned = ViewProduct(basis, ViewRotation(Vector{-values.rx, values.ry, values.rz, 0.0}, 1.0));
  const Vector direction = ViewUnit(ViewTransformed(turned, Vector{0.0, 0.0, 1.0, 0.0}));
  const Vector up = ViewUnit(ViewTransformed(turned, Vector{0.0, 1.0, 0.0, 0.0}));
  if (!SpansView(direction, up)) return;
  view.direction = direction;
  view.up = up;
}

// Each value is tested on its own, so an overflow keeps just that one. wholeCentre serves kind 7,
// whose centre.x is the orbit distance: a factor of 0.5 halves it.
void Zoom(ViewMotionState& view, double z, bool wholeCentre) {
  if (wholeCentre) {
    const Vector centre{view.centre.x * z, view.centre.y * z, view.centre.z * z, view.centre.w};
    if (IsFiniteVector(centre)) view.centre = centre;
  }
  const Vector extent{view.extent.x * z, view.extent.y * z, view.extent.z * z, view.extent.w};
  if (IsFiniteVector(extent)) view.extent = extent;
  if (std::isfinite(view.gridSize * z)) view.gridSize *= z;
}

}  // namespace

double SixAxisZoomFactor(double tz) {
  const double t = 0.5 * tz;
  // A NaN would pass both comparisons of the clamp below, so it is caught here. For finite input,
  // tz = 2 gives t = 1 and a factor of 0.5, while tz = -1 gives 1.5; the limits are reached at tz
  // = 18 and tz = -18.
  if (!std::isfinite(t)) return std::isnan(t) ? 1.0 : (t < 0.0 ? 10.0 : 0.1);
  const double z = t < 0.0 ? 1.0 - t : 1.0 / (1.0 + t);
  return z < 0.1 ? 0.1 : z > 10.0 ? 10.0 : z;
}

bool ApplySixAxisMotion(ViewMotionState& view, const SixAxisValues& values) {
  // Taken before the zoom, so the pan is measured in the extent the event started from.
  const Vector e = view.extent;
  Vector pan{0.0, 0.0, 0.0, 0.0};
  switch (view.kind) {
    case 1: pan = Vector{e.x * values.tx, e.y * values.ty, 0.0, 0.0}; break;
    case 2: pan = Vector{e.x * values.tx, 0.0, e.y * values.ty, 0.0}; break;
    case 3: pan = Vector{0.0, e.y * values.ty, e.x * values.tx, 0.0}; break;
    case 4: {
      const Vector r = ViewUnit(ViewCross(view.direction, view.up));
      // Up need not be perpendicular to the direction, so it is rebuilt here; otherwise a vertical
      // pan could also move the centre along the line of sight.
      const Vector u = ViewUnit(ViewCross(r, view.direction));
      pan = Vector{-e.x * values.tx * r.x + e.y * values.ty * u.x, -e.x * values.tx * r.y + e.y * values.ty * u.y,
                   -e.x * values.tx * r.z + e.y * values.ty * u.z, 0.0};
      break;
    }
    case 7: break;
    default: return false;
  }
  if (IsFiniteVector(pan)) {
    view.centre = Vector{view.centre.x + pan.x, view.centre.y + pan.y, view.centre.z + pan.z, view.centre.w};
  }
  Zoom(view, SixAxisZoomFactor(values.tz), view.kind == 7);
  if (view.kind == 4 || view.kind == 7) Turn(view, values);
  return true;
}

ViewNavigationResult ApplySixAxisViewMotion(const ViewNavigationContext& context, const SixAxisValues& values) {
  CustomDataView* view = context.view;
  DataContainer* record = view ? view->GetAttributes() : nullptr;
  ViewNavigationResult result;
  if (record) {
    ViewMotionState state;
    state.kind = context.kind;
    state.centre = view->GetCenter();
    state.direction = view->GetDirection();
    state.up = view->GetUpVector();
    state.extent = view->GetExtent();
    DataContainer* document = context.document ? context.document->GetAttributes() : nullptr;
    state.gridSize = document && document->Find(kGridSizeId) ? document->GetFloat64(kGridSizeId) : 1.0;
    // The state is a copy, so an unhandled kind leaves record and grid size untouched. A document
    // without a grid size starts from 1.0 and gets the scaled value stored.
    if (ApplySixAxisMotion(state, values)) {
      record->SetVector(CustomDataView::kCenterId, state.centre);
      record->SetVector(CustomDataView::kExtentId, state.extent);
      record->SetVector(CustomDataView::kDirectionId, state.direction);
      record->SetVector(CustomDataView::kUpVectorId, state.up);
      if (document) document->SetFloat64(kGridSizeId, state.gridSize);
      result.viewChanged = true;
    }
  }
  MarkDocumentChanged(context.document);
  return result;
}

ViewNavigationResult ApplySixAxisNodeMotion(const ViewNavigationContext& context, std::int32_t mode,
                                            const SixAxisValues& values) {
  Node* node = context.viewNode;
  const bool looksThrough = context.kind == ViewGeometry::kCamera || context.kind == ViewGeometry::kSpotlight;
  if (!node || !looksThrough) return {};
  const DataContainer* record = context.view ? context.view->GetAttributes() : nullptr;
  const Vector extent = record ? record->GetVector(CustomDataView::kExtentId) : Vector{};
  // The event's frame is the one the user sees: world space.
  const double depth = node->GetViewDepth();
  const Vector d = node->GetViewDirection();
  const Vector u = node->GetViewUp();
  const Vector p = node->GetWorldPosition();
  // The target must be taken before the node moves, as mode 1 puts the node back in front of it.
  const Vector target = ViewSum(p, ViewScaled(d, depth));
  const Vector r = ViewUnit(ViewCross(d, u));
  const Vector u2 = ViewUnit(ViewCross(r, d));
  const Vector offset = ViewSum(ViewSum(ViewScaled(u2, 0.5 * extent.y * values.ty), ViewScaled(d, 0.5 * extent.x * values.tz)),
                                ViewScaled(r, -0.5 * extent.x * values.tx));
  NodeMotion motion(*node);
  motion.Translate(motion.ToParent(offset));
  const bool turned = motion.TurnOwnAxes(ViewRotation(Vector{-values.rx, -values.ry, -values.rz, 0.0}, 1.0));
  // The target shifts by the same offset, so in mode 1 the translations carry node and target
  // along together and only the rotations circle it. PlaceBefore replaces the translation made
  // above; if the turn was refused, that translation stands.
  if (mode == 1 && turned && IsFiniteVector(offset)) {
    const Vector worldTarget = ViewSum(target, offset);
    motion.PlaceBefore(motion.ToParent(Vector{worldTarget.x, worldTarget.y, worldTarget.z, 1.0}));
  }
  NodeMotion::Announce(*node);
  MarkDocumentChanged(context.document);
  ViewNavigationResult result;
  result.nodeChanged = node;
  return result;
}

}  // namespace QEL
