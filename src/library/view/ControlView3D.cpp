#include "library/view/ControlView3D.h"

#include <initializer_list>
#include <cmath>
#include <limits>
#include <new>

#include "library/core/PickHitList.h"
#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/geometry/CustomDataSurface.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/image/Bitmap.h"
#include "library/tools/Tool.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewIndicators.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

bool ControlView3D::ShowJoints() const { return true; }
bool ControlView3D::ShowConstraints() const { return true; }
bool ControlView3D::ShowCameras() const { return true; }
bool ControlView3D::ShowLights() const { return true; }
bool ControlView3D::ShowHandles() const { return true; }
bool ControlView3D::IsHeadsetPass() const { return collectingHeadset && headsetOption == 1; }

namespace {

double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Callers pass positions as doubles; a pixel beyond the int32 range is clamped to it.
std::int32_t PixelOf(double value) {
  if (!(value > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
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

Vector ControlView3D::GetViewDirection() const { return GetGeometry().GetViewDirection(); }

void ControlView3D::SetStoredDirection(const Vector& direction, const Vector& up) {
  storedDirection = direction;
  storedUp = up;
}

Node* ControlView3D::GetViewNode() const {
  if (viewType != kCamera && viewType != kSpotlight) return nullptr;
  Document* owner = document ? document : Services().GetCurrentDocument();
  ClassLibrary* library = owner ? owner->GetClassLibrary() : nullptr;
  return Node::FromObject(library ? library->FindObject(viewType == kCamera ? cameraNodeId : lightNodeId) : nullptr);
}

ViewGeometry ControlView3D::GetGeometry() const {
  ViewGeometry geometry;
  geometry.kind = viewType;
  geometry.width = clientWidth;
  geometry.height = clientHeight;
  geometry.SetAspectScales(renderAspect > 0.0 ? renderAspect : 0.0);
  geometry.viewAngle = viewAngle;
  geometry.centre = centre;
  geometry.direction = storedDirection;
  geometry.up = storedUp;
  geometry.extent = extent;
  if (viewType == kOrbit) {
    geometry.hasViewNode = true;
    geometry.nodePosition = orbitEye;
  } else if (Node* node = GetViewNode()) {
    geometry.hasViewNode = true;
    geometry.nodePosition = node->GetWorldPosition();
    geometry.nodeDirection = node->GetViewDirection();
    geometry.nodeUp = node->GetViewUp();
    geometry.fov = node->GetFieldOfView();
    geometry.nodeDepth = node->GetViewDepth();
  }
  geometry.SetMatricesFromRays();
  return geometry;
}

double ControlView3D::GetScreenScale(const Vector& point) const { return GetGizmoSizeAt(point); }

double ControlView3D::GetWorldSizeAt(const Vector& point) const { return GetGizmoSizeAt(point); }

double ControlView3D::GetGizmoSizeAt(const Vector& point) const { return GetGeometry().GetGizmoSizeAt(point); }

Vector ControlView3D::GetWorldOffset(const Vector& point, double dx, double dy) const {
  return GetGeometry().CenteredDeltaToWorld(point, dx, -dy);
}

void ControlView3D::SetProjection(std::int32_t type, const Vector& viewCentre, double size, std::int32_t width,
                                  std::int32_t height) {
  viewType = type;
  centre = viewCentre;
  extent = Vector{size, size, size, 0.0};
  clientWidth = width;
  clientHeight = height;
}

double ControlView3D::GetPixelSize() const { return GetGeometry().GetPixelSize(); }

double ControlView3D::GetPickPixelSize() const { return GetGeometry().GetPickPixelSize(); }

void ControlView3D::WorldToScreen(const Vector& point, double& x, double& y) const {
  const Vector pixel = GetGeometry().WorldToPixel(point);
  x = pixel.x;
  y = pixel.y;
}

Vector ControlView3D::ScreenToWorld(double x, double y) const { return GetGeometry().PixelToWorld(x, y); }

void ControlView3D::GetPickRay(double x, double y, Vector& start, Vector& second) const {
  GetGeometry().GetPickRay(PixelOf(x), PixelOf(y), start, second);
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

void ControlView3D::AddPointCross(const Vector& point) {
  AddDrawList(BuildPointCross(GetGeometry(), point, GetSchemeColor(0x2300)));
}

void ControlView3D::AddBoxLines(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                const Color& color) {
  AddDrawList(BuildBoxLines(minimum, maximum, matrix, color));
}

void ControlView3D::AddBoundsBox(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                 const Color& color) {
  if (!d3dView) {
    AddBoxLines(minimum, maximum, matrix, color);
    return;
  }
  D3DRenderEventCollection* collection = d3dView->CreateRenderEventCollection(D3DRenderEvent::SortDefault, Vector{});
  if (!collection) return;
  d3dView->CreateMatrixEvent(collection, D3DRenderEventMatrix::World, Matrix::Identity());
  Vector position;
  Matrix::TransformVector(position, matrix,
                          Vector{(minimum.x + maximum.x) / 2.0, (minimum.y + maximum.y) / 2.0,
                                 (minimum.z + maximum.z) / 2.0, minimum.w});
  Matrix scale = Matrix::Identity();
  scale.m[0][0] = (maximum.x - minimum.x) / 2.0;
  scale.m[1][1] = (maximum.y - minimum.y) / 2.0;
  scale.m[2][2] = (maximum.z - minimum.z) / 2.0;
  Matrix scaled;
  MultiplyMatrix(scaled, matrix, scale);
  d3dView->CreateGizmoEvent(collection, 0, position, scaled, GetViewDirection(), color, false);
}

Node* ControlView3D::PickNodeAt(const PointInt& pixel, bool uniqueOnly) {
  Document* owner = document ? document : Services().GetCurrentDocument();
  if (!owner) return nullptr;
  PickResult result;
  PickRequest request;
  request.point = ScreenToWorld(pixel.x, pixel.y);
  request.pixel[0] = pixel.x;
  request.pixel[1] = pixel.y;
  request.radius = GetPickRadius();
  ClassLibrary* library = owner->GetClassLibrary();
  Node* single = nullptr;
  if (library && library->GetSelectedCount(ClassLibrary::kSelectionNodes) == 1) {
    single = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, 0));
  }
  if (!single || !single->Pick(this, &result, &request)) {
    if (Node* root = Node::FromObject(owner->GetRootNode())) root->Pick(this, &result, &request);
  }
  if (result.GetHits().GetCount() == 0) return nullptr;
  result.CollectNodes();
  const std::int32_t distinct = result.GetNodes().GetCount();
  if (distinct == 1) return result.GetNodes().GetHead()->value;
  if (uniqueOnly) return nullptr;
  const bool shift = (GetKeyState(VK_LSHIFT) & 0x8000) || (GetKeyState(VK_RSHIFT) & 0x8000);
  const PickHit* hit = shift ? result.FindNearestHit() : result.FindFrontHit();
  return hit ? hit->node : nullptr;
}

void ControlView3D::BuildToolGizmo() {
  Document* owner = document ? document : Services().GetCurrentDocument();
  if (!owner) return;
  ClassLibrary* library = owner->GetClassLibrary();
  // Through a selected camera or light the gizmo would sit on the eye.
  Node* viewNode = GetViewNode();
  const bool throughSelected =
      viewNode && library && library->IsSelected(ClassLibrary::kSelectionNodes, viewNode);
  owner->UpdateSelectionCenter(false);
  bool hasCentre = false;
  for (std::int32_t i = 0; library && i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    const Node* node = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, i));
    if (node && !node->IsRoot()) hasCentre = true;
  }
  if (!throughSelected) {
    ManagerTool* tools = owner->GetToolManager();
    if (Tool* tool = tools ? tools->GetCurrentTool() : nullptr) tool->DrawGizmo(this);
  }
  const DataContainer* attributes = owner->GetAttributes();
  if (!attributes || attributes->GetBool(0x1310)) return;
  if (hasCentre && ShowNodeAxes()) AddPointCross(attributes->GetVector(0x1550));
}

void ControlView3D::RenderRaycastImage(std::uint8_t* pixels, std::int32_t width, std::int32_t height) const {
  if (!pixels || width <= 0 || height <= 0) return;
  struct Surface {
    const Matrix* toWorld;
    const Matrix* toLocal;
    const Color* color;
    CustomDataSurface* mesh;
  };
  Array<Surface> surfaces;
  Document* owner = document ? document : Services().GetCurrentDocument();
  ClassLibrary* library = owner ? owner->GetClassLibrary() : nullptr;
  if (ArrayPtr<BaseClass>* found = library ? library->GetObjectsOfClass(0x1510, 0xFF00) : nullptr) {
    for (std::int32_t i = 0; i < found->GetCount(); ++i) {
      const DataContainer* level1 = (*found)[i]->GetAttributes();
      const DataContainer* level2 = (*found)[i]->GetLevel2Attributes();
      auto* mesh = dynamic_cast<CustomDataSurface*>(level2 ? level2->GetCustomData(0x3010) : nullptr);
      if (!level1 || !mesh) continue;
      // Polygon meshes answer rays through their accelerator, built on first use.
      if (auto* poly = dynamic_cast<CustomDataSurfacePoly*>(mesh); poly && !poly->GetAccelerator()) {
        poly->BuildAccelerator();
      }
      surfaces.Add(Surface{&level1->GetMatrix(Node::kWorldMatrixId), &level1->GetMatrix(Node::kWorldMatrixInverseId),
                           &level1->GetColor(0x2100), mesh});
    }
    found->ReleaseStorage();
    delete found;
  }
  const ViewGeometry geometry = GetGeometry();
  const Color light{0.5, 0.5, 0.5, 1.0};
  const Color dark{0.2f, 0.2f, 0.2f, 1.0};
  auto byte = [](double channel) { return static_cast<std::uint8_t>(static_cast<std::int32_t>(channel * 255.0 + 0.5)); };
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      Color color = (y / 8) % 2 == (x / 8) % 2 ? light : dark;
      double best = 1e14;
      for (std::int32_t k = 0; k < surfaces.GetCount(); ++k) {
        Vector start{0.0, 0.0, 0.0, 1.0}, end{0.0, 0.0, 0.0, 1.0};
        geometry.GetPickRay(x, y, start, end);
        double distance = 1e14;
        std::int32_t face = -1;
        if (!surfaces[k].mesh->RayCast(*surfaces[k].toWorld, *surfaces[k].toLocal, start, end, &distance, &face)) {
          continue;
        }
        const Vector d = Vector::Normalized(Vector{end.x - start.x, end.y - start.y, end.z - start.z, 0.0});
        const double depth =
            geometry.ViewDepth(Vector{start.x + d.x * distance, start.y + d.y * distance, start.z + d.z * distance, 1.0});
        if (depth < best) {
          best = depth;
          color = *surfaces[k].color;
        }
      }
      std::uint8_t* pixel = pixels + 4 * (static_cast<std::int64_t>(y) * width + x);
      pixel[0] = byte(color.blue);
      pixel[1] = byte(color.green);
      pixel[2] = byte(color.red);
      pixel[3] = byte(color.alpha);
    }
  }
}

bool ControlView3D::WriteRaycastImage(const String& path) const {
  Bitmap* bitmap = Bitmap::CreateNew(RGBA8, clientWidth, clientHeight);
  if (!bitmap) return false;
  RenderRaycastImage(bitmap->GetPixels(), clientWidth, clientHeight);
  const bool written = Bitmap::SaveTga(path, *bitmap);
  delete bitmap;
  return written;
}

std::int32_t ControlView3D::GetSelectionState(Node* node) const {
  if (!node) return 0;
  if (node->IsSelected()) return 1;
  if (node->IsDescendantSelected(false)) return 2;
  if (node->IsAncestorSelected(false)) return 3;
  return 0;
}

bool ControlView3D::HitTestPoint(PickRequest& request, const Vector& point, double scale) const {
  return GetGeometry().HitTestPoint(request, point, scale);
}

bool ControlView3D::HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const {
  return GetGeometry().HitTestSegment(request, a, b, scale);
}

bool ControlView3D::HitTestTriangle(PickRequest& request, const Vector& a, const Vector& b, const Vector& c,
                                    double scale) const {
  return GetGeometry().HitTestTriangle(request, a, b, c, scale);
}

}  // namespace QEL
