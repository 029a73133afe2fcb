#pragma once
// The arithmetic between a 3D view's pixels and world space, over the few values a view
// hands it: its kind, client size, aspect scales, centre, direction, up, extent, view and
// projection matrices and, for Camera, Spotlight and Orbit views, what the view looks
// through. The view fills one afresh from its settings for every call; nothing here reads
// the document.
//
// Kinds: 0 empty, 1 Front, 2 Top, 3 Side, 4 Ortho-Ball, 5 Camera, 6 Spotlight, 7 Orbit.
// Centred coordinates are pixels from the control's centre, y up; view depth is z (Front),
// -y (Top), x (Side) or the dot product with the direction (kinds 4-7), smaller is nearer.
// The Side view's pick ray runs towards +x, along its depth, although its view direction
// is (-1, 0, 0): picks and the ray-cast image follow the depth.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/core/Vector.h"

namespace QEL {

class PickRequest;

class ViewGeometry {
 public:
  static constexpr std::int32_t kEmpty = 0;
  static constexpr std::int32_t kFront = 1;
  static constexpr std::int32_t kTop = 2;
  static constexpr std::int32_t kSide = 3;
  static constexpr std::int32_t kOrthoBall = 4;
  static constexpr std::int32_t kCamera = 5;
  static constexpr std::int32_t kSpotlight = 6;
  static constexpr std::int32_t kOrbit = 7;

  std::int32_t kind = kFront;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The control's size in units of the render frame's height.
  double scaleX = 1.0;
  double scaleY = 1.0;
  // Divides the field of view of Camera and Spotlight views.
  double viewAngle = 90.0;
  // Orbit views keep their orbit distance in x.
  Vector centre{0.0, 0.0, 0.0, 1.0};
  Vector direction{0.0, 0.0, 1.0, 0.0};
  Vector up{0.0, 1.0, 0.0, 0.0};
  // World size of the render frame's height per axis, in the orthographic kinds.
  Vector extent{8.0, 8.0, 8.0, 0.0};
  Matrix viewMatrix = Matrix::Identity();
  Matrix projection = Matrix::Identity();
  double nearDistance = 0.1;
  // The looked-through camera or spotlight, or the orbit target.
  bool hasViewNode = false;
  Vector nodePosition{0.0, 0.0, 0.0, 1.0};
  Vector nodeDirection{0.0, 0.0, 1.0, 0.0};
  Vector nodeUp{0.0, 1.0, 0.0, 0.0};
  double fov = 45.0;
  double nodeDepth = 1.0;

  // scaleX and scaleY for the client size and a render aspect.
  void SetAspectScales(double renderAspect);
  // The view matrix (and, in the perspective kinds, the projection) that agree with the
  // pick rays, for views that keep no matrices of their own.
  void SetMatricesFromRays();

  Vector CenteredToWorld(double cx, double cy) const;
  Vector CenteredDeltaToWorld(const Vector& reference, double dx, double dy) const;
  // w 0 when the point lies behind a perspective viewer (at (-1000, -1000)).
  Vector WorldToCentered(const Vector& point) const;
  Vector WorldDirectionToCentered(const Vector& offset) const;
  Vector PixelToWorld(double px, double py) const;
  // Normalised coordinates: centred ones over the double half sizes, -1..1 across.
  Vector NormalizedToCentered(double nx, double ny) const;
  Vector NormalizedToWorld(double nx, double ny) const;
  Vector WorldToNormalized(const Vector& point) const;
  Vector WorldDirectionToNormalized(const Vector& offset) const;
  // Control pixels, y down; w as WorldToCentered.
  Vector WorldToPixel(const Vector& point) const;

  double GetPixelSize() const;
  double GetPickPixelSize() const;
  double GetOrthoGizmoSize() const;
  double GetGizmoSize() const;
  double GetGizmoSizeAt(const Vector& point) const;
  // Leaves both points as the caller set them (w included) when a Camera or Spotlight view
  // has no node.
  void GetPickRay(std::int32_t px, std::int32_t py, Vector& nearPoint, Vector& farPoint) const;
  Vector IntersectPickRayPlane(std::int32_t px, std::int32_t py, const Vector& planePoint, const Vector& normal,
                               bool loose, bool& ok) const;
  Vector GetViewDirection() const;
  double ViewDepth(const Vector& point) const;

  // World units in kinds 1-3, pixels in kinds 4-7; the empty kind never hits. Point mode
  // writes distance and depth (the point test even when it fails).
  bool HitTestPoint(PickRequest& request, const Vector& point, double scale) const;
  bool HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const;
  bool HitTestTriangle(PickRequest& request, const Vector& a, const Vector& b, const Vector& c, double scale) const;

  // The point and segment tests of a point pick over places already found, for callers that
  // test the same points against one pick many times: (pu, pv) from PickPlanePoint, the
  // others from PlaneOf of the points given. They answer and write what HitTestPoint and
  // HitTestSegment do.
  bool HitTestPlacedPoint(PickRequest& request, double pu, double pv, const Vector& point, double u, double v,
                          double scale) const;
  bool HitTestPlacedSegment(PickRequest& request, double pu, double pv, const Vector& a, double au, double av,
                            const Vector& b, double bu, double bv, double scale) const;
  // Plane coordinates of a point; false when it cannot be placed on the view's plane.
  bool PlaneOf(const Vector& point, double& u, double& v) const;
  // The place of a point pick's pixel or point; false when it has none.
  bool PickPlanePoint(const PickRequest& request, double& u, double& v) const;

 private:
  bool IsOrthographic() const { return kind >= kFront && kind <= kSide; }
  bool IsFree() const { return kind >= kOrthoBall && kind <= kOrbit; }
  // Frame coordinates of a pixel.
  void FrameOf(std::int32_t px, std::int32_t py, double& r, double& s) const;
  // Start and unit direction of the perspective ray at frame coordinates (r, s); false
  // without a view node in Camera and Spotlight views.
  bool PerspectiveRay(double r, double s, Vector& start, Vector& along) const;
  // The orbit eye: the target (or the origin) moved back by the orbit distance.
  Vector OrbitEye() const;
};

}  // namespace QEL
