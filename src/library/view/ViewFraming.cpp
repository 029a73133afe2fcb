/*
 * Changes a view's stored attributes so that nodes fill it, or puts them back to their start
 * values. Framing unites the world boxes of the candidate nodes, then picks a fit by view type:
 * orthographic views get a centre and an extent, an orbit view gets a target and a distance, and a
 * camera or spotlight view has its node moved instead. The checks of each case come before its
 * first write, so a refused fit leaves no half-made change. Where a node is moved, its change flag
 * is set and the class library updated before returning.
 */
#include "library/view/ViewFraming.h"

#include <algorithm>
#include <cmath>

#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

// Sizes below this count as flat, which keeps degenerate boxes from giving a zero extent.
constexpr double kTiny = 1e-7;
// Leaves a tenth of extra room around the fitted box. The camera and spotlight fit does not use
// it.
constexpr double kMargin = 1.1;
constexpr std::int32_t kNodeFamily = 0x1000;
// The top four bits of a 16-bit class id hold the family: 0x1234 masked gives 0x1000, a node.
constexpr std::int32_t kFamilyMask = 0xF000;
constexpr std::int32_t kTransformChanged = 4;
// Serves both as the start value and as the fallback for a view that has no extent stored.
constexpr Vector kDefaultExtent{8.0, 8.0, 8.0, 0.0};

bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The node a camera or spotlight view looks through; null for other views.
Node* ViewNodeOf(Document& document, const CustomDataView& view) {
  const DataContainer* attributes = view.GetAttributes();
  if (!attributes) return nullptr;
  const std::int32_t type = attributes->GetInt32(CustomDataView::kViewTypeId);
  // The -1 of the other view types fails the test below, so no object is looked up for them.
  const std::int32_t id = type == CustomDataView::kCamera      ? attributes->GetInt32(CustomDataView::kCameraId)
                          : type == CustomDataView::kSpotlight ? attributes->GetInt32(CustomDataView::kLightId)
                                                               : -1;
  ClassLibrary* objects = document.GetClassLibrary();
  return id >= 0 && objects ? Node::FromObject(objects->FindObject(id)) : nullptr;
}

// The united world box of the candidates.
BoundingBox WorldBox(Document& document, bool all, const Node* skipped) {
  BoundingBox united;
  ClassLibrary* objects = document.GetClassLibrary();
  if (!objects) return united;
  // With all, the count covers every object of the library and not just nodes, which is why the
  // family is tested in the loop.
  const std::int32_t count = all ? objects->GetObjectCount() : objects->GetSelectedCount(ClassLibrary::kSelectionNodes);
  for (std::int32_t i = 0; i < count; ++i) {
    BaseClass* object = all ? objects->GetObject(i) : objects->GetSelected(ClassLibrary::kSelectionNodes, i);
    if (!object || (object->GetClassId() & kFamilyMask) != kNodeFamily) continue;
    Node* node = Node::FromObject(object);
    if (!node || node == skipped || node->IsRoot() || node->IsTag()) continue;
    BoundingBox box = node->GetCachedBounds();
    if (!box.valid) continue;
    box.Transform(node->GetWorldMatrix());
    // Tested again after the transform, since a broken world matrix can spoil a good box, and one
    // infinite corner would spoil the whole union.
    if (!box.valid || !IsFinite(box.minimum) || !IsFinite(box.maximum)) continue;
    united.Merge(box);
  }
  return united;
}

// A side from 2 to 12 gives 11. A flat side, or one that is not a number, keeps the view's current
// extent.
double SizeOr(double low, double high, double current) {
  const double difference = high - low;
  return difference > kTiny ? difference * kMargin : current;
}

}  // namespace

