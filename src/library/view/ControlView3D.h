#pragma once
// The control that shows one view of the current document in 3D. It knows only the index of
// its view in the document's view array and reads every setting (kind, camera, display
// flags, shading mode) from that view's record each time it needs it, so that the view is
// saved with the document and the view panel's changes show at the next frame. A view
// index outside the array reads as an empty view: the paint draws background and border,
// navigation and picks do nothing.
//
// Each frame collects render events from the grids, the orientation axes, every node of the
// scene and the current tool into the current Direct3D view, or draws the line batches into
// the back bitmap without Direct3D. Alt with a mouse button navigates; all other input goes
// to the current tool of the document.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/view/ControlView.h"
#include "library/view/ViewGeometry.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

class BaseClass;
class CustomDataView;
class D3DRenderEventCollection;
class D3DView;
class Document;
class Node;
class PickRequest;
class Tool;
struct ViewNavigationContext;
struct ViewOverlays;

class ControlView3D : public ControlView {
 public:
  static constexpr std::int32_t kEmpty = ViewGeometry::kEmpty, kFront = ViewGeometry::kFront,
                                kTop = ViewGeometry::kTop, kSide = ViewGeometry::kSide,
                                kOrthoBall = ViewGeometry::kOrthoBall, kCamera = ViewGeometry::kCamera,
                                kSpotlight = ViewGeometry::kSpotlight, kOrbit = ViewGeometry::kOrbit;
  // The document attribute that tells the tool which button started its action.
  static constexpr std::int32_t kToolButtonId = 0x1530;

  // Navigation modes.
  static constexpr std::int32_t kModeNone = 0, kModePan = 1, kModeDolly = 2, kModeRotate = 3, kModeLook = 4,
                                kModeRoll = 5, kModeZoom = 6;
  // Pressed buttons.
  static constexpr std::int32_t kButtonNone = 0, kButtonLeft = 1, kButtonMiddle = 2, kButtonRight = 3;

  // Null owner: a control without a window, which draws and picks but takes no input.
  explicit ControlView3D(Window* owner = nullptr);
  ~ControlView3D() override;

  String GetClassName() const override { return u"ControlView3D"; }
  std::int32_t GetControlType() const override { return kTypeView3D; }

  // The view.
  void SetViewIndex(std::int32_t index) { viewIndex = index; }
  std::int32_t GetViewIndex() const { return viewIndex; }
  // The current document of the core object, unless the view was given its own.
  virtual Document* GetDocument() const;
  // For views outside the user's windows (the offline renderer's copy of the scene): the
  // document and view record this control shows in place of the current ones.
  void SetDocument(Document* shown) { ownDocument = shown; }
  void SetViewRecord(CustomDataView* record) { ownRecord = record; }
  // The record at the view index; null when the index lies outside the document's views.
  CustomDataView* GetView() const;
  String GetViewTitle() const;
  // 0 for a missing view.
  std::int32_t GetViewKind() const;
  // The camera of a Camera view, the light of a Spotlight view, the target of an Orbit view.
  Node* GetViewNode() const;
  // 1 vertices, 2 edges, 3 faces when the node is selected in a component mode, else 0.
  std::int32_t GetComponentMode(Node* node) const;
  // The selected object when exactly one is selected.
  BaseClass* GetSingleSelectedObject() const;

  // The view record's settings; false or 0 for a missing view or attribute.
  bool IsViewLocked() const;
  std::int32_t GetCameraNodeId() const;
  std::int32_t GetLightNodeId() const;
  std::int32_t GetOrbitTargetId() const;
  std::int32_t GetShadingMode() const;
  bool ShowCompoundHandles() const;
  bool ShowSurfaces() const;
  bool ShowCurves() const;
  bool ShowLights() const;
  bool ShowCameras() const;
  bool ShowJoints() const;
  bool ShowEnvironments() const;
  bool ShowNodeAxes() const;
  bool ShowConstraints() const;
  bool ShowModifiers() const;
  bool ShowShadingGizmos() const;
  bool GetEditDisplayFlag1() const;
  bool GetEditDisplayFlag2() const;
  bool ShowGrid() const;
  bool ShowOrientationAxes() const;
  bool IsHeadsetOutput() const;
  std::int32_t GetHeadsetMirror() const;
  std::int32_t GetHeadsetPassMode() const;
  std::int32_t GetHeadsetOption() const;
  // The world size of the render frame's height per axis (0x1430).
  Vector GetExtent() const;
  // The general preference for helper symbols, handed on to the Direct3D view.
  bool ShowHelperObjects() const;
  // True while the events of a headset frame that shows the scene only are collected.
  bool IsHeadsetPass() const { return headsetPass; }
  void SetHeadsetPass(bool on) { headsetPass = on; }

