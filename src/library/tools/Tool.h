#pragma once
// The base of the interactive tools, the editing interface an editable curve offers them, and
// the per-document tool manager. A tool is a document object: it keeps its options and its
// drag state as attributes, is saved with the scene and records every drag as one undo step.
// The current tool of the current document receives the mouse and key input of the 3D views
// and draws its gizmo into each view after the scene; the base turns a click into a
// selection and a drag beyond twelve pixels over empty space into a rectangle selection.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/data/BaseClass.h"

namespace QEL {

class AttributeTemplate;
class Control;
class ControlCombo;
class ControlView3D;
class CustomDataSurfacePoly;
class DataContainer;
class Dialog;
class Document;
class Node;
class NodeSurfacePolyEdit;
class Window;

// One hit-test handle of a gizmo, registered while the gizmo is drawn.
struct GizmoHandle {
  std::int32_t id = 0;
  std::int32_t priority = 0;
  Vector p0;
  Vector p1;
  Vector p2;
  Vector facing;
  bool testP0 = false;
  bool testP1 = false;
  bool testSegment = false;
  bool testTriangle = false;
  bool testFacing = false;
};

// What the tools need of an editable curve node. The node derives from it; the tools find it
// on the single selected curve of the curve point mode. Points take part by their selection
// weight (above 0); every operation leaves the after-edit update to the node.
class ToolCurveEditing {
 public:
  virtual ~ToolCurveEditing() = default;
  // The reference point of the selection, in the node's own frame.
  virtual Vector GetSelectionReference() const = 0;
  virtual void SetSelectionReference(const Vector& point) = 0;
  // The selection's direction in the node's frame; (0, 1, 0, 0) without one.
  virtual Vector GetSelectionDirection() const = 0;
  virtual bool HasCurvePoints() const = 0;
  // The single selected point of the single selected fragment, by its position; false when
  // there is none.
  virtual bool GetSingleSelectedPoint(Vector& position) const = 0;
  // With exactly one point selected and one of its tangent handles: that handle (both, in
  // tangent order) moves by the step times the handle's w, the other mirrored when the point
  // mirrors its tangents. False when no handle took the step.
  virtual bool MoveSelectedTangents(const Vector& nodeStep) = 0;
  // Every weighted point moves by step times weight times its w; tangents stay.
  virtual void MoveWeightedPoints(const Vector& nodeStep) = 0;
  // Every weighted point is mapped by the matrix the callback gives for its weight; its
  // tangents follow the linear part (evaluated at the old position).
  using WeightMatrix = Matrix (*)(double weight, const void* context);
  virtual void TransformWeightedPoints(WeightMatrix matrixOfWeight, const void* context) = 0;
  // Recomputes the automatic tangents of the weighted points.
  virtual void UpdateWeightedTangents() = 0;
  virtual void ClearPointSelection() = 0;
  virtual void UpdateAfterEdit(std::int32_t flags) = 0;
};

// The plane of the ring being dragged and the values the drawing shows, held per document in
// memory only.
struct ToolRingState {
  Vector ringAxisU{1.0, 0.0, 0.0, 0.0};
  Vector ringAxisV{0.0, 1.0, 0.0, 0.0};
  Vector ringNormal{0.0, 0.0, 1.0, 0.0};
  double shownAngle = 0.0;
  double ringRadiusFactor = 1.0;
};

class Tool : public BaseClass {
 public:
  static constexpr std::int32_t kClassId = 0x4000;
  static constexpr std::int32_t kClassIdMask = 0xF000;
  static constexpr std::int32_t kSelectToolClassId = 0x4110;
  static constexpr std::int32_t kMoveToolClassId = 0x4120;
  static constexpr std::int32_t kMaxHandles = 1024;
  // Level-1 attributes.
  static constexpr std::int32_t kCoordinateSystemId = 0x2000;
  // The working attributes of the tool classes' own groups.
  static constexpr std::int32_t kHandleId = 0x3A00;
  static constexpr std::int32_t kLiveValueId = 0x3A10;
  static constexpr std::int32_t kTotalId = 0x3A20;
  static constexpr std::int32_t kRunningId = 0x3A30;
  // Panel groups of class 0x4000's strings.
  static constexpr std::int32_t kCoordinateGroupId = 0x2A00;
  static constexpr std::int32_t kFalloffGroupId = 0x2A10;
  // Coordinate systems.
  enum CoordinateSystem : std::int32_t { kAuto = 0, kWorld = 1, kLocal = 2, kView = 3, kNormal = 4, kTangent = 5 };
  // Document attributes.
  static constexpr std::int32_t kDragScaleId = 0x1330;
  static constexpr std::int32_t kZoomProductId = 0x1320;
  static constexpr std::int32_t kEditModeId = 0x1500;
  static constexpr std::int32_t kElementModeId = 0x1510;
  static constexpr std::int32_t kLocalToggleId = 0x1520;
  static constexpr std::int32_t kPressedButtonId = 0x1530;
  static constexpr std::int32_t kSelectionCentreId = 0x1550;
  static constexpr std::int32_t kMoveSnapId = 0x1580;
  static constexpr std::int32_t kRotateSnapId = 0x1590;
  static constexpr std::int32_t kScaleSnapId = 0x15A0;
  // Edit modes.
  static constexpr std::int32_t kEditObjects = 0, kEditCurvePoints = 1, kEditMesh = 2;
  // The mouse flags the views pass.
  static constexpr std::int32_t kFlagControl = 0x10;
  static constexpr std::int32_t kFlagShift = 0x20;

