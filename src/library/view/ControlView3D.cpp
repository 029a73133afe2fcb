#include "library/view/ControlView3D.h"

#include <initializer_list>
#include <cmath>
#include <new>

#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"
#include "library/view/PickRequest.h"

namespace QEL {

bool ControlView3D::ShowJoints() const { return true; }
bool ControlView3D::ShowConstraints() const { return true; }
bool ControlView3D::ShowCameras() const { return true; }
bool ControlView3D::ShowLights() const { return true; }
bool ControlView3D::ShowHandles() const { return true; }
bool ControlView3D::IsHeadsetPass() const { return collectingHeadset && headsetOption == 1; }

namespace {

double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Offset(const Vector& p, const Vector& axis, double length) {
  return Vector{p.x + axis.x * length, p.y + axis.y * length, p.z + axis.z * length, p.w};
}
Vector Transformed(const Matrix& matrix, const Vector& point) {
  Vector out;
  Matrix::TransformVector(out, matrix, Vector{point.x, point.y, point.z, 1.0});
  return out;
}

}  // namespace

void ControlView3D::Axes(Vector& right, Vector& up, Vector& depth) const {
  if (viewType >= kOrthoBall && viewType <= kOrbit) {
    depth = Vector::Normalized(Vector{storedDirection.x, storedDirection.y, storedDirection.z, 0.0});
    const double along = Dot(storedUp, depth);
    up = Vector::Normalized(
        Vector{storedUp.x - along * depth.x, storedUp.y - along * depth.y, storedUp.z - along * depth.z, 0.0});
    right = Vector{up.y * depth.z - up.z * depth.y, up.z * depth.x - up.x * depth.z, up.x * depth.y - up.y * depth.x,
                   0.0};
    return;
  }
  switch (viewType) {
    case kTop:
      right = Vector{1, 0, 0, 0};
      up = Vector{0, 0, 1, 0};
      depth = Vector{0, -1, 0, 0};
      break;
    case kSide:
      right = Vector{0, 0, -1, 0};
      up = Vector{0, 1, 0, 0};
      depth = Vector{1, 0, 0, 0};
      break;
    default:
      right = Vector{1, 0, 0, 0};
      up = Vector{0, 1, 0, 0};
      depth = Vector{0, 0, 1, 0};
      break;
  }
}

Vector ControlView3D::GetDirection() const {
  Vector right, up, depth;
  Axes(right, up, depth);
  return depth;
}

Vector ControlView3D::GetViewDirection() const {
  switch (viewType) {
    case kFront: return Vector{0.0, 0.0, 1.0, 0.0};
    case kTop: return Vector{0.0, -1.0, 0.0, 0.0};
    case kSide: return Vector{-1.0, 0.0, 0.0, 0.0};
    case kOrthoBall:
    case kCamera:
    case kSpotlight:
    case kOrbit: return Vector{storedDirection.x, storedDirection.y, storedDirection.z, 0.0};
    default: return Vector{0.0, 0.0, 1.0, 0.0};
  }
}

void ControlView3D::SetStoredDirection(const Vector& direction, const Vector& up) {
  storedDirection = direction;
  storedUp = up;
}

bool ControlView3D::GetEye(Vector& eye) const {
  if (viewType == kOrbit) {
    eye = orbitEye;
    return true;
  }
  if (viewType != kCamera && viewType != kSpotlight) return false;
  Document* owner = document ? document : Services().GetCurrentDocument();
  ClassLibrary* library = owner ? owner->GetClassLibrary() : nullptr;
  const Node* node =
      Node::FromObject(library ? library->FindObject(viewType == kCamera ? cameraNodeId : lightNodeId) : nullptr);
  if (!node) return false;
  eye = node->GetWorldPosition();
  return true;
}

double ControlView3D::GetScreenScale(const Vector& point) const {
  if (viewType >= kFront && viewType <= kOrthoBall) return 200.0 * GetPixelSize();
  Vector eye;
  if (GetEye(eye)) {
    const Vector d{point.x - eye.x, point.y - eye.y, point.z - eye.z, 0.0};
    return 0.2 * std::sqrt(Dot(d, d));
  }
  return 1.0;
}

double ControlView3D::GetWorldSizeAt(const Vector& point) const { return GetScreenScale(point); }

Vector ControlView3D::GetWorldOffset(const Vector& point, double dx, double dy) const {
  Vector right, up, depth;
  Axes(right, up, depth);
  // The world size answers for 200 pixels.
  const double perPixel = GetWorldSizeAt(point) / 200.0;
  return Vector{(right.x * dx - up.x * dy) * perPixel, (right.y * dx - up.y * dy) * perPixel,
                (right.z * dx - up.z * dy) * perPixel, 1.0};
}

void ControlView3D::SetProjection(std::int32_t type, const Vector& viewCentre, double width, std::int32_t width2,
                                  std::int32_t height) {
  viewType = type;
  centre = viewCentre;
  extent = Vector{width, width, width, 0.0};
  clientWidth = width2;
  clientHeight = height;
}

double ControlView3D::GetPixelSize() const {
  std::int32_t side = clientWidth < clientHeight ? clientWidth : clientHeight;
  if (side < 1) side = 1;
  return extent.x / (2.0 * side);
}

void ControlView3D::WorldToScreen(const Vector& point, double& x, double& y) const {
  Vector right, up, depth;
  Axes(right, up, depth);
  const Vector d{point.x - centre.x, point.y - centre.y, point.z - centre.z, 0.0};
  x = clientWidth / 2.0 + Dot(d, right) / GetPixelSize();
  y = clientHeight / 2.0 - Dot(d, up) / GetPixelSize();
}

Vector ControlView3D::ScreenToWorld(double x, double y) const {
  Vector right, up, depth;
  Axes(right, up, depth);
  const Vector across = Offset(centre, right, (x - clientWidth / 2.0) * GetPixelSize());
  return Offset(across, up, (clientHeight / 2.0 - y) * GetPixelSize());
}

void ControlView3D::GetPickRay(double x, double y, Vector& start, Vector& second) const {
  Vector right, up, depth;
  Axes(right, up, depth);
  const Vector onPlane = ScreenToWorld(x, y);
  // Ray casts take the two points as a segment: both lie far enough from the plane that
  // the whole scene lies between them.
  start = Offset(onPlane, depth, -1e6);
  second = Offset(onPlane, depth, 1e6);
}

std::uint32_t ControlView3D::GetColorSchemeColorRef(std::int32_t key) const {
  for (std::int32_t i = 0; i < schemeColors.GetCount(); ++i) {
    if (schemeColors[i].key == key) return schemeColors[i].colorRef;
  }
  return 0x0000FF;
}

void ControlView3D::SetSchemeColor(std::int32_t key, std::uint32_t colorRef) {
  for (std::int32_t i = 0; i < schemeColors.GetCount(); ++i) {
    if (schemeColors[i].key == key) {
      schemeColors[i].colorRef = colorRef;
      return;
    }
  }
  schemeColors.Add(SchemeColor{key, colorRef});
}

Color ControlView3D::GetSchemeColor(std::int32_t key) const {
  const std::uint32_t ref = GetColorSchemeColorRef(key);
  return Color{(ref & 0xFF) / 255.0, ((ref >> 8) & 0xFF) / 255.0, ((ref >> 16) & 0xFF) / 255.0, 1.0};
}

namespace {

ViewLineBatch* NewLines(const Matrix& matrix, const Color& color) {
  auto* list = new (std::nothrow) ViewLineBatch;
  if (!list) return nullptr;
  list->matrix = matrix;
  list->color = color;
  return list;
}

}  // namespace

void ControlView3D::AddCross(const Vector& point) {
  ViewLineBatch* list = NewLines(Matrix::Identity(), GetSchemeColor(0x2300));
  if (!list) return;
  const double size = 8.0 * GetPixelSize();
  for (const Vector axis : {Vector{1, 0, 0, 0}, Vector{0, 1, 0, 0}, Vector{0, 0, 1, 0}}) {
    list->segments.Add(VectorPair{Offset(point, axis, -size), Offset(point, axis, size)});
  }
  AddDrawList(list);
}

void ControlView3D::AddBoundsBrackets(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                      const Color& color) {
  ViewLineBatch* list = NewLines(Matrix::Identity(), color);
  if (!list) return;
  const Vector mid{(minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2, (minimum.z + maximum.z) / 2, 1.0};
  const Vector half{(maximum.x - minimum.x) * 0.525, (maximum.y - minimum.y) * 0.525,
                    (maximum.z - minimum.z) * 0.525, 0.0};
  for (std::int32_t corner = 0; corner < 8; ++corner) {
    const double sx = corner & 1 ? 1.0 : -1.0;
    const double sy = corner & 2 ? 1.0 : -1.0;
    const double sz = corner & 4 ? 1.0 : -1.0;
    const Vector c{mid.x + sx * half.x, mid.y + sy * half.y, mid.z + sz * half.z, 1.0};
    const Vector world = Transformed(matrix, c);
    // Each bracket arm runs a quarter of the way along its edge, towards the box.
    const Vector arms[3] = {Vector{c.x - sx * half.x / 2, c.y, c.z, 1.0}, Vector{c.x, c.y - sy * half.y / 2, c.z, 1.0},
                            Vector{c.x, c.y, c.z - sz * half.z / 2, 1.0}};
    for (const Vector& arm : arms) list->segments.Add(VectorPair{world, Transformed(matrix, arm)});
  }
  AddDrawList(list);
}

void ControlView3D::AddBox(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color) {
  ViewLineBatch* list = NewLines(Matrix::Identity(), color);
  if (!list) return;
  auto corner = [&](std::int32_t i) {
    return Transformed(matrix, Vector{i & 1 ? maximum.x : minimum.x, i & 2 ? maximum.y : minimum.y,
                                      i & 4 ? maximum.z : minimum.z, 1.0});
  };
  for (std::int32_t i = 0; i < 8; ++i) {
    for (std::int32_t bit : {1, 2, 4}) {
      if (!(i & bit)) list->segments.Add(VectorPair{corner(i), corner(i | bit)});
    }
  }
  AddDrawList(list);
}

std::int32_t ControlView3D::GetSelectionState(Node* node) const {
  if (!node) return 0;
  if (node->IsSelected()) return 1;
  if (node->IsDescendantSelected(false)) return 2;
  if (node->IsAncestorSelected(false)) return 3;
  return 0;
}

bool ControlView3D::HitTestPoint(PickRequest& request, const Vector& point, double scale) const {
  Vector right, up, depth;
  Axes(right, up, depth);
  const double u = Dot(point, right);
  const double v = Dot(point, up);
  if (request.rectangle) {
    const double u0 = Dot(request.corners[0], right), u1 = Dot(request.corners[1], right);
    const double v0 = Dot(request.corners[0], up), v1 = Dot(request.corners[1], up);
    const double slack = 1e-14;
    return u >= std::fmin(u0, u1) - slack && u <= std::fmax(u0, u1) + slack && v >= std::fmin(v0, v1) - slack &&
           v <= std::fmax(v0, v1) + slack;
  }
  const double du = u - Dot(request.point, right);
  const double dv = v - Dot(request.point, up);
  const double distance = std::sqrt(du * du + dv * dv);
  if (!(distance < scale * request.radius)) return false;
  request.distance = distance;
  request.depth = Dot(point, depth);
  return true;
}

namespace {

// Whether the plane segments p..q and a..b cross (2-D, by orientation signs).
bool Crosses(double px, double py, double qx, double qy, double ax, double ay, double bx, double by) {
  auto side = [](double x0, double y0, double x1, double y1, double x, double y) {
    return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
  };
  const double d1 = side(ax, ay, bx, by, px, py), d2 = side(ax, ay, bx, by, qx, qy);
  const double d3 = side(px, py, qx, qy, ax, ay), d4 = side(px, py, qx, qy, bx, by);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

}  // namespace

bool ControlView3D::HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const {
  if (request.rectangle) {
    if (HitTestPoint(request, a, scale) || HitTestPoint(request, b, scale)) return true;
    Vector right, up, depth;
    Axes(right, up, depth);
    const double u0 = Dot(request.corners[0], right), u1 = Dot(request.corners[1], right);
    const double v0 = Dot(request.corners[0], up), v1 = Dot(request.corners[1], up);
    const double ax = Dot(a, right), ay = Dot(a, up), bx = Dot(b, right), by = Dot(b, up);
    return Crosses(ax, ay, bx, by, u0, v0, u1, v0) || Crosses(ax, ay, bx, by, u1, v0, u1, v1) ||
           Crosses(ax, ay, bx, by, u1, v1, u0, v1) || Crosses(ax, ay, bx, by, u0, v1, u0, v0);
  }
  Vector right, up, depth;
  Axes(right, up, depth);
  const double ax = Dot(a, right), ay = Dot(a, up), bx = Dot(b, right), by = Dot(b, up);
  const double px = Dot(request.point, right), py = Dot(request.point, up);
  const double ex = bx - ax, ey = by - ay;
  const double length = std::sqrt(ex * ex + ey * ey);
  if (length < 1e-7) return false;
  const double t = ((px - ax) * ex + (py - ay) * ey) / (length * length);
  const double fx = ax + t * ex, fy = ay + t * ey;
  const double distance = std::sqrt((px - fx) * (px - fx) + (py - fy) * (py - fy));
  const double toA = std::sqrt((fx - ax) * (fx - ax) + (fy - ay) * (fy - ay));
  const double toB = std::sqrt((fx - bx) * (fx - bx) + (fy - by) * (fy - by));
  if (toA + toB > 1.05 * length || distance > scale * request.radius) return false;
  request.distance = distance;
  request.depth = Dot(a, depth) + t * (Dot(b, depth) - Dot(a, depth));
  return true;
}

}  // namespace QEL
