#pragma once
// The curve node whose curve the user edits point by point, span by span and fragment by
// fragment. Its base curve is stored data, not built from parameters. While the node is the
// object shown in the attribute manager and the document is in an element mode (1 points,
// 2 spans, 3 fragments) it is being edited: it keeps a world-space copy of the curve for
// drawing and picking, answers the element commands and turns clicks and rectangles into
// selections.
//
// The base curve is looked up afresh on every use: undo, loading and duplication replace the
// attribute value that owns it, so no pointer to it is kept.
//
// Every edit is one undo step holding a snapshot of the node's attributes (the curve is one
// of them) recorded before anything changes; an edit with nothing to do records nothing.
// Each ends with UpdateAfterEdit, whose flags say which derived data must follow.
#include <cstdint>

#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/nodes/curves/NodeCurve.h"

namespace QEL {

class AttributeTemplate;
class CustomDataCurve;
class Document;
class HistoryCommand;
class Tool;
struct CurveControlPoint;

class NodeCurveEdit : public NodeCurve {
 public:
  static constexpr std::int32_t kClassId = 0x1710;
  static constexpr std::int32_t kClassIdMask = 0xFFF0;
  static constexpr std::int32_t kIconId = 64;

  // Group 0x300: the active fragment's settings as the panel shows them, and the counters.
  static constexpr std::int32_t kFragmentInterpolationId = 0x4000;
  static constexpr std::int32_t kFragmentSubdivisionId = 0x4010;
  static constexpr std::int32_t kMidpointsId = 0x4020;
  static constexpr std::int32_t kFragmentAngleId = 0x4030;
  static constexpr std::int32_t kFragmentLengthId = 0x4040;
  static constexpr std::int32_t kFragmentDegreeId = 0x4050;
  static constexpr std::int32_t kFragmentClosedId = 0x4060;
  static constexpr std::int32_t kSelectedCountId = 0x4100;
  static constexpr std::int32_t kElementCountId = 0x4110;

  // Document attributes that drive editing.
  static constexpr std::int32_t kDocumentEditingId = 0x1310;
  static constexpr std::int32_t kDocumentEditKindId = 0x1500;
  static constexpr std::int32_t kDocumentSelectionModeId = 0x1510;
  static constexpr std::int32_t kDocumentLocalEditId = 0x1520;
  static constexpr std::int32_t kEditKindCurve = 1;

  // Fragment flags.
  static constexpr std::int32_t kFragmentSelected = 0x4;
  static constexpr std::int32_t kFragmentDrawn = 0x100;
  static constexpr std::int32_t kFragmentActive = 0x400;
  static constexpr std::int32_t kFragmentInfluences = 0x800;
  // Control point flags.
  static constexpr std::int32_t kPointSelected = 0x4;
  static constexpr std::int32_t kPointInHandleSelected = 0x8;
  static constexpr std::int32_t kPointOutHandleSelected = 0x10;
  static constexpr std::int32_t kPointMarked = 0x20;
  static constexpr std::int32_t kPointLocked = 0x40;
  static constexpr std::int32_t kPointDrawn = 0x100;
  static constexpr std::int32_t kPointHandlesDrawn = 0x200;
  static constexpr std::int32_t kPointHighlighted = 0x400;
  static constexpr std::int32_t kPointInHandleHighlighted = 0x1000;
  static constexpr std::int32_t kPointOutHandleHighlighted = 0x2000;
  // Span flags.
  static constexpr std::int32_t kSpanSelected = 0x4;
  static constexpr std::int32_t kSpanDrawn = 0x100;
  static constexpr std::int32_t kSpanHighlighted = 0x400;

  // UpdateAfterEdit flags.
  static constexpr std::int32_t kRefreshGeometry = 0x1;
  static constexpr std::int32_t kRefreshDrag = 0x2;
  static constexpr std::int32_t kRefreshPivot = 0x4;
  static constexpr std::int32_t kRefreshSoftSelection = 0x8;
  static constexpr std::int32_t kRefreshNoManagerUpdate = 0x10;
  static constexpr std::int32_t kRefreshNoViewUpdate = 0x20;