  static BaseClass* New();
  // Registers the empty "Tool" template and builds the program's falloff settings.
  static bool RegisterTemplate();
  // Frees the falloff settings; shut-down calls it.
  static void ReleaseTemplate();
  // Null for null and for objects outside the tool family.
  static Tool* FromObject(BaseClass* object);

  Tool();
  ~Tool() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  // A tool option never re-evaluates the scene.
  void OnAttributesRestored(std::int32_t recordKind) override;
  void RecordAttributesChange(std::int32_t attributeId, String label) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Adds the coordinate systems to the combo of 0x2000 and answers false, so that the combo
  // shows the stored value among them.
  bool GetListColumns(Control* control) override;

  // The tool's operations.
  virtual void OnOptionsChanged(std::int32_t attributeId);
  virtual void SetActive(bool on);
  virtual bool IsActive() const { return active; }
  virtual void SetDragging(ControlView3D* view, bool on);
  virtual bool IsDragging() const { return dragging; }
  virtual bool IsEnabled() const { return true; }
  virtual String GetToolName() const;
  virtual std::int32_t GetCoordinateSystem() const;
  virtual void ComputeGizmoMatrix(Matrix& out, ControlView3D* view) const;
  virtual bool HasSelection() const;
  virtual void GetGizmoCenter(Vector& out, ControlView3D* view) const;
  virtual void GetMeshSelectionNormal(Vector& out) const;
  virtual void GetCurveSelectionTangent(Vector& out) const;
  virtual void GetGizmoMatrix(Matrix& out, ControlView3D* view) const;
  virtual std::int32_t CountHitsAt(ControlView3D* view, const PointInt& point);
  virtual void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
                      std::int32_t dxPress, std::int32_t dyPress);
  virtual void RecordUndo(String label);
  // Forgets the interaction in progress.
  virtual void Reset() {}
  virtual bool IsGizmoVisible() const { return HasSelection(); }
  // Prepares the gizmo frame; the drawing tools call it first.
  virtual void DrawGizmo(ControlView3D* view);
  virtual std::int32_t HitTestHandles(ControlView3D* view, const PointInt& point);
  // Answers whether the view must be redrawn.
  virtual bool UpdateHover(ControlView3D* view, const PointInt& point);
  virtual String GetToolTitle() const;
  // The cursor id for the point; -1 the view's default cursor.
  virtual std::int32_t GetCursor(ControlView3D* view, const PointInt& point);
  virtual std::int32_t GetHoverCursor(ControlView3D* view, const PointInt& point);
  virtual std::int32_t GetDragCursor(ControlView3D* view, const PointInt& point);
  virtual void OnFocusLost(ControlView3D*) {}
  virtual void OnKeyDown(ControlView3D*, std::int32_t /*key*/, std::int32_t /*flags*/, bool /*repeat*/) {}
  virtual void OnKeyUp(ControlView3D*, std::int32_t /*key*/, std::int32_t /*flags*/) {}
  // The input a 3D view passes on while it is not navigating: points in the view's pixels,
  // delta since the last move and total since the press.
  virtual void OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point);
  virtual void OnLButtonUp(ControlView3D* view, std::int32_t flags, const PointInt& point);
  virtual void OnMButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point);
  virtual void OnMButtonUp(ControlView3D* view, std::int32_t flags, const PointInt& point);
  virtual void OnMouseMove(ControlView3D* view, std::int32_t flags, const PointInt& point, const PointInt& delta,
                           const PointInt& total);
  // The coordinate-system list of the tool's panel; false when the list is not the tool's.
  virtual bool FillListControl(ControlCombo* list);
  // True while dragging: the element under the cursor is not highlighted then.
  virtual bool RefusesHoverHighlight() const { return IsDragging(); }
  // The 3-D mouse's motion (tx, ty, tz, rx, ry, rz) as a typed change of the selection,
  // along the world axes or the gizmo's; false when the tool takes none.
  virtual bool AcceptsSpaceMouseMotion() const { return false; }
  virtual bool ApplySpaceMouseMotion(bool worldAxes, const double (&values)[6]);
  // Asked when the tools manager showing the tool's panel receives an update message.
  virtual void UpdatePanel(Window* /*window*/) {}

  // The gizmo's drawing operations: each draws into the view and registers its handles.
  void AddPointHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                      const Matrix& orientation, const Vector& position, double size);
  void AddSegmentHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                        const Vector& p0, const Vector& p1);
  void AddRayHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                    const Matrix& orientation, const Vector& origin, const Vector& axis, double length);
  void AddArrowHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                      const Matrix& orientation, const Vector& origin, const Vector& axis, double length);
  void AddBoxTipHandle(ControlView3D* view, std::int32_t id, std::int32_t priority, const Color& color,
                       const Matrix& orientation, const Vector& origin, const Vector& axis, double length);
  // axis 0 X, 1 Y, 2 Z.
  void AddRing(ControlView3D* view, std::int32_t axis, std::int32_t id, const Color& color, const Matrix& orientation,
               const Vector& centre, double radius, bool fullRing);
  void AddRingX(ControlView3D* view, std::int32_t id, const Color& color, const Matrix& orientation,
                const Vector& centre, double radius, bool fullRing) {
    AddRing(view, 0, id, color, orientation, centre, radius, fullRing);
  }
  void AddRingY(ControlView3D* view, std::int32_t id, const Color& color, const Matrix& orientation,
                const Vector& centre, double radius, bool fullRing) {
    AddRing(view, 1, id, color, orientation, centre, radius, fullRing);
  }
  void AddRingZ(ControlView3D* view, std::int32_t id, const Color& color, const Matrix& orientation,
                const Vector& centre, double radius, bool fullRing) {
    AddRing(view, 2, id, color, orientation, centre, radius, fullRing);
  }
  void AddViewRing(ControlView3D* view, std::int32_t id, const Color& color, const Vector& centre, double radius);
  void AddPlaneHandle(ControlView3D* view, std::int32_t id, const Color& color, const Vector& a, const Vector& b,
                      const Vector& c, const Vector& d, bool draw);
  // False when the list is full: the handle is dropped.
  bool RegisterHandle(const GizmoHandle& handle);

  // Degrees in [45, 405) of the point around the gizmo centre in the document's ring plane.
  double AngleAroundGizmo(ControlView3D* view, const Vector& point) const;
  static double ScaleFactorFromPixels(double pixels);
  // The snapped offset; remainder carries what snapping held back.
  Vector SnapMove(ControlView3D* view, const Vector& base, const Vector& offset, Vector& remainder, bool snapX,
                  bool snapY, bool snapZ, const void* exclude) const;
  // A point snapped on the enabled axes, never onto the excluded control point: the move
  // snap from the origin, with nothing held back from earlier steps.
  Vector SnapPoint(ControlView3D* view, const Vector& point, bool snapX, bool snapY, bool snapZ,
                   const void* excluded) const {
    Vector remainder{0.0, 0.0, 0.0, 0.0};
    return SnapMove(view, Vector{0.0, 0.0, 0.0, 1.0}, point, remainder, snapX, snapY, snapZ, excluded);
  }
  double SnapRotation(double angle, double& remainder) const;
  double SnapScale(double factor, double& ratio) const;

  // The selection operations.
  void SelectAt(ControlView3D* view, const PointInt& pixel, bool isSelectTool, bool uniqueOnly);
  void SelectInRectangle(ControlView3D* view, const RectInt& rect);
  void SetSelection(BaseClass* object);
  void AddSelection(BaseClass* object);
  void SelectObjectsInRectangle(ControlView3D* view, const RectInt& rect);

  // The edited node of the element modes; null outside them or without a single one.
  Node* GetEditedCurveNode() const;
  ToolCurveEditing* GetEditedCurve() const;
  NodeSurfacePolyEdit* GetEditedMeshNode() const;
  CustomDataSurfacePoly* GetEditedMeshData() const;
  // The refresh after a change of the edited mesh: normals, mesh (final or not), previews,
  // counts, the lock flag, then the node's messages.
  static void RefreshEditedMesh(NodeSurfacePolyEdit& node, bool final);

  // Panel builders every tool's panel starts with.
  void AddCoordinateSystemGroup(Dialog& dialog, Control* parent);
  void AddFalloffGroup(Dialog& dialog, Control* parent);

  // Values of the tool's document; defaults without one.
  std::int32_t GetDocumentInt(std::int32_t id) const;
  double GetDocumentDouble(std::int32_t id, double fallback) const;
  Vector GetDocumentVector(std::int32_t id) const;
  std::int32_t GetEditMode() const { return GetDocumentInt(kEditModeId); }
  bool IsLocalToggleOn() const { return GetDocumentInt(kLocalToggleId) != 0; }
  std::int32_t GetPressedButton() const { return GetDocumentInt(kPressedButtonId); }
  // The document's ring state; a tool without a document uses one of its own.
  ToolRingState& GetRingState() const;

  // The frame of the drag.
  const Vector& GetGizmoCenterField() const { return gizmoCenter; }
  const Matrix& GetGizmoMatrixField() const { return gizmoMatrix; }
  double GetGizmoSizeFactor() const { return gizmoSizeFactor; }
  const Color& GetHighlightColor() const { return highlightColor; }
  double GetGizmoScale() const { return gizmoScale; }
  bool IsGizmoFrozen() const { return gizmoFrozen; }
  ControlView3D* GetDragView() const { return dragView; }
  std::int32_t GetHandleCount() const { return handleCount; }
  const GizmoHandle& GetHandle(std::int32_t index) const { return handles[index]; }
  bool IsRubberBandActive() const { return rubberBandActive; }
  bool IsRubberBandArmed() const { return rubberBandArmed; }
  bool IsUndoRecorded() const { return undoRecorded; }

  // Whether a parent or further ancestor below the scene root is selected: the node then
  // moves with it. The root itself is never counted, even when a file selected it.
  static bool HasSelectedAncestor(Node& node);

  // Either Ctrl or Shift key as the keyboard holds it now.
  static bool IsControlKeyDown();
  static bool IsShiftKeyDown();

 protected:
  // The own group of a tool class (its class level), or null.
  DataContainer* GetOwnGroup() const;
  // A new group under the class level; null when it cannot be stored.
  DataContainer* CreateOwnGroup(std::int32_t level, std::int32_t classId);
  // A stored value only counts when it has the expected kind and is finite: the panel and
  // scripts can write anything under a tool's ids.
  static double ReadFiniteDouble(const DataContainer* group, std::int32_t id, double fallback);
  static Vector ReadFiniteVector(const DataContainer* group, std::int32_t id, const Vector& fallback);
  // After a drag step: the document's changed flag and messages, then the tool's.
  void NotifyDragStep();
  // The centre of the drawn gizmo in element modes with the local toggle: the inverse pivot
  // of the edited node, else identity.
  Matrix GetEditLocalInverse() const;
  Matrix GetEditLocalPivot() const;
  bool HasEditLocalFrame() const;

  bool active = false;
  bool dragging = false;
  bool undoRecorded = false;
  Vector gizmoCenter;
  Vector dragStartCenter;
  Vector dragLastCenter;
  Matrix gizmoMatrix = Matrix::Identity();
  Color highlightColor;
  double gizmoScale = 1.0;
  double gizmoSizeFactor = 1.0;
  bool gizmoFrozen = false;
  bool dragStateChanged = false;
  std::int32_t handleCount = 0;
  GizmoHandle handles[kMaxHandles];
  ControlView3D* dragView = nullptr;
  ControlView3D* moveView = nullptr;
  PointInt pressPoint;
  bool rubberBandActive = false;
  bool rubberBandArmed = false;
  PointInt rubberBandAnchor;
  PointInt rubberBandLast;

 private:
  void FinishSelectionChange();
  mutable ToolRingState ownRingState;
};

