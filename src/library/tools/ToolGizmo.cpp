// The gizmo machinery of the tool base: drawing that registers hit-test handles, the hit test
// over them, the ring angle and the scale factor of a drag, and the three snaps.
#include <algorithm>
#include <cmath>

#include "library/core/Assert.h"
#include "library/core/VectorPair.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/nodes/Node.h"
#include "library/tools/Tool.h"
#include "library/tools/ToolMath.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewGeometry.h"
#include "library/view/ViewLineBatch.h"
#include "library/view/ViewServices.h"

namespace QEL {

namespace {

using namespace ToolMath;

// Gizmo events draw after the scene's.
constexpr std::int32_t kGizmoPass = 28;
constexpr std::int32_t kRingSteps = 64;
// 64 steps make 5.625 degrees each.
constexpr double kRingStepDegrees = 360.0 / kRingSteps;

// Null tells the drawing methods to fall back on line batches, or to leave the shape out where
// they have no fallback.
D3DView* Direct3DOf(ControlView3D* view) {
  return view && GetViewServices().IsDirect3DReady() ? view->GetD3DView() : nullptr;
}

void Pass(D3DRenderEvent* event) {
  if (event) event->SetSortKey(kGizmoPass);
}

void AddBatch(ControlView3D* view, ViewLineBatch* batch) {
  if (view && batch) view->AddLineBatch(batch);
}

ViewLineBatch* Batch(std::int32_t kind, const Color& color, double size, bool option2) {
  ViewLineBatch* batch = NewLineBatch(color);
  if (!batch) return nullptr;
  batch->kind = kind;
  batch->size = size;
  batch->onTop = option2;
  return batch;
}

Vector PointAlong(const Vector& origin, const Vector& direction, double length) {
  return Vector{origin.x + direction.x * length, origin.y + direction.y * length, origin.z + direction.z * length,
                origin.w};
}

// A handle hit at either end or along the segment between them.
GizmoHandle SegmentHandle(std::int32_t id, std::int32_t priority, const Vector& p0, const Vector& p1) {
  GizmoHandle handle;
  handle.id = id;
  handle.priority = priority;
  handle.p0 = p0;
  handle.p1 = p1;
  handle.testP0 = handle.testP1 = handle.testSegment = true;
  return handle;
}

Matrix Scaling(double s) {
  Matrix m = Matrix::Identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  return m;
}

// The arrow and the box-tipped handle differ only in the tip's shape: a cone whose base sits
// short of the tip and grows with the length, or a box on the tip sized like the other gizmos.
void AddShaft(Tool& tool, ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
              const Matrix& orientation, const Vector& origin, const Vector& axis, double length, bool boxTip) {
  const Vector d = TransformDirection(orientation, axis);
  const Vector tip = PointAlong(origin, d, length);
  // Registered before the choice of renderer, so the handle can be hit whichever way it is drawn.
  tool.RegisterHandle(SegmentHandle(id, priority, origin, tip));
  if (D3DView* renderer = Direct3DOf(view)) {
    Pass(renderer->CreateLineEvent(nullptr, origin, tip, color, false, false));
    Matrix turn;
    // The tip shape is treated as lying along x; this rotation carries x onto the handle's axis
    // before the orientation is applied.
    turn.SetRotationBetween(Vector{1.0, 0.0, 0.0, 0.0}, Direction(axis));
    const double size = boxTip ? view->GetGizmoSizeAt(origin) : length;
    const Matrix shape = Multiply(Multiply(orientation, turn), Scaling(0.07 * size));
    // The cone is placed a fixed 0.1 before the tip whatever the length: at length 1 it sits at
    // 0.9 with a scale of 0.07, at length 2 at 1.9 with 0.14.
    const Vector at = boxTip ? tip : PointAlong(origin, d, length - 0.1);
    Pass(renderer->CreateGizmoEvent(nullptr, boxTip ? 0 : 2, at, shape, view->GetViewDirection(), color, false));
    return;
  }
  if (ViewLineBatch* line = Batch(ViewLineBatch::kLines, color, 1.0, false)) {
    AddVectorPair(line->segments, origin, tip);
    AddBatch(view, line);
  }
  // Without Direct3D the tip is a plain point of size 5, so arrow and box tip look alike.
  if (ViewLineBatch* point = Batch(ViewLineBatch::kPoints, color, 5.0, false)) {
    AddVectorPair(point->segments, tip, Vector{});
    AddBatch(view, point);
  }
}

// The nearest multiple of the step; a value halfway between two goes to the lower one.
double NearestMultipleTiesDown(double value, double step) { return std::ceil(value / step - 0.5) * step; }

}  // namespace

bool Tool::RegisterHandle(const GizmoHandle& handle) {
  // When the array is full the handle is dropped. The drawing methods here ignore the result, so
  // such a handle would be visible but could not be hit. A full ring alone takes 64 slots.
  if (handleCount >= kMaxHandles) {
    ShouldNotHappen();
    return false;
  }
  handles[handleCount++] = handle;
  return true;
}

void Tool::AddPointHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                          const Matrix& orientation, const Vector& position, double size) {
  // Id 0 means draw only. HitTestHandles returns 0 for no hit, so a handle that must be found
  // needs another id.
  if (id != 0) {
    GizmoHandle handle;
    handle.id = id;
    handle.priority = priority;
    handle.p0 = position;
    handle.testP0 = true;
    RegisterHandle(handle);
  }
  if (D3DView* renderer = Direct3DOf(view)) {
    const Matrix shape = Multiply(orientation, Scaling(view->GetGizmoSizeAt(position) * size));
    Pass(renderer->CreateGizmoEvent(nullptr, 0, position, shape, view->GetViewDirection(), color, false));
    return;
  }
  // The fallback takes a size in its own scale: a size of 0.1 becomes 8, without regard to the
  // distance from the view.
  if (ViewLineBatch* batch = Batch(ViewLineBatch::kPoints, color, size * 80.0, false)) {
    AddVectorPair(batch->segments, position, Vector{});
    AddBatch(view, batch);
  }
}

