// How a light shows itself in the 3D views: its position cross and gizmo, the direction
// line of spot and directional lights, and a spotlight's cone and penumbra circles.
#include <cmath>
#include <numbers>

#include "library/core/PickHitList.h"
#include "library/data/DataContainer.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

// Passed to SelectionKey as the fallback. Getting it back tells Draw that no selection colour
// applies.
constexpr std::int32_t kOwnColorKey = 0x2330;
// Has to stay divisible by 4: the rays to the rim step by a quarter of it and use points 0, 8, 16
// and 24.
constexpr std::int32_t kCirclePoints = 32;
// Length of one arm of the cross measured from the centre, so a full line spans twice this.
constexpr double kCrossPixels = 16.0;

// Rim points of one cone limit in world space. Point 0 is the top, and the order runs from the up
// axis towards the right axis.
struct Circle {
  Vector points[kCirclePoints];
  // The top point's tick end.
  Vector tick;
};

// World space geometry shared by drawing, picking and bounds, so that the three agree. p is the
// light's position, t the point at its depth along the view direction, and r and u are the right
// and up axes of the circles.
struct LightShape {
  Vector p, t, r, u;
  Circle cone, penumbra;
};

// Needs p, t, r and u filled in already. The radius is the tangent of half the full angle times
// the distance to t: 90 degrees at distance 10 gives radius 10. The tick ends at 1.5 times the
// radius, which marks the light's up side.
void BuildCircle(const LightShape& shape, double angle, Circle& circle) {
  using namespace NodeSymbols;
  const double radius = std::tan(angle * 0.5 * std::numbers::pi / 180.0) * Distance(shape.t, shape.p);
  for (std::int32_t i = 0; i < kCirclePoints; ++i) {
    const double theta = i * 2.0 * std::numbers::pi / kCirclePoints;
    circle.points[i] = Along(Along(shape.t, shape.u, radius * std::cos(theta)), shape.r, radius * std::sin(theta));
  }
  circle.tick = Along(shape.t, shape.u, 1.5 * radius);
}

// Builds the circles for other light types too, though callers use them for spots alone. A depth
// of 0 puts t on p, and the circles shrink to that point.
LightShape ShapeOf(NodeLight& light) {
  using namespace NodeSymbols;
  LightShape shape;
  shape.p = WorldPositionOf(light);
  const Vector d = light.GetViewDirection();
  shape.t = Along(shape.p, d, light.GetDepth());
  // The axes must exist before the circles, which are laid out along them.
  FrameAxes(d, light.GetViewUp(), shape.r, shape.u);
  BuildCircle(shape, light.GetSpotlightConeAngle(), shape.cone);
  BuildCircle(shape, light.GetSpotlightPenumbraAngle(), shape.penumbra);
  return shape;
}

// The four rays, the up tick and the 32 rim segments of a circle.
void AddCircle(ViewLineBatch& list, const LightShape& shape, const Circle& circle) {
  using namespace NodeSymbols;
  for (std::int32_t i = 0; i < kCirclePoints; i += kCirclePoints / 4) AddSegment(list, shape.p, circle.points[i]);
  AddSegment(list, circle.points[0], circle.tick);
  for (std::int32_t i = 0; i < kCirclePoints; ++i) {
    // The modulo closes the rim by joining point 31 to point 0.
    AddSegment(list, circle.points[i], circle.points[(i + 1) % kCirclePoints]);
  }
}

// Converts a fixed pixel length at p into a world length, so the cross keeps its size on screen as
// the camera moves. The result lies along a world axis and ignores the light's rotation.
Vector CrossHalf(const ControlView3D& view, const Vector& p, std::int32_t axis) {
  const Vector offset = view.PixelDeltaToWorld(p, kCrossPixels, 0.0);
  const double h = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
  return Vector{axis == 0 ? h : 0.0, axis == 1 ? h : 0.0, axis == 2 ? h : 0.0, 0.0};
}

void PickCircle(const ControlView3D& view, PickRequest& request, PickResult& result, NodeLight& light,
                const LightShape& shape, const Circle& circle) {
  bool rays = false;
  // Stops at the first ray that hits, and the tick is then not tested either. Rays and tick
  // together add at most one hit, while a rim segment adds one for itself.
  for (std::int32_t i = 0; i < kCirclePoints && !rays; i += kCirclePoints / 4) {
    rays = view.HitTestSegment(request, shape.p, circle.points[i], 1.0);
  }
  if (rays || view.HitTestSegment(request, circle.points[0], circle.tick, 1.0)) {
    result.AddHit(&light, request.depth, request.distance);
  }
  for (std::int32_t i = 0; i < kCirclePoints; ++i) {
    if (view.HitTestSegment(request, circle.points[i], circle.points[(i + 1) % kCirclePoints], 1.0)) {
      result.AddHit(&light, request.depth, request.distance);
    }
  }
}

}  // namespace

