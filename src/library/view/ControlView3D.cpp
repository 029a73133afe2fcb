#include "library/view/ControlView3D.h"

#include <initializer_list>
#include <new>

namespace QEL {

bool ControlView3D::ShowNodeAxes() const { return false; }
bool ControlView3D::ShowJoints() const { return true; }
bool ControlView3D::ShowConstraints() const { return true; }
bool ControlView3D::ShowCameras() const { return true; }
bool ControlView3D::ShowLights() const { return true; }
bool ControlView3D::ShowHandles() const { return true; }
bool ControlView3D::IsHeadsetPass() const { return false; }

}  // namespace QEL

namespace QEL {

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
  // Far enough behind the plane that nothing of a scene lies in front of the start.
  start = Offset(onPlane, depth, -1e6);
  second = Offset(onPlane, depth, 1.0 - 1e6);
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

ViewDrawList* NewLines(const Matrix& matrix, const Color& color) {
  auto* list = new (std::nothrow) ViewDrawList;
  if (!list) return nullptr;
  list->matrix = matrix;
  list->color = color;
  return list;
}

}  // namespace

void ControlView3D::AddCross(const Vector& point) {
  ViewDrawList* list = NewLines(Matrix::Identity(), GetSchemeColor(0x2300));
  if (!list) return;
  const double size = 8.0 * GetPixelSize();
  for (const Vector axis : {Vector{1, 0, 0, 0}, Vector{0, 1, 0, 0}, Vector{0, 0, 1, 0}}) {
    list->segments.Add(VectorPair{Offset(point, axis, -size), Offset(point, axis, size)});
  }
  AddDrawList(list);
}

void ControlView3D::AddBoundsBrackets(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                      const Color& color) {
  ViewDrawList* list = NewLines(Matrix::Identity(), color);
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
  ViewDrawList* list = NewLines(Matrix::Identity(), color);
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

}  // namespace QEL
