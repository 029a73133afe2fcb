#include "library/view/ViewNavigation.h"

#include <algorithm>
#include <cmath>

#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/nodes/Node.h"
#include "library/view/ViewNodeMotion.h"
#include "library/view/ViewVectors.h"

namespace QEL {

namespace {

constexpr double kPanSpeed = 0.002;
constexpr double kZoomSpeed = 0.003;
constexpr double kTurnSpeed = 0.3;
constexpr double kRollSpeed = 0.5;
// The document's grid size, which zooming scales with the extent; documents without it
// read its default.
constexpr std::int32_t kGridSizeId = 0x1320;
constexpr double kDefaultGridSize = 1.0;

// One move: what it works on, read once, and what it changed.
class Move {
 public:
  explicit Move(const ViewNavigationContext& context)
      : context(context), values(context.view ? context.view->GetAttributes() : nullptr) {}

  // The view reads as empty without its record.
  std::int32_t Kind() const { return values ? context.kind : ViewGeometry::kEmpty; }
  bool IsLocked() const { return context.view && context.view->IsViewLocked(); }
  bool IsAxisOrFree() const { return Kind() >= ViewGeometry::kFront && Kind() <= ViewGeometry::kOrthoBall; }
  bool IsOrbit() const { return Kind() == ViewGeometry::kOrbit; }
  // A Camera or Spotlight view with its node.
  Node* LookedThrough() const {
    const std::int32_t kind = Kind();
    return kind == ViewGeometry::kCamera || kind == ViewGeometry::kSpotlight ? context.viewNode : nullptr;
  }

  Vector Get(std::int32_t id) const { return values->GetVector(id); }
  void Set(std::int32_t id, const Vector& value) {
    values->SetVector(id, value);
    result.viewChanged = true;
  }
  double ExtentX() const { return Get(CustomDataView::kExtentId).x; }
  double ExtentY() const { return Get(CustomDataView::kExtentId).y; }

  void Pan(std::int32_t dx, std::int32_t dy) {
    const Vector w = context.geometry.CenteredDeltaToWorld(Vector{}, -static_cast<double>(dx), dy);
    const Vector centre = ViewSum(Get(CustomDataView::kCenterId), w);
    if (IsFiniteVector(centre)) Set(CustomDataView::kCenterId, centre);
  }

  // The extent and the document's grid size by the zoom factor of dy.
  void Zoom(std::int32_t dy) {
    const double z = NavigationZoomFactor(dy);
    const Vector e = Get(CustomDataView::kExtentId);
    const Vector extent{e.x * z, e.y * z, e.z * z, e.w};
    if (IsFiniteVector(extent)) Set(CustomDataView::kExtentId, extent);
    DataContainer* document = context.document ? context.document->GetAttributes() : nullptr;
    if (!document) return;
    const double size = document->Find(kGridSizeId) ? document->GetFloat64(kGridSizeId) : kDefaultGridSize;
    if (std::isfinite(size * z)) document->SetFloat64(kGridSizeId, size * z);
  }

  // The orbit distance, kept at 0 or above.
  void MoveOrbit(double by) {
    const double distance = std::max(0.0, Get(CustomDataView::kCenterId).x - by);
    if (std::isfinite(distance)) Set(CustomDataView::kCenterId, Vector{distance, 0.0, 0.0, 1.0});
  }

  // Direction and up turned by M, unless the turned pair no longer spans a view.
  void Turn(const Matrix& m) {
    const Vector direction = ViewUnit(ViewTransformed(m, Get(CustomDataView::kDirectionId)));
    const Vector up = ViewUnit(ViewTransformed(m, Get(CustomDataView::kUpVectorId)));
    if (!SpansView(direction, up)) return;
    Set(CustomDataView::kDirectionId, direction);
    Set(CustomDataView::kUpVectorId, up);
  }

  // The step of a Camera or Spotlight view on its node; false for other views and for one
  // whose node is missing.
  template <typename Step>
  bool MoveNode(Step step) {
    Node* node = LookedThrough();
    if (!node) return false;
    NodeMotion motion(*node);
    step(motion);
    result.nodeChanged = node;
    return true;
  }

  // The view direction of the node the view looks through, after the node turned.
  void FollowNode() {
    const Vector direction = context.viewNode->GetViewDirection();
    if (IsFiniteVector(direction)) Set(CustomDataView::kDirectionId, direction);
  }

  // Steps 1 and 4 around the step of the kind.
  template <typename Step>
  ViewNavigationResult Run(Step step) {
    if (IsLocked()) return {};
    step();
    if (result.nodeChanged) NodeMotion::Announce(*result.nodeChanged);
    MarkDocumentChanged(context.document);
    return result;
  }

