#pragma once
// The polygon surface whose mesh the user edits vertex by vertex, edge by edge and face by
// face. Its base geometry is the edited mesh itself. While the node is the object shown in
// the attribute manager and the document is in a component mode, the node is being edited:
// it keeps a pointer to its base mesh (the edit mesh, owned by the attribute value), a
// world-space copy for drawing and picking, the mirror and subdivision previews with their
// world copies, the selection centre and normal, and it answers the mesh-edit commands.
//
// Every editing operation records one history command with a snapshot of the node's
// attributes (the mesh is one of them, so undo restores it), changes the edit mesh in
// place and ends with FinishMeshEdit, or FinishSelectionChange when only the selection
// changed.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Vector.h"
#include "library/geometry/NodeSurfacePoly.h"

namespace QEL {

class AttributeTemplate;
class CustomDataSurfacePoly;
class DataContainer;
class Dialog;
class Document;
class HistoryCommand;
struct MeshFace;
struct MeshVertex;

class NodeSurfacePolyEdit : public NodeSurfacePoly {
 public:
  static constexpr std::int32_t kClassId = 0x1511;
  static constexpr std::int32_t kGroupKey = 0x400;
  static constexpr std::int32_t kIconId = 16;

  // Group 0x400.
  static constexpr std::int32_t kSelectedCountId = 0x5000;
  static constexpr std::int32_t kElementCountId = 0x5010;
  static constexpr std::int32_t kLockStateId = 0x5100;
  static constexpr std::int32_t kShadingGroupId = 0x5200;
  static constexpr std::int32_t kMaterialLinksId = 0x5210;
  static constexpr std::int32_t kMirrorOnId = 0x5300;
  static constexpr std::int32_t kMirrorAxisId = 0x5310;
  static constexpr std::int32_t kSubdivisionLevelsId = 0x5400;
  static constexpr std::int32_t kSubdivisionFreezeId = 0x5410;
  static constexpr std::int32_t kSubdivisionHideCageId = 0x5420;
  static constexpr std::int32_t kSubdivisionSelectedOnlyId = 0x5430;

  // The edit display options shared by every editable mesh node.
  static constexpr std::int32_t kOptionVertexColorsId = 0x5500;
  static constexpr std::int32_t kOptionSecondEdgeColorsId = 0x5510;
  static constexpr std::int32_t kOptionSeeThroughId = 0x5520;
  static constexpr std::int32_t kOptionTexturedId = 0x5530;
  static constexpr std::int32_t kOptionNoCullingId = 0x5540;

  // Document attributes that drive editing.
  static constexpr std::int32_t kDocumentEditingId = 0x1310;
  static constexpr std::int32_t kDocumentEditKindId = 0x1500;
  static constexpr std::int32_t kDocumentSelectionModeId = 0x1510;
  static constexpr std::int32_t kDocumentLocalMeshId = 0x1520;
  static constexpr std::int32_t kEditKindMesh = 2;

  // editFlags of the edit mesh written by the upkeep.
  static constexpr std::uint32_t kEditShowWeights = 0x800;

  // The mesh-edit commands.
  enum Command : std::int32_t {
    kSelectAll = 0x1500,
    kDeselectAll = 0x1501,
    kToggleAll = 0x1502,
    kDelete = 0x1510,
    kUnused1511 = 0x1511,
    kSubdivisionLock = 0x1512,
    kVertexColors = 0x1513,
    kSeparate = 0x1514,
    kCombine = 0x1515,
    kUnused1516 = 0x1516,
    kFlipFaces = 0x1517,
    kFlattenFaces = 0x1518,
    kShadingGroupUp = 0x1530,
    kShadingGroupDown = 0x1531,
    kSelectSameShaded = 0x1532,
    kMaterialFront = 0x1533,
    kMaterialBack = 0x1534,
    kMaterialRemove = 0x1535,
    kMirrorToggle = 0x1540,
    kMirrorAxisX = 0x1541,
    kMirrorAxisY = 0x1542,
    kMirrorAxisZ = 0x1543,
    kMirrorApply = 0x1544,
    kSubdivisionMore = 0x1550,
    kSubdivisionLess = 0x1551,
    kSubdivisionFreeze = 0x1552,
    kSubdivisionHideCage = 0x1553,
    kSubdivisionSelectedOnly = 0x1554,
    kSubdivisionApply = 0x1555,
  };

  // One row of the dispatch table: the command, the icon the default shortcut table gives
  // it, and whether it answers a tick.
  struct CommandRow {
    std::int32_t command;
    std::int32_t icon;
    bool ticked;
  };
  static const CommandRow* GetCommandRows(std::int32_t& count);

  NodeSurfacePolyEdit();
  ~NodeSurfacePolyEdit() override;

