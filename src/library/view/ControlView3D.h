#pragma once
// What nodes and pages ask of a 3D view: its display flags, whether it collects the
// head-mounted display's pass, and its per-frame list of overlay drawings. The viewport
// answers these from its view record; until then every flag is fixed.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/core/VectorPair.h"
#include "library/view/ViewGeometry.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

class D3DView;
class Document;
class Node;
class PickRequest;

// Until the viewport is built, the view's settings are set by its owner: the view kind
// (1 Front looking along +z, 2 Top along -y, 3 Side along +x, 4-7 along a stored direction
// and up vector; Camera and Spotlight views name the node they look through), the centre,
// the extent of the render frame's height, the client size and the render aspect. Every
// mapping, pick and size goes through ViewGeometry filled from them. Colour-scheme colours
// come from a table the owner fills (pure red for keys it lacks, as with no scheme).
class ControlView3D {
 public:
  static constexpr std::int32_t kFront = ViewGeometry::kFront, kTop = ViewGeometry::kTop, kSide = ViewGeometry::kSide,
                                kOrthoBall = ViewGeometry::kOrthoBall, kCamera = ViewGeometry::kCamera,
                                kSpotlight = ViewGeometry::kSpotlight, kOrbit = ViewGeometry::kOrbit;

  bool ShowNodeAxes() const { return showNodeAxes; }
  void SetShowNodeAxes(bool on) { showNodeAxes = on; }
  bool ShowJoints() const;
  bool ShowConstraints() const;
  bool ShowCameras() const;
  bool ShowLights() const;
  bool ShowHandles() const;
  // True only while the view collects the head-mounted display's events and its headset
  // option is 1.
  bool IsHeadsetPass() const;
  void SetHeadsetPass(bool collecting, std::int32_t option) {
    collectingHeadset = collecting;
    headsetOption = option;
  }
  // The general preference for helper symbols, which the viewport hands to its view.
  bool ShowHelperObjects() const { return showHelperObjects; }
  void SetShowHelperObjects(bool on) { showHelperObjects = on; }

  bool ShowSurfaces() const { return showSurfaces; }
  void SetShowSurfaces(bool on) { showSurfaces = on; }
  // View flags 0x1520 and 0x1521.
  bool ShowFaceNormals() const { return showFaceNormals; }
  void SetShowFaceNormals(bool on) { showFaceNormals = on; }
  bool ShowFaceCenters() const { return showFaceCenters; }
  void SetShowFaceCenters(bool on) { showFaceCenters = on; }
  std::int32_t GetShadingMode() const { return shadingMode; }
  void SetShadingMode(std::int32_t mode) { shadingMode = mode; }
  // Null when the view draws without Direct3D.
  D3DView* GetD3DView() const { return d3dView; }
  void SetD3DView(D3DView* view) { d3dView = view; }

  std::int32_t GetViewType() const { return viewType; }
  // The depth axis of the projection.
  Vector GetDirection() const;
  // The viewing direction symbols are lit from: (0, 0, 1) Front, (0, -1, 0) Top, (-1, 0, 0)
  // Side, the stored direction for types 4-7, (0, 0, 1) otherwise; w 0.
  Vector GetViewDirection() const;
  // Views of types 4-7: the direction they look along and their up vector.
  void SetStoredDirection(const Vector& direction, const Vector& up);
  // Camera and Spotlight views: the object id of the node looked through (-1 for none).
  void SetCameraNodeId(std::int32_t objectId) { cameraNodeId = objectId; }
  void SetLightNodeId(std::int32_t objectId) { lightNodeId = objectId; }
  std::int32_t GetCameraNodeId() const { return cameraNodeId; }
  std::int32_t GetLightNodeId() const { return lightNodeId; }
  // Orbit views: the point they orbit; the eye sits the centre's x in front of it and the
  // projection's centre one unit further back.
  void SetOrbitEye(const Vector& target) { orbitEye = target; }
  // The render frame's aspect; the client's own until set.
  void SetRenderAspect(double aspect) { renderAspect = aspect; }
  // Camera and Spotlight views divide their field of view by it.
  void SetViewAngle(double angle) { viewAngle = angle; }
  // The camera or spotlight a Camera or Spotlight view looks through; null when gone.
  Node* GetViewNode() const;
  // The view's settings as the geometry record, filled afresh.
  ViewGeometry GetGeometry() const;
  // Where the node ids are resolved; the current document when none is set.
  void SetDocument(Document* viewDocument) { document = viewDocument; }
  // The world size that keeps a symbol's size on screen: 200 x the pixel size in the
  // empty, axis and Ortho-Ball views, 0.2 x the distance from the eye in Camera, Spotlight
  // and Orbit views (1 for a Camera or Spotlight view whose node is gone).
  // GetScreenScale and GetWorldSizeAt are the names node drawing calls it by.
  double GetScreenScale(const Vector& point) const;
  double GetWorldSizeAt(const Vector& point) const;
  double GetGizmoSizeAt(const Vector& point) const;
  // The world vector that a screen offset of (dx, dy) pixels, y down, makes at the point;
  // w 1.
  Vector GetWorldOffset(const Vector& point, double dx, double dy) const;
  // The world size of the render frame's height, per axis, in the orthographic views.
  const Vector& GetExtent() const { return extent; }
  void SetProjection(std::int32_t type, const Vector& centre, double size, std::int32_t clientWidth,
                     std::int32_t clientHeight);
  double GetPixelSize() const;
  std::int32_t GetClientWidth() const { return clientWidth; }
  std::int32_t GetClientHeight() const { return clientHeight; }
  // The world size of a pixel for picking: 0.5 in the views that pick in pixels.
  double GetPickPixelSize() const;
  // The general pick-radius preference in pixels, which the viewport reads from the
  // preferences; here its default until the owner sets another.
  double GetPickRadiusPixels() const { return pickRadiusPixels; }
  void SetPickRadiusPixels(double pixels) { pickRadiusPixels = pixels; }
  // The preference times the pick pixel size: the world radius of a click.
  double GetPickRadius() const { return pickRadiusPixels * GetPickPixelSize(); }
  // Control pixels to and from the world (WorldToPixel and PixelToWorld of the geometry).
  void WorldToScreen(const Vector& point, double& x, double& y) const;
  Vector ScreenToWorld(double x, double y) const;
  // The pick ray of the pixel (truncated, clamped to int32): near and far point; left as the
  // caller set them in a Camera or Spotlight view whose node is gone.
  void GetPickRay(double x, double y, Vector& start, Vector& second) const;