  const ViewNavigationContext& context;
  DataContainer* values;
  ViewNavigationResult result;
};

// The turn of a looked-through node for a drag: about the parent's y axis for dx, about
// its own side for dy.
Matrix NodeTurn(const NodeMotion& motion, std::int32_t dx, std::int32_t dy) {
  const Vector side = ViewUnit(ViewCross(motion.direction, motion.up));
  return ViewProduct(ViewRotationY(-kTurnSpeed * dx), ViewRotation(side, kTurnSpeed * dy));
}

}  // namespace

double NavigationZoomFactor(std::int32_t dy) {
  const double z = dy >= 1 ? 1.0 + 0.003 * dy : 1.0 / (1.0 - 0.003 * dy);
  return std::max(z, 0.1);
}

ViewNavigationResult NavigatePan(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy) {
  Move move(context);
  return move.Run([&] {
    if (move.IsAxisOrFree()) {
      move.Pan(dx, dy);
    } else if (move.IsOrbit()) {
      const Vector direction = move.Get(CustomDataView::kDirectionId);
      const Vector up = move.Get(CustomDataView::kUpVectorId);
      const Vector axis = ViewUnit(ViewCross(direction, up));
      move.Turn(ViewProduct(ViewRotation(up, kTurnSpeed * dx), ViewRotation(axis, -kTurnSpeed * dy)));
    } else {
      move.MoveNode([&](NodeMotion& motion) {
        const Vector right = ViewUnit(ViewCross(motion.direction, motion.up));
        const Vector up = ViewUnit(ViewCross(right, motion.direction));
        motion.Translate(ViewSum(ViewScaled(right, dx * move.ExtentX() * kPanSpeed),
                                 ViewScaled(up, dy * move.ExtentY() * kPanSpeed)));
      });
    }
  });
}

ViewNavigationResult NavigateDolly(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy) {
  Move move(context);
  return move.Run([&] {
    const double along = static_cast<double>(dx) - dy;
    if (move.Kind() == ViewGeometry::kOrthoBall) {
      move.Zoom(dy);
    } else if (move.IsOrbit()) {
      move.MoveOrbit(along * move.ExtentX() * kPanSpeed);
    } else {
      move.MoveNode([&](NodeMotion& motion) {
        motion.Translate(ViewScaled(motion.direction, along * move.ExtentX() * kPanSpeed));
      });
    }
  });
}

ViewNavigationResult NavigateZoom(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy) {
  Move move(context);
  return move.Run([&] {
    if (move.IsAxisOrFree()) {
      move.Zoom(dy);
    } else if (move.IsOrbit()) {
      move.MoveOrbit((static_cast<double>(dx) - dy) * move.ExtentX() * kZoomSpeed);
    }
  });
}

ViewNavigationResult NavigateRotate(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy) {
  Move move(context);
  return move.Run([&] {
    const std::int32_t kind = move.Kind();
    if (kind == ViewGeometry::kOrthoBall || kind == ViewGeometry::kOrbit) {
      const Vector direction = move.Get(CustomDataView::kDirectionId);
      const Vector up = move.Get(CustomDataView::kUpVectorId);
      // The Ortho-Ball's second axis is left as long as the pair makes it.
      move.Turn(kind == ViewGeometry::kOrthoBall
                    ? ViewProduct(ViewRotation(up, kTurnSpeed * dx), ViewRotation(ViewCross(direction, up), -kTurnSpeed * dy))
                    : ViewProduct(ViewRotationY(kTurnSpeed * dx),
                                  ViewRotation(ViewUnit(ViewCross(direction, up)), -kTurnSpeed * dy)));
    } else if (move.MoveNode([&](NodeMotion& motion) {
                 const Vector target = motion.Target();
                 if (motion.TurnLocal(NodeTurn(motion, dx, dy))) motion.PlaceBefore(target);
               })) {
      move.FollowNode();
    }
  });
}

ViewNavigationResult NavigateLook(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy) {
  Move move(context);
  return move.Run([&] {
    if (move.MoveNode([&](NodeMotion& motion) { motion.TurnLocal(NodeTurn(motion, dx, dy)); })) move.FollowNode();
  });
}

ViewNavigationResult NavigateRoll(const ViewNavigationContext& context, std::int32_t dx, std::int32_t dy) {
  Move move(context);
  return move.Run([&] {
    move.MoveNode([&](NodeMotion& motion) {
      motion.TurnLocal(ViewRotation(motion.direction, kRollSpeed * (static_cast<double>(dx) - dy)));
    });
  });
}

}  // namespace QEL