  // The element commands the node answers.
  enum Command : std::int32_t {
    kSelectAll = 0x1500,
    kDeselectAll = 0x1501,
    kToggleAll = 0x1502,
    kDelete = 0x1510,
    kDuplicate = 0x1511,
    kNothing = 0x1513,
    kSplit = 0x1514,
    kMerge = 0x1515,
    kInsertCenter = 0x1516,
    kReverse = 0x1517,
    kFlatten = 0x1518,
    kMidpointsMore = 0x1520,
    kMidpointsLess = 0x1521,
    kClosedToggle = 0x1522,
    kTangentsLock = 0x1523,
    kTangentsSoft = 0x1524,
    kTangentsHard = 0x1525,
  };
  // True for the ids above.
  static bool IsElementCommand(std::int32_t commandId);

  NodeCurveEdit();
  ~NodeCurveEdit() override;

  // The factory of class id 0x1710; null when allocation fails.
  static BaseClass* New();
  // A new initialised node of the registered class, not yet in the document; null when the
  // class, its factory or Init fails, leaving no object behind.
  static NodeCurveEdit* Create(Document* document);
  // Builds and registers the "Curve Edit" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  // Null for null and for objects of another class.
  static NodeCurveEdit* FromObject(BaseClass* object);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  // The curve group of every curve node, a new "Curve Edit" group; no presets.
  bool Init() override;
  // The curve rows, the fragment rows, then AddExtraPanel.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;

  // The attribute manager starts (attached) and stops (detached) showing the node.
  void OnWindowAttached(Window* window) override;
  void OnWindowDetached(Window* window) override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  bool IsCommandEnabled(std::int32_t commandId, bool* enabled) override;
  bool IsCommandChecked(std::int32_t commandId, bool* checked) override;
  // True for every element command, also when the element mode gives it nothing to do.
  bool ExecuteCommand(std::int32_t commandId) override;
  // While edited, the panel's values reach the active fragment and the world copy follows
  // the transform between the transform and the geometry step.
  void EvaluateParts(std::int32_t parts) override;

  // The base curve with its spans and samples made afresh; an empty new curve when the node
  // has none, so that a node from a damaged file still evaluates.
  CustomData* BuildGeometry(bool rebuild) override;
  void TransformGeometry(const Matrix& matrix) override;
  // Counter 0x4100 above 0.
  bool HasSelectedComponents() override;
  bool IsEditable() const override;
  bool EditsComponents() override;
  bool StoresGeometry() override;

  // Drawing, picking and selection in the views. While edited in an element mode the node
  // draws its points, spans, handles and samples and picks its elements; otherwise it draws
  // and picks as a curve and the selection operations answer false.
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // The control point under the pixel, by SnapToControlPoint.
  bool SnapToComponent(ControlView3D* view, const PointInt& point, Vector& result) override;
  // A click: the hit element of the element mode (the front-most with Shift, else the
  // nearest on screen) replaces the selection, or with Ctrl or Shift is added, Ctrl removing
  // a selected one. One "Select" step when the selection changed, none otherwise.
  bool SelectComponentAt(ControlView3D* view, const PointInt& point, std::int32_t refresh) override;
  // A click on a tangent handle of a selected point of the active fragment under the gizmo.
  bool SelectComponentAtGizmo(ControlView3D* view, const PointInt& point, std::int32_t refresh) override;
  // The elements inside the pixel rectangle, within one fragment unless Shift adds.
  bool SelectComponentsInRect(ControlView3D* view, const RectInt& rectangle, std::int32_t mode) override;
  // The hits of the tested curve (the base curve with local editing, else the world copy).
  void PickPoints(ControlView3D* view, PickResult* hits, PickRequest* request);
  void PickSpans(ControlView3D* view, PickResult* hits, PickRequest* request);
  // The node-space position of the last control point, not the excluded one, under the
  // projected world point; only while edited with local editing on.
  bool SnapToControlPoint(ControlView3D* view, const Vector& point, Vector& out, const CurveControlPoint* excluded);

  // Editing state.
  void BeginEditing();
  void EndEditing();
  bool IsBeingEdited() const { return editing; }
  // Null while not edited.
  CustomDataCurve* GetWorldCurve() const { return worldCurve; }
  // The curve positions are read from: the base curve with local editing, else the world copy.
  CustomDataCurve* GetTestCurve() const;

