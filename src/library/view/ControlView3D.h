#pragma once
// What nodes and pages ask of a 3D view: its display flags, whether it collects the
// head-mounted display's pass, and its per-frame list of overlay drawings. The viewport
// answers these from its view record; until then every flag is fixed.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/core/VectorPair.h"

namespace QEL {

class D3DView;
class Node;
class PickRequest;

// One overlay drawing of a frame; kind 2 (lines) is the one the view draws.
struct ViewDrawList {
  static constexpr std::int32_t kPoints = 1;
  static constexpr std::int32_t kLines = 2;

  ViewDrawList() = default;
  ViewDrawList(const ViewDrawList&) = delete;
  ViewDrawList& operator=(const ViewDrawList&) = delete;

  std::int32_t kind = kLines;
  Array<VectorPair> segments;
  Matrix matrix;
  Color color;
  double size = 1.0;
  bool dotted = false;
  bool options[2] = {false, false};
};

// Until the viewport is built, the view is a fixed orthographic one: view type 1 (Front,
// looking along +z), 2 (Top, along -y) or 3 (Side, along +x), centred on a point, with a
// world extent across its client area; colour-scheme colours come from a table the owner
// fills (pure red for keys it lacks, as with no scheme).
class ControlView3D {
 public:
  static constexpr std::int32_t kFront = 1;
  static constexpr std::int32_t kTop = 2;
  static constexpr std::int32_t kSide = 3;

  bool ShowNodeAxes() const { return showNodeAxes; }
  void SetShowNodeAxes(bool on) { showNodeAxes = on; }
  bool ShowJoints() const;
  bool ShowConstraints() const;
  bool ShowCameras() const;
  bool ShowLights() const;
  bool ShowHandles() const;
  bool IsHeadsetPass() const;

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
  Vector GetDirection() const;
  // x is the world width the view shows.
  const Vector& GetExtent() const { return extent; }
  void SetProjection(std::int32_t type, const Vector& centre, double width, std::int32_t clientWidth,
                     std::int32_t clientHeight);
  double GetPixelSize() const;
  // The world size of a pixel for picking; the fixed views are all orthographic.
  double GetPickPixelSize() const { return GetPixelSize(); }
  // The general pick-radius preference in pixels, which the viewport reads from the
  // preferences; here its default until the owner sets another.
  double GetPickRadiusPixels() const { return pickRadiusPixels; }
  void SetPickRadiusPixels(double pixels) { pickRadiusPixels = pixels; }
  // The preference times the pick pixel size: the world radius of a click.
  double GetPickRadius() const { return pickRadiusPixels * GetPickPixelSize(); }
  void WorldToScreen(const Vector& point, double& x, double& y) const;
  Vector ScreenToWorld(double x, double y) const;
  void GetPickRay(double x, double y, Vector& start, Vector& second) const;

  // 1 the node is selected, 2 a descendant is, 3 an ancestor is, else 0.
  std::int32_t GetSelectionState(Node* node) const;

  // Rectangle mode: whether the point lies in the rectangle. Point mode: whether its
  // view-plane distance from the pick point is below scale x radius, leaving the distance
  // and the point's depth in the request.
  bool HitTestPoint(PickRequest& request, const Vector& point, double scale) const;
  // Rectangle mode: an end inside or the segment crossing a side. Point mode: the foot of
  // the distance on the segment (within 1.05 x its length) and the distance at most
  // scale x radius; segments shorter than 1e-7 never hit.
  bool HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const;

  std::uint32_t GetColorSchemeColorRef(std::int32_t key) const;
  void SetSchemeColor(std::int32_t key, std::uint32_t colorRef);
  // The scheme colour as (red, green, blue) = byte / 255, alpha 1.
  Color GetSchemeColor(std::int32_t key) const;

  void AddCross(const Vector& point);
  // Lines at the eight corners of the box grown by 5 percent.
  void AddBoundsBrackets(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color);
  void AddBox(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color);

  // Takes the record; emptied at the start of every paint.
  void AddDrawList(ViewDrawList* drawing) { drawings.Add(drawing); }
  const ArrayPtr<ViewDrawList>& GetDrawLists() const { return drawings; }

 private:
  // View-plane axes of the projection: screen right, screen up, depth.
  void Axes(Vector& right, Vector& up, Vector& depth) const;

  ArrayPtr<ViewDrawList> drawings;
  bool showSurfaces = true;
  bool showNodeAxes = false;
  bool showFaceNormals = false;
  bool showFaceCenters = false;
  double pickRadiusPixels = 12.0;
  std::int32_t shadingMode = 0;
  D3DView* d3dView = nullptr;
  std::int32_t viewType = kFront;
  Vector centre{0.0, 0.0, 0.0, 1.0};
  Vector extent{10.0, 10.0, 10.0, 0.0};
  std::int32_t clientWidth = 100;
  std::int32_t clientHeight = 100;
  struct SchemeColor {
    std::int32_t key;
    std::uint32_t colorRef;
  };
  Array<SchemeColor> schemeColors;
};

}  // namespace QEL