void Tool::AddSegmentHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                            const Vector& p0, const Vector& p1) {
  if (id != 0) RegisterHandle(SegmentHandle(id, priority, p0, p1));
  if (D3DView* renderer = Direct3DOf(view)) {
    Pass(renderer->CreateLineEvent(nullptr, p0, p1, color, false, false));
    return;
  }
  if (ViewLineBatch* batch = Batch(ViewLineBatch::kLines, color, 1.0, true)) {
    AddVectorPair(batch->segments, p0, p1);
    AddBatch(view, batch);
  }
}

void Tool::AddRayHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                        const Matrix& orientation, const Vector& origin, const Vector& axis, double length) {
  const Vector end = PointAlong(origin, TransformDirection(orientation, axis), length);
  AddSegmentHandle(view, id, priority, color, origin, end);
}

void Tool::AddArrowHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                          const Matrix& orientation, const Vector& origin, const Vector& axis, double length) {
  AddShaft(*this, view, id, priority, color, orientation, origin, axis, length, false);
}

void Tool::AddBoxTipHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                           const Matrix& orientation, const Vector& origin, const Vector& axis, double length) {
  AddShaft(*this, view, id, priority, color, orientation, origin, axis, length, true);
}

void Tool::AddRing(ControlView3D* view, std::int32_t axis, std::int32_t id, const Color& color,
                   const Matrix& orientation, const Vector& centre, double radius, bool fullRing) {
  // With a zero vector the test below is true for all steps, since the dot product is 0. That is
  // how a full ring, or a ring without a view, keeps its whole circle.
  const Vector v = fullRing || !view ? Vector{} : view->GetViewDirection();
  // The start direction has to be perpendicular to the ring's axis, or turning it would not trace
  // a circle: y for the x ring, x for the other two.
  const Vector e = axis == 0 ? Vector{0.0, 1.0, 0.0, 0.0} : Vector{1.0, 0.0, 0.0, 0.0};
  Vector radial[kRingSteps];
  Vector points[kRingSteps];
  bool facing[kRingSteps];
  for (std::int32_t i = 0; i < kRingSteps; ++i) {
    Matrix turn;
    const double t = i * kRingStepDegrees;
    if (axis == 0) {
      turn.SetRotationX(t);
    } else if (axis == 1) {
      turn.SetRotationY(t);
    } else {
      turn.SetRotationZ(t);
    }
    radial[i] = TransformDirection(orientation, Transform(turn, e));
    points[i] = PointAlong(centre, radial[i], radius);
    // A ring point counts as facing the viewer when its outward direction does not run along the
    // view direction.
    facing[i] = Dot(v, radial[i]) <= 0.0;
  }
  ViewLineBatch* batch = Batch(ViewLineBatch::kLines, color, 1.0, true);
  for (std::int32_t i = 0; i < kRingSteps; ++i) {
    // The remainder wraps step 63 back to 0, which closes the ring.
    const std::int32_t next = (i + 1) % kRingSteps;
    if (!facing[i] || !facing[next]) continue;
    if (batch) AddVectorPair(batch->segments, points[i], points[next]);
    GizmoHandle handle = SegmentHandle(id, 0, points[i], points[next]);
    // A full ring also draws its far half. Its segments carry their outward direction so that
    // HitTestHandles can refuse those turned away; a partial ring has left them out already.
    if (fullRing) {
      handle.facing = radial[i];
      handle.testFacing = true;
    }
    RegisterHandle(handle);
  }
  AddBatch(view, batch);
}

