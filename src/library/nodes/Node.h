#pragma once
// Base of every object in a scene. All of a node's state is attributes: its node group
// (level 0x100) holds the relations to other nodes as object-id lists, the world matrices
// and the cached bounds, and its X-Form group the local transform. Relations are resolved
// through the document's object store on every access; nothing caches node pointers.
//
// The declaration order of the virtual operations is the virtual-table order the node
// families override by position; it continues the order of BaseClass and must not change.
#include <cstdint>

#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/data/BaseClass.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/SourceDefinition.h"

namespace QEL {

class AttributeTemplate;
class ClassLibrary;
class ControlView3D;
class CustomData;
class CustomDataView;
class Data;
class Dialog;
class NodeQueries;
class PickRequest;
class PickResult;
struct Color;
struct PointInt;
struct RectInt;

class Node : public BaseClass {
 public:
  // Change flags.
  static constexpr std::int32_t kChangeGeometry = 1;
  static constexpr std::int32_t kChangeRebuild = 2;
  static constexpr std::int32_t kChangeTransform = 4;

  // The node group.
  static constexpr std::int32_t kNodeGroupKey = 0x100;
  static constexpr std::int32_t kParentId = 0x2000;
  static constexpr std::int32_t kChildrenId = 0x2010;
  static constexpr std::int32_t kGeneratedNodesId = 0x2020;
  static constexpr std::int32_t kTagsId = 0x2030;
  static constexpr std::int32_t kColorId = 0x2100;
  static constexpr std::int32_t kVisibleEditorId = 0x2110;
  static constexpr std::int32_t kVisibleRendererId = 0x2120;
  static constexpr std::int32_t kXFormId = 0x2200;
  static constexpr std::int32_t kWorldPositionId = 0x2210;
  static constexpr std::int32_t kWorldPivotPositionId = 0x2211;
  static constexpr std::int32_t kWorldMatrixId = 0x2220;
  static constexpr std::int32_t kWorldMatrixInverseId = 0x2230;
  static constexpr std::int32_t kWorldRotationId = 0x2240;
  static constexpr std::int32_t kWorldRotationInverseId = 0x2250;
  static constexpr std::int32_t kLocalMatrixCopyId = 0x2260;
  static constexpr std::int32_t kLocalRotationCopyId = 0x2270;
  static constexpr std::int32_t kBoundsMinimumId = 0x22A0;
  static constexpr std::int32_t kBoundsMaximumId = 0x22B0;
  static constexpr std::int32_t kBoundsValidId = 0x22C0;
  static constexpr std::int32_t kExpandedId = 0x2300;
  static constexpr std::int32_t kGeneratedId = 0x2500;
  static constexpr std::int32_t kSourceEntriesId = 0x26A0;
  static constexpr std::int32_t kSourceListControlId = 0x26B0;
  // A source entry.
  static constexpr std::int32_t kSourceIdId = 0x2600;
  static constexpr std::int32_t kSourceLinkId = 0x2610;
  static constexpr std::int32_t kSourceWeightId = 0x2620;
  static constexpr std::int32_t kSourceOptionId = 0x2630;
  static constexpr std::int32_t kSourceBoundId = 0x2640;

  // The X-Form group.
  static constexpr std::int32_t kXFormClassId = 0x1010;
  static constexpr std::int32_t kTranslationId = 0x1A00;
  static constexpr std::int32_t kRotationId = 0x1A10;
  static constexpr std::int32_t kScaleId = 0x1A20;
  static constexpr std::int32_t kShearId = 0x1A30;
  static constexpr std::int32_t kRotationOrderId = 0x1A40;
  static constexpr std::int32_t kLocalPivotId = 0x1A80;
  static constexpr std::int32_t kWorldPivotId = 0x1A90;
  static constexpr std::int32_t kPreviousLocalPivotId = 0x1AA0;
  static constexpr std::int32_t kPreviousWorldPivotId = 0x1AB0;
  static constexpr std::int32_t kPivotOffsetId = 0x1AC0;
  static constexpr std::int32_t kLocalMatrixId = 0x1B00;
  static constexpr std::int32_t kLocalMatrixInverseId = 0x1B10;
  static constexpr std::int32_t kLocalRotationId = 0x1B20;
  static constexpr std::int32_t kLocalRotationInverseId = 0x1B30;

  // The walks down the tree that keep apart which nodes they have reached.
  enum WalkKind : std::int32_t {
    kWalkDelete,
    kWalkDuplicate,
    kWalkGenerated,
    kWalkFold,
    kWalkSelect,
    kWalkToggle,
    kWalkDescendants,
    kWalkDraw,
    kWalkPick,
    kWalkBounds,
    kWalkKinds,
  };