// True for a spotlight view that looks through this very light. The view must not be null; Draw
// and Pick check it beforehand.
bool NodeLight::IsOwnView(const ControlView3D* view) const {
  return view->GetViewKind() == ControlView3D::kSpotlight && view->GetLightNodeId() == GetObjectId();
}

bool NodeLight::Draw(ControlView3D* view) {
  using namespace NodeSymbols;
  if (!view || !view->ShowLights() || view->IsHeadsetPass()) return Node::Draw(view);
  const bool ownView = IsOwnView(view);
  const std::int32_t type = GetType();
  const LightShape shape = ShapeOf(*this);
  const std::int32_t key = SelectionKey(*view, *this, kOwnColorKey);
  const Color a = view->GetSchemeColor(key);
  const DataContainer* own = GetLightAttributes();
  // An unselected light shows its own colour in the gizmo; a selection relation, or a missing
  // attribute group, gives the scheme colour instead.
  const Color b = key != kOwnColorKey || !own ? a : own->GetColor(kLightColorId);
  ViewLineBatch* l1 = NewLines(a);
  // The penumbra is drawn at 75 percent brightness with unchanged alpha, which sets it apart from
  // the cone.
  ViewLineBatch* l2 = NewLines(Color{a.red * 0.75, a.green * 0.75, a.blue * 0.75, a.alpha});
  // Cross and gizmo sit at the eye point when looking through the light, so they are left out
  // there. The direction line and circles are still drawn.
  if (!ownView) {
    bool spotGizmo = false;
    if (DrawsHelperSymbols(*view)) {
      Matrix model;
      if (type == kSpot) {
        // A spot gizmo is turned with the node and has a fixed world scale. The others are not
        // rotated and scale with the view's gizmo size at the light.
        MultiplyMatrix(model, GetWorldRotationMatrix(), UniformScale(kGizmoScale));
        spotGizmo = true;
      } else {
        model = UniformScale(kGizmoScale * view->GetGizmoSizeAt(shape.p));
      }
      AddGizmoSymbol(*view, GetWorldPosition(), type == kSpot ? 5 : 4, shape.p, model, b, false);
    }
    // The spot gizmo takes the place of the cross; other types show both.
    if (l1 && !spotGizmo) {
      for (std::int32_t axis = 0; axis < 3; ++axis) {
        const Vector h = CrossHalf(*view, shape.p, axis);
        AddSegment(*l1, Along(shape.p, h, -1.0), Along(shape.p, h, 1.0));
      }
    }
  }
  if (l1 && (type == kSpot || type == kDirectional)) AddSegment(*l1, shape.p, shape.t);
  if (type == kSpot) {
    if (l1) AddCircle(*l1, shape, shape.cone);
    if (l2) AddCircle(*l2, shape, shape.penumbra);
  }
  // Both batches must reach Submit, which frees an empty one and accepts null from a failed
  // allocation.
  Submit(*view, l1);
  Submit(*view, l2);
  return Node::Draw(view);
}

bool NodeLight::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  using namespace NodeSymbols;
  if (view && result && request && view->ShowLights() && IsDisplayOn(*this, kLightDisplayId) && !IsOwnView(view)) {
    const LightShape shape = ShapeOf(*this);
    const bool spot = GetType() == kSpot;
    // The hit test runs as the argument, before the body, so depth and distance are read from the
    // request after the test.
    auto hitIf = [&](bool hit) {
      if (hit) result->AddHit(this, request->depth, request->distance);
    };
    hitIf(view->HitTestPoint(*request, shape.p, 1.0));
    if (spot) hitIf(view->HitTestPoint(*request, shape.t, 1.0));
    for (std::int32_t axis = 0; axis < 3; ++axis) {
      const Vector h = CrossHalf(*view, shape.p, axis);
      if (view->HitTestSegment(*request, Along(shape.p, h, -1.0), Along(shape.p, h, 1.0), 1.0)) {
        result->AddHit(this, request->depth, request->distance);
        // One hit is enough for the cross, so the remaining axes are skipped.
        break;
      }
    }
    if (spot) {
      hitIf(view->HitTestSegment(*request, shape.p, shape.t, 1.0));
      PickCircle(*view, *request, *result, *this, shape, shape.cone);
      PickCircle(*view, *request, *result, *this, shape, shape.penumbra);
    }
  }
  // Runs even when the light's own tests were skipped, including for null arguments.
  return Node::Pick(view, result, request);
}

// Extends the base box by the light's symbols, moved through the given matrix. For a spot the
// penumbra and its tick are added but not the cone, since edits keep the cone inside the penumbra.
BoundingBox NodeLight::GetBounds(const Matrix& matrix) {
  BoundingBox box = Node::GetBounds(matrix);
  const LightShape shape = ShapeOf(*this);
  auto add = [&](const Vector& point) { NodeSymbols::AddMovedPoint(box, matrix, point); };
  add(shape.p);
  if (GetType() == kSpot) {
    add(shape.t);
    add(shape.penumbra.tick);
    for (const Vector& point : shape.penumbra.points) add(point);
  }
  return box;
}

}  // namespace QEL