  // The node under the pixel: the single selected node's own pick first, else the scene's.
  // Null without hits, or with hits on several nodes when uniqueOnly is set; of several
  // nodes the one nearest the cursor while Shift is down, else the front one.
  Node* PickNodeAt(const PointInt& pixel, bool uniqueOnly);
  // 1 the node is selected, 2 a descendant is, 3 an ancestor is, else 0; GetSelectionState
  // is the name node drawing calls it by.
  std::int32_t GetSelectionRelation(Node* node) const { return GetSelectionState(node); }
  std::int32_t GetSelectionState(Node* node) const;

  // World units in the axis views, pixels in the others. Rectangle mode: whether the point
  // lies in the rectangle. Point mode: whether its view-plane distance from the pick point
  // is below scale x radius, leaving the distance and the point's depth in the request.
  bool HitTestPoint(PickRequest& request, const Vector& point, double scale) const;
  // Rectangle mode: an end inside or the segment crossing a side. Point mode: the foot of
  // the distance on the segment (within 1.05 x its length) and the distance at most
  // scale x radius; segments shorter than 1e-7 never hit.
  bool HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const;
  // Point mode: the pick point inside the triangle's projection; the depth of its nearest
  // corner and distance 0. Rectangle mode: a corner inside.
  bool HitTestTriangle(PickRequest& request, const Vector& a, const Vector& b, const Vector& c, double scale) const;

  // The current tool's gizmo, unless the view looks through a selected camera or light,
  // and with ShowNodeAxes the cross at the selection centre (not while document flag
  // 0x1310 is on).
  void BuildToolGizmo();

  // One pick ray per pixel against every polygon surface of the document; a pixel takes the
  // colour of the surface of the smallest view depth (the earlier one on ties), else the
  // 8 x 8 checkerboard of greys 128 and 51, light at the top-left. Four bytes a pixel,
  // blue, green, red, alpha, rows from the top.
  void RenderRaycastImage(std::uint8_t* pixels, std::int32_t width, std::int32_t height) const;
  // The image of the client's size as a TGA file ("ViewRaycast.tga" in the current folder
  // for the view window's command); false when the picture or the file could not be made,
  // for the caller to report naming the file.
  bool WriteRaycastImage(const String& path) const;

  std::uint32_t GetColorSchemeColorRef(std::int32_t key) const;
  void SetSchemeColor(std::int32_t key, std::uint32_t colorRef);
  // The scheme colour as (red, green, blue) = byte / 255, alpha 1.
  Color GetSchemeColor(std::int32_t key) const;

  // A cross of the world length of 10 pixels each way, colour-scheme key 0x2300.
  void AddPointCross(const Vector& point);
  // The twelve edges of the box 5 percent larger than the bounds.
  void AddBoxLines(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color);
  // With Direct3D a box gizmo over the bounds, else AddBoxLines.
  void AddBoundsBox(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color);

  // Takes the record (null is ignored); emptied at the start of every paint.
  void AddDrawList(ViewLineBatch* drawing) { AppendLineBatch(drawings, drawing); }
  const ArrayPtr<ViewLineBatch>& GetDrawLists() const { return drawings; }

 private:
  // View-plane axes of the projection: screen right, screen up, depth.
  void Axes(Vector& right, Vector& up, Vector& depth) const;

  ArrayPtr<ViewLineBatch> drawings;
  bool showSurfaces = true;
  bool showNodeAxes = false;
  bool showFaceNormals = false;
  bool showFaceCenters = false;
  double pickRadiusPixels = 12.0;
  std::int32_t shadingMode = 0;
  D3DView* d3dView = nullptr;
  std::int32_t viewType = kFront;
  Vector storedDirection{0.0, 0.0, 1.0, 0.0};
  Vector storedUp{0.0, 1.0, 0.0, 0.0};
  std::int32_t cameraNodeId = -1;
  std::int32_t lightNodeId = -1;
  Vector orbitEye{0.0, 0.0, 0.0, 1.0};
  Document* document = nullptr;
  bool collectingHeadset = false;
  std::int32_t headsetOption = 0;
  bool showHelperObjects = true;
  Vector centre{0.0, 0.0, 0.0, 1.0};
  Vector extent{10.0, 10.0, 10.0, 0.0};
  double renderAspect = 0.0;
  double viewAngle = 90.0;
  std::int32_t clientWidth = 100;
  std::int32_t clientHeight = 100;
  struct SchemeColor {
    std::int32_t key;
    std::uint32_t colorRef;
  };
  Array<SchemeColor> schemeColors;
};

}  // namespace QEL