void Tool::AddViewRing(ControlView3D* view, std::int32_t id, const Color& color, const Vector& centre,
                       double radius) {
  const Vector v = view ? Unit(view->GetViewDirection()) : Vector{0.0, 0.0, 1.0, 0.0};
  // The helper axis must not be parallel to the view direction, or the cross product would vanish.
  // For v = (1, 0, 0) the x axis would give zero, so from 0.8 upwards the y axis is used and gives
  // (0, 0, 1).
  const Vector u = std::fabs(v.x) < 0.8 ? Unit(Cross(v, Vector{1.0, 0.0, 0.0, 0.0}))
                                        : Unit(Cross(v, Vector{0.0, 1.0, 0.0, 0.0}));
  Vector points[kRingSteps];
  for (std::int32_t i = 0; i < kRingSteps; ++i) {
    Matrix turn;
    turn.SetRotationAxis(v, i * kRingStepDegrees);
    points[i] = PointAlong(centre, Transform(turn, u), radius);
  }
  ViewLineBatch* batch = Batch(ViewLineBatch::kLines, color, 1.0, true);
  for (std::int32_t i = 0; i < kRingSteps; ++i) {
    const std::int32_t next = (i + 1) % kRingSteps;
    if (batch) AddVectorPair(batch->segments, points[i], points[next]);
    if (id != 0) RegisterHandle(SegmentHandle(id, 0, points[i], points[next]));
  }
  AddBatch(view, batch);
}

void Tool::AddPlaneHandle(ControlView3D* view, std::int32_t id, const Color& color, const Vector& a,
                          const Vector& b, const Vector& c, const Vector& d, bool draw) {
  GizmoHandle first;
  first.id = id;
  first.p0 = a;
  first.p1 = b;
  first.p2 = c;
  first.testTriangle = true;
  RegisterHandle(first);
  // The triangles a, b, c and c, d, a share the diagonal from a to c and together cover the quad,
  // so the corners must be passed in order around its edge.
  GizmoHandle second = first;
  second.p0 = c;
  second.p1 = d;
  second.p2 = a;
  RegisterHandle(second);
  D3DView* renderer = Direct3DOf(view);
  // The hit area is registered by now in either case; draw false leaves it invisible, and there is
  // no line batch in place of the polygon.
  if (!draw || !renderer) return;
  const Vector corners[4] = {a, b, c, d};
  Pass(renderer->CreatePolyEvent(nullptr, corners, color, false, false, false));
}