bool FrameViewObjects(Document& document, CustomDataView& view, bool all) {
  DataContainer* attributes = view.GetAttributes();
  if (!attributes) return false;
  const std::int32_t type = attributes->GetInt32(CustomDataView::kViewTypeId);
  Node* viewNode = ViewNodeOf(document, view);
  // The view's own node is left out, otherwise a camera would try to frame itself.
  const BoundingBox box = WorldBox(document, all, viewNode);
  if (!box.valid) return false;
  const Vector centre{(box.minimum.x + box.maximum.x) * 0.5, (box.minimum.y + box.maximum.y) * 0.5,
                      (box.minimum.z + box.maximum.z) * 0.5, 1.0};
  const Vector extent = attributes->Find(CustomDataView::kExtentId) ? attributes->GetVector(CustomDataView::kExtentId)
                                                                     : kDefaultExtent;
  const double sx = SizeOr(box.minimum.x, box.maximum.x, extent.x);
  const double sy = SizeOr(box.minimum.y, box.maximum.y, extent.y);
  const double sz = SizeOr(box.minimum.z, box.maximum.z, extent.z);
  BoundingBox inView = box;
  // Measures the box along the view's own axes, for the views that do not look along a world axis.
  // It relies on the stored view matrix being up to date.
  inView.Transform(attributes->GetMatrix(CustomDataView::kViewMatrixId));
  const double width = inView.maximum.x - inView.minimum.x;
  const double height = inView.maximum.y - inView.minimum.y;
  const double depth = inView.maximum.z - inView.minimum.z;
  // One size goes to all three axes, so the fit does not stretch the picture.
  auto fit = [attributes](const Vector& at, double s) {
    attributes->SetVector(CustomDataView::kCenterId, at);
    attributes->SetVector(CustomDataView::kExtentId, Vector{s, s, s, 0.0});
  };
  switch (type) {
    case CustomDataView::kFront:
      // Each fixed view fits the two axes it shows. A box 10 wide and 4 high gives 11 and 4.4
      // here, so the extent becomes 11.
      fit(centre, std::max(sx, sy));
      return true;
    case CustomDataView::kTop:
      fit(centre, std::max(sx, sz));
      return true;
    case CustomDataView::kSide:
      fit(centre, std::max(sy, sz));
      return true;
    case CustomDataView::kOrthoBall: {
      const double s = std::max(width, height) * kMargin;
      // Written as a negated comparison so that a size that is not a number is refused too.
      if (!(s >= kTiny)) return false;
      fit(centre, s);
      return true;
    }
    case CustomDataView::kOrbit: {
      ClassLibrary* objects = document.GetClassLibrary();
      // An orbit view turns around one node, so exactly one must be selected, even when all was
      // asked for.
      if (!objects || objects->GetSelectedCount(ClassLibrary::kSelectionNodes) != 1) return false;
      const double s = std::max(width, height) * kMargin;
      if (!(s >= kTiny)) return false;
      attributes->SetInt32(CustomDataView::kOrbitTargetId,
                           objects->GetSelected(ClassLibrary::kSelectionNodes, 0)->GetObjectId());
      // For an orbit view the x of the centre holds the distance to the target, not a position.
      // The extent stays as it was.
      attributes->SetVector(CustomDataView::kCenterId, Vector{s, 0.0, 0.0, 1.0});
      return true;
    }
    case CustomDataView::kCamera:
    case CustomDataView::kSpotlight: {
      if (!viewNode) return false;
      const double angle = view.GetViewAngle();
      // The width seen at distance 1: a field of view of 45 with a view angle of 90 gives 1.
      const double k = viewNode->GetFieldOfView() * 2.0 / angle;
      // A zero field of view or view angle would put the camera at an infinite distance.
      if (!std::isfinite(k) || !(k > kTiny)) return false;
      const double e = std::max(width, height);
      if (!(e >= kTiny)) return false;
      // Half the depth is added so that the size is fitted at the box's near face and not at its
      // centre. With e 10, k 1 and depth 4 the distance is 12.
      const double d = e / k + depth * 0.5;
      const Vector position = viewNode->GetWorldPosition();
      const Vector direction = viewNode->GetViewDirection();
      // The node keeps its direction and is only shifted, to the spot d behind the box's centre
      // along its line of sight.
      const Vector offset{centre.x - direction.x * d - position.x, centre.y - direction.y * d - position.y,
                          centre.z - direction.z * d - position.z, 0.0};
      // The last check before anything is written: a position or direction that is not finite must
      // not reach the node.
      if (!IsFinite(offset)) return false;
      viewNode->Translate(offset);
      viewNode->SetChangeFlags(kTransformChanged);
      if (ClassLibrary* objects = document.GetClassLibrary()) objects->Update();
      return true;
    }
    default:
      return false;
  }
}

void ResetViewAttributes(Document& document, CustomDataView& view) {
  DataContainer* attributes = view.GetAttributes();
  if (!attributes) return;
  attributes->SetVector(CustomDataView::kCenterId, Vector{0.0, 0.0, 0.0, 1.0});
  attributes->SetVector(CustomDataView::kExtentId, kDefaultExtent);
  const std::int32_t type = attributes->GetInt32(CustomDataView::kViewTypeId);
  // Only a camera's node is put back; the light of a spotlight view stays where it is.
  if (type == CustomDataView::kCamera) {
    if (Node* camera = ViewNodeOf(document, view)) {
      if (DataContainer* xform = camera->GetXFormAttributes()) {
        xform->SetVector(Node::kRotationId, Vector{-45.0, 0.0, 0.0, 0.0});
        // Five up and five back puts the camera on a 45-degree line from its parent's origin,
        // matching the rotation of 45 degrees.
        xform->SetVector(Node::kTranslationId, Vector{0.0, 5.0, -5.0, 0.0});
      }
      camera->SetChangeFlags(kTransformChanged);
      if (ClassLibrary* objects = document.GetClassLibrary()) objects->Update();
    }
  }
  const bool ball = type == CustomDataView::kOrthoBall;
  // The ortho ball starts out looking straight down with z up on screen; the other types look
  // along z with y up.
  attributes->SetVector(CustomDataView::kDirectionId, ball ? Vector{0.0, -1.0, 0.0, 0.0} : Vector{0.0, 0.0, 1.0, 0.0});
  attributes->SetVector(CustomDataView::kUpVectorId, ball ? Vector{0.0, 0.0, 1.0, 0.0} : Vector{0.0, 1.0, 0.0, 0.0});
  attributes->SetMatrix(CustomDataView::kViewMatrixId, Matrix::Identity());
  attributes->SetMatrix(CustomDataView::kProjectionMatrixId, Matrix::Identity());
}

}  // namespace QEL