  // The factory of class id 0x1511: the fields of a new node, nothing edited yet; null when
  // allocation fails.
  static BaseClass* New();
  // A new initialised node of the registered class, not yet in the document; null when the
  // class, its factory or Init fails, leaving no object behind.
  static NodeSurfacePolyEdit* Create(Document* document);
  // Registers "Surface Poly Edit" and makes the shared edit-options container.
  static bool BuildAttributeTemplate();
  // Frees the shared edit-options container and its template; shut-down calls it.
  static void ReleaseEditOptions();
  static AttributeTemplate* GetPolyEditTemplate();
  static DataContainer* GetEditOptions();
  static const AttributeTemplate* GetEditOptionsTemplate();
  // Null for null and for objects of another class.
  static NodeSurfacePolyEdit* FromObject(BaseClass* object);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;

  // The attribute manager starts (attached) and stops (detached) showing the node.
  void OnWindowAttached(Window* window) override;
  void OnWindowDetached(Window* window) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  bool IsCommandEnabled(std::int32_t commandId, bool* enabled) override;
  bool IsCommandChecked(std::int32_t commandId, bool* checked) override;
  bool ExecuteCommand(std::int32_t commandId) override;
  // Bit 0 the transforms, bit 1 the evaluation with bit 2 as its rebuild flag; the derived
  // data of an edited node follows in between.
  void EvaluateParts(std::int32_t parts) override;

  // The base geometry is the edited mesh: evaluation stores it back unchanged.
  CustomData* BuildGeometry(bool rebuild) override;
  void TransformGeometry(const Matrix& matrix) override;
  // Attribute 0x5000 above 0.
  bool HasSelectedComponents() override;
  bool IsEditable() const override;
  bool EditsComponents() override;
  bool StoresGeometry() override;

  // Drawing and picking of the edit cage and the previews. While the node is edited in a
  // component mode it draws its cage and previews, picks its elements and changes their
  // selection by click and rectangle; otherwise it draws and picks as a polygon surface
  // and the selection operations answer false.
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // The vertex under the pixel, by SnapToVertex.
  bool SnapToComponent(ControlView3D* view, const PointInt& point, Vector& result) override;
  // A click: the hit element of the component mode (the front-most with Shift, else the
  // nearest on screen) replaces the selection, or with Ctrl or Shift is added, Ctrl
  // removing a selected one; a click into empty space clears the selection only without
  // modifiers while the select tool is current. One "Select" undo step when the selection
  // is touched, none otherwise; update runs the closing sequence.
  bool SelectComponentAt(ControlView3D* view, const PointInt& point, std::int32_t update) override;
  // The elements inside the pixel rectangle replace the selection, or with Shift are added;
  // one "Select Rectangle" undo step unless nothing would change.
  bool SelectComponentsInRect(ControlView3D* view, const RectInt& rectangle, std::int32_t mode) override;
  // 1 while edited.
  double GetPickScale(ControlView3D* view) override;
  // The position of the last vertex of the edit mesh, not the excluded one, under the
  // projected point; only while edited on the local mesh.
  bool SnapToVertex(ControlView3D* view, const Vector& point, Vector& out, const MeshVertex* excluded);
  // The hits of the tested geometry (the edit mesh with the local-mesh option, else its
  // world copy) for the request; false when nothing was hit.
  bool CollectVertexHits(ControlView3D* view, PickResult* hits, PickRequest* request);
  bool CollectEdgeHits(ControlView3D* view, PickResult* hits, PickRequest* request);
  bool CollectFaceHits(ControlView3D* view, PickResult* hits, PickRequest* request);

  // The panel: the polygon-surface rows, then the edit options.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  virtual void BuildEditOptionsPanel(Dialog& dialog, Control* parent);
  virtual void BeginEdit();
  virtual void EndEdit();

  // Upkeep of the derived data; each needs the edit mesh and does nothing without it.
  void UpdateMesh(bool final);
  void UpdateSelection();
  void UpdateSelectionCenter();
  void UpdateSelectionNormal();
  void UpdateMirrorPreview();
  void UpdateSubdivisionPreview();
  void UpdateSelectionCounts();
  MeshVertex* FindFirstSelectedVertex() const;
  MeshFace* FindFirstSelectedFace() const;
  void SetSelectionPivot(const Vector& point, bool local);
  Vector GetSelectionCenter(bool local) const;
  Vector GetSelectionNormal() const;

  // The closing sequences: after a change of the mesh (normals first) and after a change of
  // the selection only. Both skip everything without an edit mesh.
  void FinishMeshEdit();
  void FinishSelectionChange();

  // Whole-selection operations, each one undo step.
  void SelectAllVertices();
  void SelectAllEdges();
  void SelectAllFaces();
  void DeselectAllVertices();
  void DeselectAllEdges();
  void DeselectAllFaces();
  void ToggleAllVertices();
  void ToggleAllEdges();
  void ToggleAllFaces();