std::int32_t Tool::HitTestHandles(ControlView3D* view, const PointInt& pixel) {
  if (!view || handleCount == 0) return 0;
  // Nothing changes the view during the test: its settings are read and the pick placed
  // once, and every handle point is placed once for its end and segment tests.
  const ViewGeometry geometry = view->GetGeometry();
  PickRequest request;
  request.point = geometry.PixelToWorld(pixel.x, pixel.y);
  request.pixel[0] = pixel.x;
  request.pixel[1] = pixel.y;
  request.radius = geometry.GetPickPixelSize() * 1.5 * GetViewServices().GetPickRadiusPixels();
  double pu, pv;
  if (!geometry.PickPlanePoint(request, pu, pv)) return 0;
  const Vector v = geometry.GetViewDirection();
  std::int32_t bestId = 0;
  std::int32_t bestPriority = 0;
  double bestDistance = 1e14;
  auto consider = [&](const GizmoHandle& handle, bool hit) {
    if (!hit) return;
    // A candidate must be strictly nearer and must not have a lower priority than the best so far.
    // After a hit of priority 1 at distance 3, one of priority 0 at distance 1 is refused; at
    // equal distance the earlier handle stays. Since the two conditions are joined, the order of
    // registration can affect the result.
    if (request.distance < bestDistance && handle.priority >= bestPriority) {
      bestId = handle.id;
      bestPriority = handle.priority;
      bestDistance = request.distance;
    }
  };
  for (std::int32_t i = 0; i < handleCount; ++i) {
    const GizmoHandle& handle = handles[i];
    // Judged by the view direction at the time of the test, not the one the ring was drawn with.
    if (handle.testFacing && Dot(v, handle.facing) > 0.0) continue;
    double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;
    // An end that cannot be placed loses its own test and the segment's, while the other end can
    // still be hit.
    const bool placed0 = (handle.testP0 || handle.testSegment) && geometry.PlaneOf(handle.p0, u0, v0);
    const bool placed1 = (handle.testP1 || handle.testSegment) && geometry.PlaneOf(handle.p1, u1, v1);
    if (handle.testP0 && placed0) {
      consider(handle, geometry.HitTestPlacedPoint(request, pu, pv, handle.p0, u0, v0, 2.0));
    }
    if (handle.testP1 && placed1) {
      consider(handle, geometry.HitTestPlacedPoint(request, pu, pv, handle.p1, u1, v1, 2.0));
    }
    if (handle.testSegment && placed0 && placed1) {
      consider(handle, geometry.HitTestPlacedSegment(request, pu, pv, handle.p0, u0, v0, handle.p1, u1, v1, 1.0));
    }
    if (handle.testTriangle) consider(handle, geometry.HitTestTriangle(request, handle.p0, handle.p1, handle.p2, 1.0));
  }
  return bestId;
}

double Tool::AngleAroundGizmo(ControlView3D* view, const Vector& point) const {
  Vector centre;
  GetGizmoCenter(centre, view);
  const Vector d = Unit(Sub(point, centre));
  const ToolRingState& ring = GetRingState();
  // Rounding can push the dot product of two unit vectors slightly past 1, so both cosines are
  // held just inside the range before the angle is taken from them.
  const double x = std::clamp(Dot(d, ring.ringAxisU), -0.99999, 0.99999);
  const double y = std::clamp(Dot(d, ring.ringAxisV), -0.99999, 0.99999);
  return AngleFromAxisCosines(x, y) * 180.0 / 3.141592653589793;
}

double Tool::ScaleFactorFromPixels(double pixels) {
  double factor = 1.0;
  // The two directions mirror each other: 100 pixels give 1.3 and -100 give 1 / 1.3, about 0.769,
  // whose product is 1. The floor of 0.1 is reached at -3000 pixels, and a factor that overflows
  // becomes 1.0, no change.
  if (pixels > 0.0) {
    factor = 1.0 + 0.003 * pixels;
  } else if (pixels < 0.0) {
    factor = 1.0 / (1.0 - 0.003 * pixels);
  }
  return std::isfinite(factor) ? std::max(factor, 0.1) : 1.0;
}