  Node();
  // Takes the node out of the node selection; relations are left to Destroy.
  ~Node() override;

  // The factory of class id 0x1000; null when allocation fails.
  static BaseClass* Create();
  // Builds and registers the "Node" and "X-Form" templates.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetNodeTemplate();
  static AttributeTemplate* GetXFormTemplate();
  // What the object model asks of scene nodes: the node queries of links and the attachment
  // of a merge group under the root.
  static const NodeQueries& GetObjectModelQueries();
  // The object as a node: null for null and for objects outside the node family.
  static Node* FromObject(BaseClass* object);
  static const Node* FromObject(const BaseClass* object);
  // A new initialised node of the class attached to the document, not yet in its store; null
  // when the class is not registered, its factory makes anything but a node of this very
  // class (the families' typed creators cast the result), or the node cannot be made.
  static Node* CreateOfClass(Document* document, std::int32_t classId);

  // CoreClass and WindowHost.
  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  // The rows of the source list and its buttons' presses.
  bool GetListRows(Control* control) override;
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;

  // BaseClass.
  bool Init() override;
  BaseClass* Duplicate(Document* target, HistoryCommand* command, bool rename) override;
  // Deletes the subtree, the tags and the generated nodes with the node.
  void Destroy(HistoryCommand* command) override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  void CollectDependencies() override;
  void OnDependencyChanged(std::int32_t changeFlags) override;
  void OnTimeChanged() override;
  void InvalidateAttribute(std::int32_t attributeId) override;
  void RemapObjectIds(const MergeOptions* options) override;
  void Evaluate(std::int32_t pass) override;

  // Node operations, in virtual-table order.
  virtual HandleList* GetHandles(ControlView3D* view);
  virtual bool IsTransformAnimated();
  virtual bool IsAttributesAnimated();
  virtual bool IsGeometryAnimated();
  // Bit 1 transform, bit 2 geometry, bit 4 rebuild the base geometry.
  virtual void EvaluateParts(std::int32_t parts);
  virtual void UpdateTransform();
  virtual void EvaluateGeometry(bool rebuild);
  virtual void RequestRegenerate(bool rebuild);
  // Stage 0..2 of the owner's transform update.
  virtual void ApplyConstraint(Node* owner, std::int32_t stage);
  // May replace the geometry; clears unchanged when it changed it.
  virtual void ApplyToGeometry(Node* owner, CustomData*& geometry, std::int32_t reserved, bool& unchanged);
  virtual void OnChildAdded(Node* child);
  virtual void OnChildRemoved(Node* child);
  virtual void OnChildMoved(Node* child);
  // A new geometry, or null.
  virtual CustomData* BuildGeometry(bool rebuild);
  virtual void OnGeometryEvaluated();
  virtual CustomData* GetGeometry();
  virtual CustomData* GetEvaluatedGeometry();
  // Both take the geometry.
  virtual void SetGeometry(CustomData* geometry);
  virtual void SetEvaluatedGeometry(CustomData* geometry);
  // Copies the base geometry over the evaluated geometry where the node keeps one it can
  // overwrite in place; false when the evaluation must store a new copy instead.
  virtual bool CopyToEvaluatedGeometry(const CustomData& base);
  virtual void TransformGeometry(const Matrix& matrix);
  // A new list the caller frees, or null.
  virtual SourceDefinitionList* GetSourceDefinitions();
  virtual void CreateSources();
  virtual void BindSourcesToChildren();
  virtual void AddSourceEntry(const SourceDefinition& definition);
  virtual std::int32_t GetSourceEntryCount(std::int32_t sourceId);
  virtual DataContainer* GetSourceEntry(std::int32_t sourceId, std::int32_t index);
  virtual Node* GetSourceNode(std::int32_t sourceId, std::int32_t index);
  virtual double GetSourceWeight(std::int32_t sourceId, std::int32_t index);
  virtual bool GetSourceOption(std::int32_t sourceId, std::int32_t index);
  virtual std::int32_t GetSourceEntryIndex(const DataContainer* entry);
  virtual void OnSourceLinkChanged(std::int32_t attributeId);
  virtual void OnSourceListAction(const SourceListAction& action);
  virtual bool IsSelected();
  virtual bool IsAncestorSelected(bool includeSelf);
  virtual bool IsDescendantSelected(bool includeSelf);
  virtual bool HasSelectedComponents();
  virtual bool IsHighlighted();
  virtual bool IsOnlySelected();
  virtual bool IsCompound() const;
  virtual bool IsEditable() const;
  virtual bool HasEditableGeometry() const;
  virtual bool IsTag() const;
  virtual bool IsGroup() const;
  virtual bool IsRoot() const;
  virtual bool IsJoint() const;
  virtual bool AcceptsChild(Node* node);
  virtual bool CanAttachTo(Node* node);
  virtual std::int32_t GetStatisticCount();
  virtual std::int32_t GetVertexCount();
  virtual std::int32_t GetFaceCount();
  virtual std::int32_t GetEdgeCount();
  virtual void Regenerate(bool rebuild);
  virtual BoundingBox GetCachedBounds();
  virtual BoundingBox GetBounds(const Matrix& matrix);
  virtual void UpdateBounds(const Matrix& matrix);
  // View values of cameras and lights.
  virtual Vector GetViewDirection();
  virtual Vector GetViewUp();
  virtual Matrix GetViewMatrix(const CustomDataView* view);
  virtual Matrix GetProjectionMatrix();
  virtual double GetFieldOfView();
  virtual double GetViewDepth();
  virtual double GetNearPlane();
  virtual double GetFarPlane();
  virtual void SetExpanded(bool expanded);
  virtual bool IsExpanded();
  virtual void FoldTree(HistoryCommand* command);
  virtual void UnfoldTree(HistoryCommand* command);
  // Writes the flag on the whole subtree.
  virtual void SetGenerated(bool generated);
  virtual bool IsGenerated();
  // The node that replaces this one, or this node.
  virtual Node* MakeEditable(HistoryCommand* command);
  virtual Node* CreateInstance(Node* source, HistoryCommand* command);
  // Applies and deletes the tags up to and including lastTag (all for null).
  virtual Node* CollapseTags(Node* lastTag, HistoryCommand* command);
  virtual bool Draw(ControlView3D* view);
  virtual bool Pick(ControlView3D* view, PickResult* result, PickRequest* request);
  virtual bool SnapToComponent(ControlView3D* view, const PointInt& point, Vector& result);
  virtual bool SelectComponentAt(ControlView3D* view, const PointInt& point, std::int32_t reserved);
  virtual bool SelectComponentAtGizmo(ControlView3D* view, const PointInt& point, std::int32_t reserved);
  virtual bool SelectComponentsInRect(ControlView3D* view, const RectInt& rectangle, std::int32_t mode);
  // False here; the editable nodes answer true: their points, edges and faces (or points,
  // spans and fragments) are selected and edited in the views.
  virtual bool EditsComponents();
  // False here; the editable nodes answer true: their geometry is stored data edited in
  // place rather than built from parameters.
  virtual bool StoresGeometry();