  // Vertex operations.
  void DeleteVertices();
  void SubdivisionLockVertices();
  void ChangeVerticesColors();
  void CombineVertices();
  void SeparateVertices();

  // Face and edge operations.
  void DeleteEdges();
  void DeleteFaces();
  void FlattenFaces();
  void FlipFacesNormals();
  void SplitFaces();
  void SelectSameShadedFaces();
  void SetFacesShadingGroup();
  void SetFacesMaterial(std::int32_t materialId, bool setFront, bool setBack);
  // Array 0x5210 := one material link per material id the faces use, in order of first use
  // (a face's front before its back) on the base mesh; the links held before are cleared
  // first.
  void UpdateMaterialLinks();

  // Whole-mesh operations. BuildMirroredMesh answers a new mesh the caller owns (the edit
  // mesh joined with its mirror image across the axis and welded within the tolerance);
  // null without an edit mesh or when memory runs out.
  void ApplyMirror();
  void ApplySubdivision();
  CustomDataSurfacePoly* BuildMirroredMesh(std::int32_t axis, double tolerance) const;

  // An undo step for this node: a history command with the label holding a snapshot of the
  // node's attributes as they are now. RecordAttributesChange pushes it at once onto the
  // current document's history; PrepareAttributesChange leaves that to
  // CommitAttributesChange, which pushes it only when changed is true and deletes it
  // otherwise, so that a step that changed nothing leaves the history as it was.
  HistoryCommand* RecordAttributesChange(String label);
  HistoryCommand* PrepareAttributesChange(String label);
  void CommitAttributesChange(HistoryCommand* command, bool changed);
  using NodeSurfacePoly::RecordAttributesChange;

  // The document's component mode (0 objects, 1 vertices, 2 edges, 3 faces) and local-mesh
  // option; 0 without a document or attribute.
  std::int32_t GetMeshSelectionMode() const;
  std::int32_t GetEditLocalMeshFlag() const;
  // The group 0x400 values, with the defaults of missing ones.
  bool GetAttributeBool(std::int32_t id) const;
  std::int32_t GetAttributeInt32(std::int32_t id) const;
  void SetAttributeBool(std::int32_t id, bool value);
  void SetAttributeInt32(std::int32_t id, std::int32_t value);

  // State while edited; the derived meshes are null when not made.
  bool IsBeingEdited() const { return editing; }
  CustomDataSurfacePoly* GetEditMesh() const { return editMesh; }
  CustomDataSurfacePoly* GetWorldMesh() const { return worldMesh; }
  CustomDataSurfacePoly* GetMirrorPreview() const { return mirrorPreview; }
  CustomDataSurfacePoly* GetMirrorPreviewWorld() const { return mirrorPreviewWorld; }
  CustomDataSurfacePoly* GetSubdivisionPreview() const { return subdivisionPreview; }
  CustomDataSurfacePoly* GetSubdivisionPreviewWorld() const { return subdivisionPreviewWorld; }
  std::int32_t GetHotElement() const { return hotElement; }
  // The element of the current component mode shown as under the cursor; -1 for none.
  void SetHotElement(std::int32_t element) { hotElement = element; }

 private:
  // The common frame of the vertex operations that need no test before recording.
  template <typename Change>
  void RunVertexOperation(const char16_t* label, Change change);
  // change 0 select, 1 deselect, 2 toggle; a mode outside 1..3 changes nothing.
  void ChangeAllSelection(std::int32_t change, std::int32_t mode);
  // The refresh of the derived data without normals and messages, after undo.
  void RefreshAfterRestore();
  void StoreLockState();
  // Normals, display copies, previews, the selection's normal and counts after the edit mesh changed.
  void RefreshAfterMeshChange();
  void SendClosingMessages();
  void SetDocumentValue(std::int32_t id, std::int32_t value, bool isBool);
  void DeleteDerivedMeshes();
  bool ExecuteRefreshCommand(std::int32_t commandId);

  CustomDataSurfacePoly* editMesh = nullptr;
  CustomDataSurfacePoly* worldMesh = nullptr;
  CustomDataSurfacePoly* mirrorPreview = nullptr;
  CustomDataSurfacePoly* mirrorPreviewWorld = nullptr;
  CustomDataSurfacePoly* subdivisionPreview = nullptr;
  CustomDataSurfacePoly* subdivisionPreviewWorld = nullptr;
  Vector selectionCenter{0.0, 0.0, 0.0, 1.0};
  Vector selectionNormal{0.0, 0.0, 0.0, 0.0};
  bool editing = false;
  std::int32_t hotElement = -1;
};

}  // namespace QEL