Vector Tool::SnapMove(ControlView3D* view, const Vector& base, const Vector& offset, Vector& remainder, bool snapX,
                      bool snapY, bool snapZ, const void*) const {
  const std::int32_t mode = GetDocumentInt(kMoveSnapId);
  // Any other mode returns the offset as it came and leaves the remainder untouched.
  if (mode != 1 && mode != 2 && mode != 3) return offset;
  // The part held back by earlier snaps is added again, so slow drags add up. With a step of 10
  // and base 0, an offset of 4 returns 0 and leaves 4; the next 4 makes 8, returns 10 and leaves
  // -2.
  const Vector target{base.x + offset.x + remainder.x, base.y + offset.y + remainder.y,
                      base.z + offset.z + remainder.z, base.w};
  Vector snapped = target;
  if (mode == 1 || mode == 2) {
    const ViewGridSettings grid = GetViewServices().GetGridSettings().Clamped();
    const double step = mode == 1 ? grid.spacing : grid.spacing / grid.subdivisions;
    snapped.x = NearestMultipleTiesDown(target.x, step);
    snapped.y = NearestMultipleTiesDown(target.y, step);
    snapped.z = NearestMultipleTiesDown(target.z, step);
  } else if (view) {
    // Mode 3 snaps to a component of the single selected node. When no view, node or finite point
    // is found, snapped stays equal to target, and the move goes through in full with nothing held
    // back.
    Node* single = Node::FromObject(view->GetSingleSelectedObject());
    Vector found;
    const Vector pixel = view->WorldToPixel(target);
    const PointInt at{static_cast<std::int32_t>(pixel.x), static_cast<std::int32_t>(pixel.y)};
    if (single && single->SnapToComponent(view, at, found) && IsFinite(found)) {
      snapped.x = found.x;
      snapped.y = found.y;
      snapped.z = found.z;
    }
  }
  // An axis that is switched off takes the unsnapped target, so its remainder becomes 0.
  if (!snapX) snapped.x = target.x;
  if (!snapY) snapped.y = target.y;
  if (!snapZ) snapped.z = target.z;
  remainder = Vector{target.x - snapped.x, target.y - snapped.y, target.z - snapped.z, base.w};
  return Vector{snapped.x - base.x, snapped.y - base.y, snapped.z - base.z, base.w};
}

double Tool::SnapRotation(double angle, double& remainder) const {
  static constexpr double kSteps[] = {1.0, 5.0, 10.0, 15.0};
  const std::int32_t mode = GetDocumentInt(kRotateSnapId);
  if (mode < 1 || mode > 4) return angle;
  const double step = kSteps[mode - 1];
  // Without this reset one bad remainder would spoil all later angles of the drag, because it is
  // fed back in.
  if (!std::isfinite(remainder)) remainder = 0.0;
  const double q = (angle + remainder) / step;
  // Cuts toward zero, so turns in both directions need a full step. With a step of 5, an angle of
  // 3 returns 0 and leaves 3; another 3 makes 6, returns 5 and leaves 1.
  const double whole = std::trunc(q);
  remainder = (q - whole) * step;
  return whole * step;
}

double Tool::SnapScale(double factor, double& ratio) const {
  static constexpr double kSteps[] = {0.01, 0.05, 0.1};
  const std::int32_t mode = GetDocumentInt(kScaleSnapId);
  if (mode < 1 || mode > 3) return factor;
  const double step = kSteps[mode - 1];
  const double running = GetDocumentDouble(kDragScaleId, 1.0);
  // Written as a negated comparison so that NaN is caught too. A scale this close to zero cannot
  // serve as the divisor below, and 1.0 leaves the size as it is.
  if (!(std::fabs(running) >= 1e-7)) return 1.0;
  if (!std::isfinite(ratio) || ratio == 0.0) ratio = 1.0;
  // The ratio carries the unsnapped scale over the snapped one. With a step of 0.1 and a running
  // scale of 1, a factor of 1.04 snaps to 1.0 and leaves 1.04; a second 1.04 makes 1.0816, which
  // snaps to 1.1.
  const double total = running * ratio * factor;
  double nearest = NearestMultipleTiesDown(total, step);
  // A total of 0.04 with a step of 0.1 would snap to 0, flattening the object and dividing by zero
  // in the next line, so one step is the smallest size.
  if (nearest == 0.0) nearest = step;
  ratio = total / nearest;
  return nearest / running;
}

}  // namespace QEL