  // The active fragment: the only selected one. -1 or null when none or several are.
  std::int32_t GetSelectedFragmentIndex() const;
  // With worldCopy and local editing off, the fragment at the same index of the world copy.
  CurveFragment* GetActiveFragment(bool worldCopy) const;
  // The fragment at the index (none when outside) becomes the only selected one.
  void SelectFragmentAt(std::int32_t index);
  // The same for a fragment of the base curve; null deselects every fragment.
  void SelectFragment(const CurveFragment* fragment);
  void LoadFragmentAttributes();
  // The refresh after every change; flags as the constants above.
  void UpdateAfterEdit(std::int32_t flags);
  // Clears the tangent-handle selection of every point; the point selection stays.
  void ClearPointSelection();
  void RefreshDisplayFlags();
  void UpdateSelectionCounts();

  // Soft selection, pivot and direction.
  void UpdateSoftSelection();
  void UpdateSelectionPivot();
  void UpdateSelectionDirection();
  // A node-space pivot, or with local false and local editing off a world one.
  void SetSelectionPivot(const Vector& point, bool local);
  const Vector& GetSelectionPivot() const { return selectionPivot; }
  // The direction in world space (without the node's translation) unless local editing is
  // on.
  Vector GetSelectionDirection() const;

  // Whole-selection commands; change 0 select, 1 deselect, 2 toggle, by element mode.
  void ChangeAllSelection(std::int32_t change, std::int32_t mode);

  // Point commands, on the active fragment.
  void DeletePoints();
  void DuplicatePoints();
  void SplitAtPoints();
  void ToggleTangentsLock();
  void SoftenTangents();
  void HardenTangents();
  void InsertCenterPoints();
  // The click of the point-adding tool: a new end point under the mouse. Refusals are sent
  // as status texts.
  void AddPoint(Tool* tool, ControlView3D* view, const PointInt& mouse);
  // The click of the point-inserting tool: a new point on the span under the mouse.
  void InsertPoint(ControlView3D* view, const PointInt& mouse);

  // Span, fragment and curve commands.
  void DeleteSpans();
  void SplitAtSpans();
  std::int32_t GetMidpointsCount() const;
  void SetMidpointsCount(std::int32_t count);
  void SetClosed(bool closed);
  void DeleteFragments();
  void DuplicateFragments();
  void MergeFragments();
  void ReverseCurves();
  void FlattenCurves();
  void ReverseFragment(CurveFragment& fragment);
  void FlattenFragment(CurveFragment& fragment);

  // An undo step for this node holding a snapshot of its attributes as they are now.
  // RecordAttributesChange pushes it at once; PrepareAttributesChange leaves that to
  // CommitAttributesChange, which pushes it only when changed is true and deletes it
  // otherwise.
  HistoryCommand* RecordAttributesChange(String label);
  HistoryCommand* PrepareAttributesChange(String label);
  void CommitAttributesChange(HistoryCommand* command, bool changed);
  using NodeCurve::RecordAttributesChange;

  // The document's element mode and local-editing toggle; 0 and false without them.
  std::int32_t GetElementMode() const;
  bool IsLocalEditing() const;

 private:
  // The fragments the commands of the mode work on: the selected ones in fragment mode,
  // else the active one.
  void CollectTargetFragments(Array<CurveFragment*>& out) const;
  // The common frame of the point commands that record whenever there is an active
  // fragment.
  template <typename Change>
  void RunOnActiveFragment(const char16_t* label, Change change);
  // Cuts the active fragment into pieces that replace it, the last one selected.
  void ReplaceByPieces(CurveFragment& source, const Array<std::int32_t>& starts, const Array<std::int32_t>& ends);
  // Whether a click on the mouse position is left to the current tool.
  bool ToolTakesClicks() const;
  void SetDocumentValue(std::int32_t id, std::int32_t value, bool isBool);
  void SetGroupInt(std::int32_t id, std::int32_t value);
  void SetGroupFloat(std::int32_t id, double value);
  void SetGroupBool(std::int32_t id, bool value);
  void SendStatusText(const char16_t* text);
  void DeleteWorldCurve();

  CustomDataCurve* worldCurve = nullptr;
  Vector selectionPivot{0.0, 0.0, 0.0, 1.0};
  Vector selectionDirection{0.0, 0.0, 0.0, 1.0};
  bool editing = false;
  // The index of the fragment the panel values were loaded from; -1 for none.
  std::int32_t loadedFragment = -1;
};

}  // namespace QEL