// The select tool: clicks and rectangles only; it never drags and draws nothing.
class ToolSelect : public Tool {
 public:
  static constexpr std::int32_t kClassId = kSelectToolClassId;
  static BaseClass* New();
  static bool RegisterTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void SetDragging(ControlView3D* view, bool on) override;
  String GetToolName() const override;
  String GetToolTitle() const override;
  void DrawGizmo(ControlView3D* view) override;
  std::int32_t GetHoverCursor(ControlView3D* view, const PointInt& point) override;
  std::int32_t GetDragCursor(ControlView3D* view, const PointInt& point) override;
};

class ManagerTool {
 public:
  // Makes one tool of every tool class for the document without undo and makes the move
  // tool current.
  void CreateTools(Document* document);
  // Rebuilds the list from the document's tool objects; a user's document gets the tools it
  // lacks, so that it always has a current tool.
  void CollectTools(Document* document);
  // The document's object store owns its tools; the manager lists them.
  void AddTool(Tool* tool);
  Tool* GetCurrentTool() const { return currentTool; }
  std::int32_t GetToolCount() const { return tools.GetCount(); }
  Tool* GetTool(std::int32_t index) const { return index >= 0 && index < tools.GetCount() ? tools[index] : nullptr; }
  // Null when the document has no tool of the class.
  Tool* FindTool(std::int32_t classId) const;
  // The old tool inactive, the new one active and reset (also when it was current already);
  // with notify the attributes and tools managers rebuild and the tool bars and views update.
  void SetCurrentTool(Tool* tool, bool notify);
  // The document's changed flag and the messages after an edit outside a view.
  virtual void NotifyDocumentChanged(Document* document);
  virtual ~ManagerTool() = default;
  // The filtered 3-D mouse motion of modes 2 and 3 (tx, ty, tz, rx, ry, rz), applied to the
  // selection by the current move, rotate or scale tool as a typed change: mode 2 along the
  // world axes, mode 3 along the gizmo's. One undo step for each burst of motion.
  void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]);
  // A burst ends when the device goes quiet or another tool becomes current.
  void EndSpaceMouseBurst() { burstTool = nullptr; }
  std::int32_t GetSpaceMouseMotionCount() const { return spaceMouseMotions; }
  std::int32_t GetLastSpaceMouseMode() const { return lastSpaceMouseMode; }
  const double* GetLastSpaceMouseMotion() const { return lastSpaceMouseMotion; }
  ToolRingState& GetRingState() { return ringState; }

 private:
  Array<Tool*> tools;
  Tool* currentTool = nullptr;
  Tool* burstTool = nullptr;
  double lastMotionSeconds = 0.0;
  std::int32_t spaceMouseMotions = 0;
  std::int32_t lastSpaceMouseMode = 0;
  double lastSpaceMouseMotion[6] = {};
  ToolRingState ringState;
};

// The tool class a tool command selects, -1 for other commands.
std::int32_t GetToolTypeForCommand(std::int32_t commandId);

}  // namespace QEL