  // The source list of the panel (control 0x26B0). False for any other control.
  bool FillListRows(const Control* control, SourceListRows& rows);
  // For the source list: the row's action, then a redraw of the control.
  void OnListAction(std::int32_t attributeId, const SourceListAction& action);
  // The source group with its list row, for the classes that take sources.
  void AddSourcePanel(Dialog& dialog, Control* parent);

  // Row flags of the X-Form panel sections: translation, rotation with its order, scale,
  // shear, pivot.
  static constexpr std::int32_t kXFormAllRows = 0xFF;
  // Adds the X-Form group with one section per flag under the parent row.
  void AddXFormPanel(Dialog& dialog, Control* parent, std::int32_t rowFlags);
  // The head of a node panel: name, colour when asked, both visibility rows, then every
  // X-Form section.
  void AddNodeRows(Dialog& dialog, Control* parent, bool colorRow);

  // Attribute groups and plain values.
  // Init's step of a derived family: the class's template as the group of the level, with
  // the class presets of that name over it; false when the template is missing or the group
  // cannot be stored.
  bool AddClassGroup(std::int32_t level, std::int32_t classId, const char16_t* templateName);
  DataContainer* GetNodeGroup() const { return GetAttributes(); }
  DataContainer* GetXFormAttributes() const;
  const Color& GetColor() const;
  bool IsVisibleInEditor() const;
  bool IsVisibleInRenderer() const;

  // The id a relation list item holds; -1 for an empty slot or a value of another kind.
  static std::int32_t ListItemId(const Data* item);
  // Stores a new empty list under the id.
  static bool SetEmptyList(DataContainer* group, std::int32_t listId);

  // Relations. Indexes outside the list and ids without object answer null.
  Node* GetParent() const;
  std::int32_t GetParentId() const;
  std::int32_t GetChildCount() const;
  Node* GetChild(std::int32_t index) const;
  std::int32_t GetChildIndex(const Node* node) const;
  Node* FindChildById(std::int32_t objectId) const;
  std::int32_t GetTagCount() const;
  Node* GetTag(std::int32_t index) const;
  std::int32_t GetTagIndex(const Node* node) const;
  Node* FindTagById(std::int32_t objectId) const;
  std::int32_t GetGeneratedCount() const;
  Node* GetGenerated(std::int32_t index) const;