  // False for a Camera view of a headset camera that draws to the headset without a mirror.
  virtual bool AcceptsInput() const;

  // The Direct3D view of the running frame (the window or the headset view); builders that
  // run outside a paint use the view of the last frame. Null without Direct3D.
  D3DView* GetD3DView() const { return currentView; }
  void SetD3DView(D3DView* view) { currentView = view; }
  D3DView* GetWindowView() const { return windowView; }

  // The view's settings as the geometry record: read afresh, except while a frame collects its
  // drawings or a pick runs, which read them once.
  ViewGeometry GetGeometry() const;
  // The world primitives.
  Vector CenteredToWorld(double cx, double cy) const override;
  Vector CenteredDeltaToWorld(const Vector& reference, double cx, double cy) const override;
  Vector WorldToCentered(const Vector& point) const override;
  Vector WorldDirectionToCentered(const Vector& direction) const override;
  virtual double GetPixelSize() const;
  // 0.5 in the views that pick in pixels.
  virtual double GetPickPixelSize() const;
  virtual double GetOrthoGizmoSize() const;
  // The world size that keeps a symbol's size on screen at the point.
  virtual double GetGizmoSizeAt(const Vector& point) const;
  virtual double GetGizmoSize() const;
  // Leaves both points as the caller set them in a Camera or Spotlight view without node.
  virtual void GetPickRay(double px, double py, Vector& start, Vector& end) const;
  virtual Vector IntersectPickRayPlane(double px, double py, const Vector& planePoint, const Vector& normal,
                                       bool loose, bool& ok) const;
  // The direction symbols are lit from: (0, 0, 1) Front, (0, -1, 0) Top, (-1, 0, 0) Side, the
  // stored direction in kinds 4-7.
  virtual Vector GetViewDirection() const;
  // The general pick radius in pixels times the pick pixel size.
  double GetPickRadius() const;

  // World units in the axis views, pixels in the others.
  virtual bool HitTestPoint(PickRequest& request, const Vector& point, double scale) const;
  virtual bool HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const;
  virtual bool HitTestTriangle(PickRequest& request, const Vector& a, const Vector& b, const Vector& c,
                               double scale) const;
  // The node under the pixel: the single selected node's own pick first, then the scene's.
  // Null without hits, or with several nodes hit when uniqueOnly is set; of several the one
  // nearest the cursor while Shift is down, else the front one.
  Node* PickNodeAt(const PointInt& pixel, bool uniqueOnly);
  // 1 the node is selected, 2 a descendant is, 3 an ancestor is, else 0.
  std::int32_t GetSelectionRelation(Node* node) const;

  // One dragged material or texture over the surface or curve under the point, a compound
  // standing for its source node. A texture dropped elsewhere still makes its material;
  // Shift gives the node one more shading tag instead of relinking its first.
  bool CanDrop(void* source, const PointInt& screenPoint) override;
  void Drop(void* source, const PointInt& screenPoint) override;

  // Frame building.
  virtual void BuildGrid();
  virtual void BuildOrientationAxes();
  // The current tool's gizmo (not while looking through a selected camera or light) and,
  // with ShowNodeAxes, the cross at the selection centre.
  virtual void BuildToolGizmo();
  // The twelve edges of the box 5 % larger than the bounds.
  virtual void AddBoxLines(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color);
  // With Direct3D a box gizmo over the bounds, else AddBoxLines.
  virtual void AddBoundsBox(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color);
  // Brackets at the corners of the box 5 % larger than the bounds, as lines with or without
  // Direct3D, so that what they mark stays in sight.
  virtual void AddBoundsBrackets(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                 const Color& color);
  // A cross of the world length of 10 pixels each way, scheme colour 0x2300.
  virtual void AddPointCross(const Vector& point);
  // The Direct3D view's overlay step of the window frame: the line batches, title, active
  // border, rubber band and render-frame mask.
  virtual void BuildOverlays(D3DView* view, double lastFrameSeconds);
  // The overlay records of the frame, in the control's pixels.
  void CollectOverlays(ViewOverlays& overlays, double lastFrameSeconds) const;
  virtual void SubmitLineBatches();
  virtual void DrawLineBatchesGdi();
  virtual void CollectRenderEvents();
  virtual void PaintWithoutDirect3D();
  // Takes the batch (null is ignored); emptied at the start of every paint.
  void AddLineBatch(ViewLineBatch* batch) { AppendLineBatch(lineBatches, batch); }
  const ArrayPtr<ViewLineBatch>& GetLineBatches() const { return lineBatches; }

  std::uint32_t GetColorSchemeColorRef(std::int32_t key) const;
  // (red, green, blue) = byte / 255, alpha 1.
  Color GetSchemeColor(std::int32_t key) const;

  // One pick ray per pixel against every surface with a mesh; the nearest by view depth
  // wins, the earlier surface on ties; else the 8 x 8 checkerboard of greys 128 and 51,
  // light at the top-left. Four bytes a pixel (blue, green, red, alpha), rows from the top.
  void RenderRaycastImage(std::uint8_t* pixels, std::int32_t width, std::int32_t height) const;
  // The image of the control's size as a TGA file; false when it could not be made or
  // written, for the caller to report naming the file.
  bool WriteRaycastImage(const String& path) const;

  // The rubber band and value label the tools write.
  void UpdateRubberBand(const PointInt& point);
  RectInt rubberBand = kEmptyRectSentinel;
  PointInt rubberBandAnchor;
  bool rubberBandShown = false;
  String valueLabel;
  PointInt valueLabelPosition;

  std::int32_t GetNavigationMode() const { return navigationMode; }
  std::int32_t GetPressedButton() const { return pressedButton; }
  std::int32_t GetFrameCounter() const { return frameCounter; }

  // The camera moves (Alt + drag and the wheel).
  void NavigatePan(const PointInt& delta, const PointInt& total) override;
  void NavigateDolly(const PointInt& delta, const PointInt& total) override;
  void NavigateZoom(const PointInt& delta, const PointInt& total) override;
  void NavigateRoll(const PointInt& delta, const PointInt& total) override;
  void NavigateRotate(const PointInt& delta, const PointInt& total) override;
  void NavigateLook(const PointInt& delta, const PointInt& total) override;
  void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) override;

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  void OnKillFocus(Control* newFocus) override;
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) override;
  bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) override;
  // Makes the window view (and the headset view while the headset runs) when Direct3D is
  // ready.
  void OnWindowCreated(Window* created) override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;
  // -1: the view's default cursor, the tool's answer in mode 0, else 0.
  void SetCursorId(std::int32_t cursorId) override;

 private:
  Tool* GetCurrentTool() const;
  bool InputAllowed();
  // The tool's press and release of the left or middle button; EndPress answers whether the
  // release was this control's.
  void StartToolAction(std::int32_t button, std::int32_t flags, const PointInt& point);
  bool EndPress(std::int32_t button, std::int32_t flags, const PointInt& point);
  // The node under a point on the screen, as a drop finds it.
  Node* NodeAtScreenPoint(const PointInt& screenPoint);
  // What a camera move works on, read afresh.
  ViewNavigationContext NavigationContext() const;
  // Runs one camera move and tells whom it concerns.
  template <typename Move>
  void Navigate(Move move, const PointInt& delta);
  // One lines event of the batch's segments in the current view.
  void AddLinesEvent(D3DRenderEventCollection* collection, const ViewLineBatch& batch);
  // The headset or window frame through the view.
  double DrawFrame(D3DView& view, bool headset);
  // Node drawing and picking map thousands of points, and the settings cannot change under
  // one collection or pick: while a scope lives the mappings use the geometry it read.
  class GeometryScope {
   public:
    explicit GeometryScope(const ControlView3D& view);
    ~GeometryScope();
    GeometryScope(const GeometryScope&) = delete;
    GeometryScope& operator=(const GeometryScope&) = delete;

   private:
    const ControlView3D& view;
    ViewGeometry geometry;
    const ViewGeometry* previous;
  };
  ViewGeometry ReadGeometry() const;
  const ViewGeometry& CurrentGeometry() const;

  std::int32_t viewIndex = -1;
  ArrayPtr<ViewLineBatch> lineBatches;
  D3DView* windowView = nullptr;
  D3DView* headsetView = nullptr;
  D3DView* currentView = nullptr;
  std::int32_t navigationMode = kModeNone;
  std::int32_t pressedButton = kButtonNone;
  bool headsetPass = false;
  std::int32_t frameCounter = 0;
  double windowFrameTime = 1.0;
  double headsetFrameTime = 1.0;
  Document* ownDocument = nullptr;
  CustomDataView* ownRecord = nullptr;
  mutable const ViewGeometry* heldGeometry = nullptr;
  mutable ViewGeometry readGeometry;
};

}  // namespace QEL