  // Undoable edits; a null command records nothing.
  // A snapshot of the node's whole attribute tree, taken before an edit.
  static void RecordSnapshot(HistoryCommand* command, Node* node, String label);
  static void AddChild(Node* parent, Node* child, HistoryCommand* command);
  static void AddTag(Node* owner, Node* tag, HistoryCommand* command);
  // Deletes the child with its subtree and its tags.
  void DeleteChild(std::int32_t index, HistoryCommand* command);
  void DeleteChildren(HistoryCommand* command);
  void DeleteTag(std::int32_t index, HistoryCommand* command);
  // Only unlists the child; its parent id stays until it is added elsewhere.
  void DetachChild(std::int32_t index, HistoryCommand* command);
  void DetachChildNode(Node* node, HistoryCommand* command);
  void MoveChild(Node* node, std::int32_t newIndex, HistoryCommand* command);
  void MoveTag(Node* tag, std::int32_t newIndex, HistoryCommand* command);

  // Generated nodes: never recorded for undo, the compounds rebuild them.
  static void AddGenerated(Node* owner, Node* node);
  void ClearGenerated();
  bool CreateGeneratedCopies(std::int32_t count, Node* source);
  void CopyTransformToGenerated(Node* source);

  // Subtree selections; the root is never selected.
  static void SelectTree(Node* node, std::int32_t classId, std::int32_t mask, HistoryCommand* command);
  void ToggleSelectTree(std::int32_t classId, std::int32_t mask, HistoryCommand* command);

  // World values, written by UpdateWorldMatrices.
  void UpdateWorldMatrices();
  Matrix GetWorldMatrix() const;
  Matrix GetWorldMatrixInverse() const;
  Matrix GetWorldRotationMatrix() const;
  Matrix GetWorldRotationMatrixInverse() const;
  Matrix GetLocalMatrix() const;
  Matrix GetLocalRotationMatrix() const;
  Vector GetWorldPosition() const;
  Matrix GetParentWorldMatrixInverse() const;
  Matrix GetParentWorldRotationMatrix() const;
  std::int32_t GetRotationOrder() const;

  // Local transform: L = T * Q * P * R * Sh * Sc * P^-1 with R the inverse of the Euler
  // matrix of "Rotation". None of these records undo or sends messages.
  void UpdateLocalMatrices();
  void UpdatePivotFromLocal();
  void UpdatePivotFromWorld();
  void ResetPivotTransform();
  void Translate(const Vector& offset);
  void MoveWorldPivot(const Vector& offset);
  void MultiplyScale(const Vector& factors);
  // The new rotation is EulerMatrix(angles, 0) * R: a zero delta keeps the rotation.
  void RotateByAngles(const Vector& angles);
  void RotateAroundAxis(const Vector& axis, double angle, const Vector& centre);
  void ScaleAroundPoint(const Vector& factors, const Vector& centre);

  // The transform commands: each records a snapshot into the command when there is one,
  // flags the node and updates its document. With bake, the channels reset go into the
  // geometry (TransformGeometry), so the shape keeps its place in the parent's space; with
  // all four channels, the pivots go back to the origin as well.
  static void ResetXForm(Node* node, bool bake, bool translation, bool rotation, bool scale, bool shear,
                         HistoryCommand* command);
  // Folds the pivot and its offset into the translation.
  void ResetPivot(HistoryCommand* command);
  // Moves the pivot to the centre of the cached local bounds, the origin when they are
  // not valid, keeping the node in place.
  void CenterPivot(HistoryCommand* command);

 private:
  // Gives every list whose entries all hold a valid link one more, empty entry.
  void AddFreeSourceRows();
  // Invalidates the source links, updates the document and tells the managers and views.
  void AnnounceSourceChange();
  static Node* NodeOfId(const Document* document, std::int32_t objectId);
  // Deletes a node made for a moment, whether or not it joined the store.
  static void DiscardOutsideStore(Node* node, ClassLibrary* library);
  Node* ListItem(std::int32_t listId, std::int32_t index) const;
  // Whether the listed node names this node as its owner.
  bool OwnsListItem(const Node* item) const;
  std::int32_t ListIndexOf(std::int32_t listId, const Node* node) const;
  Node* FindListItemById(std::int32_t listId, std::int32_t objectId) const;
  bool IsSelectedInDocument() const;
  void FoldSubtree(HistoryCommand* command, bool expand);

  friend class NodeWalk;

  // -1 unknown, else the cached generated flag.
  std::int32_t generatedCache = -1;
  // The last walk of each kind that reached this node.
  std::uint32_t walkStamps[kWalkKinds] = {};
};

}  // namespace QEL
