/*
 * Edits the stored polygon mesh of a node by vertices, edges or faces, and keeps the copies,
 * previews, counts and toolbar values derived from it in step. BeginEdit borrows the base mesh as
 * editMesh and EndEdit lets it go; the commands are answered only between the two. ExecuteCommand
 * picks an operation, which first snapshots the attribute tree for undo, then changes editMesh,
 * then calls FinishMeshEdit or FinishSelectionChange to rebuild the derived state. The selection
 * mode lives in the document's attributes, the mirror, subdivision and count values in the node's
 * own group, and the display options in one container shared by all editable nodes.
 */
#include "library/geometry/NodeSurfacePolyEdit.h"

#include <cmath>
#include <memory>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/geometry/MeshSelection.h"
#include "library/geometry/MeshVertexOps.h"
#include "library/geometry/Subdivide.h"
#include "library/gui/Dialog.h"
#include "library/gui/ColorPicker.h"
#include "library/geometry/SoftSelectionSettings.h"
#include "library/tools/Tool.h"

namespace QEL {

namespace {

// Ties the attribute id of a display option to the bit that UpdateMesh sets or clears in the
// mesh's edit flags.
struct EditOption {
  std::int32_t id;
  std::uint32_t editFlag;
};

// This table drives the options template, the check boxes, the test in OnAttributesChanged and the
// flags in UpdateMesh, so a new option needs only a row here. Its bit must differ from the others
// and from kEditShowWeights, which UpdateSelection keeps in the same flag word.
constexpr EditOption kEditOptions[] = {
    {NodeSurfacePolyEdit::kOptionVertexColorsId, 0x40}, {NodeSurfacePolyEdit::kOptionSecondEdgeColorsId, 0x80},
    {NodeSurfacePolyEdit::kOptionSeeThroughId, 0x100},  {NodeSurfacePolyEdit::kOptionTexturedId, 0x400},
    {NodeSurfacePolyEdit::kOptionNoCullingId, 0x200},
};

// The edit options are one container for all editable nodes; their template has no class
// of its own, so neither goes into the template registry.
std::unique_ptr<AttributeTemplate>& OptionsTemplate() {
  // A function-local static is constructed on the first call, so using it does not depend on the
  // start-up order of other source files.
  static std::unique_ptr<AttributeTemplate> instance;
  return instance;
}

// Empty until BuildAttributeTemplate succeeds and again after ReleaseEditOptions; readers get null
// through GetEditOptions and must allow for it.
std::unique_ptr<DataContainer>& OptionsContainer() {
  static std::unique_ptr<DataContainer> instance;
  return instance;
}

// The commands this node answers to. An id without a row makes IsCommandEnabled, IsCommandChecked
// and ExecuteCommand return false, whatever their switches hold. The last member says whether the
// command has a tick: IsCommandChecked turns away rows where it is false before it reaches its
// switch.
constexpr NodeSurfacePolyEdit::CommandRow kCommandRows[] = {
    {NodeSurfacePolyEdit::kSelectAll, 768, false},
    {NodeSurfacePolyEdit::kDeselectAll, 769, false},
    {NodeSurfacePolyEdit::kToggleAll, 770, false},
    {NodeSurfacePolyEdit::kDelete, 771, false},
    {NodeSurfacePolyEdit::kUnused1511, 778, false},
    {NodeSurfacePolyEdit::kSubdivisionLock, 779, true},
    {NodeSurfacePolyEdit::kVertexColors, 772, false},
    {NodeSurfacePolyEdit::kSeparate, 773, false},
    {NodeSurfacePolyEdit::kCombine, 774, false},
    {NodeSurfacePolyEdit::kUnused1516, 775, false},
    {NodeSurfacePolyEdit::kFlipFaces, 777, false},
    {NodeSurfacePolyEdit::kFlattenFaces, 776, false},
    {NodeSurfacePolyEdit::kShadingGroupUp, 803, false},
    {NodeSurfacePolyEdit::kShadingGroupDown, 804, false},
    {NodeSurfacePolyEdit::kSelectSameShaded, 805, false},
    {NodeSurfacePolyEdit::kMaterialFront, 800, false},
    {NodeSurfacePolyEdit::kMaterialBack, 801, false},
    {NodeSurfacePolyEdit::kMaterialRemove, 802, false},
    {NodeSurfacePolyEdit::kMirrorToggle, 240, true},
    {NodeSurfacePolyEdit::kMirrorAxisX, 241, true},
    {NodeSurfacePolyEdit::kMirrorAxisY, 242, true},
    {NodeSurfacePolyEdit::kMirrorAxisZ, 243, true},
    {NodeSurfacePolyEdit::kMirrorApply, 244, false},
    {NodeSurfacePolyEdit::kSubdivisionMore, 245, false},
    {NodeSurfacePolyEdit::kSubdivisionLess, 246, false},
    {NodeSurfacePolyEdit::kSubdivisionFreeze, 247, true},
    {NodeSurfacePolyEdit::kSubdivisionHideCage, 248, true},
    {NodeSurfacePolyEdit::kSubdivisionSelectedOnly, 249, true},
    {NodeSurfacePolyEdit::kSubdivisionApply, 250, false},
};

// Finds a row by linear search and returns the first match, so a command id should appear once in
// the table. Null means that the command is not one of this node's.
const NodeSurfacePolyEdit::CommandRow* FindCommandRow(std::int32_t commandId) {
  for (const auto& row : kCommandRows) {
    if (row.command == commandId) return &row;
  }
  return nullptr;
}

// The material the dispatcher assigns: the one selected material, -1 unless exactly one is.
std::int32_t GetSelectedMaterialId() {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  constexpr std::int32_t kMaterialSelection = 1;
  // With no material or with two selected the answer is -1, the same id that kMaterialRemove
  // passes to SetFacesMaterial.
  if (!library || library->GetSelectedCount(kMaterialSelection) != 1) return -1;
  BaseClass* material = library->GetSelected(kMaterialSelection, 0);
  return material ? material->GetObjectId() : -1;
}

// Reads the node's world matrix only after checking that the value exists and is a matrix.
// Otherwise the identity is used, and the world-space copies then coincide with the local mesh.
Matrix WorldMatrixOf(const Node& node) {
  const DataContainer* group = node.GetNodeGroup();
  const Data* value = group ? group->Find(Node::kWorldMatrixId) : nullptr;
  return value && value->GetKind() == DataKindMatrix ? group->GetMatrix(Node::kWorldMatrixId) : Matrix::Identity();
}

// A clone of the mesh under the matrix; null when memory runs out.
CustomDataSurfacePoly* TransformedClone(const CustomDataSurfacePoly& mesh, const Matrix& matrix) {
  // The cast relies on a mesh's Clone giving back a mesh. The caller owns the copy.
  auto* copy = static_cast<CustomDataSurfacePoly*>(mesh.Clone());
  if (copy) copy->Transform(matrix);
  return copy;
}

// Copies the soft selection settings into a plain struct for the weight computation; without
// settings the struct keeps its defaults. A stored distance of 1 means along the edges, and 0 or
// another number means straight.
SoftSelection ReadSoftSelection(const DataContainer* settings) {
  SoftSelection soft;
  if (!settings) return soft;
  soft.enabled = settings->GetBool(SoftSelectionSettings::kEnabledId);
  soft.distance = settings->GetInt32(SoftSelectionSettings::kDistanceId) == 1 ? SoftDistance::AlongEdges
                                                                                : SoftDistance::Straight;
  soft.falloff = settings->GetInt32(SoftSelectionSettings::kFalloffId);
  soft.radius = settings->GetFloat64(SoftSelectionSettings::kRadiusId);
  return soft;
}

// Index of the first element whose flags carry kSelected, or -1 when none does. It is a template
// so that vertices and faces can share it; the element type only needs a flags member.
template <typename Array>
std::int32_t FirstSelected(const Array& elements) {
  for (std::int32_t i = 0; i < elements.GetCount(); ++i) {
    if (elements[i].flags & MeshFlags::kSelected) return i;
  }
  return -1;
}

}  // namespace

// Gives out the static table itself and writes its length to count, so the caller must not free
// the rows.
const NodeSurfacePolyEdit::CommandRow* NodeSurfacePolyEdit::GetCommandRows(std::int32_t& count) {
  count = static_cast<std::int32_t>(sizeof(kCommandRows) / sizeof(kCommandRows[0]));
  return kCommandRows;
}

NodeSurfacePolyEdit::NodeSurfacePolyEdit() = default;

// The node owns the five derived meshes but not editMesh, which points at the base mesh held in
// the node's geometry. Deleting editMesh here would free that mesh a second time.
NodeSurfacePolyEdit::~NodeSurfacePolyEdit() { DeleteDerivedMeshes(); }

BaseClass* NodeSurfacePolyEdit::New() { return new (std::nothrow) NodeSurfacePolyEdit; }

NodeSurfacePolyEdit* NodeSurfacePolyEdit::Create(Document* document) {
  return static_cast<NodeSurfacePolyEdit*>(CreateOfClass(document, kClassId));
}

// Builds two templates: the registered one for the node's own group, and the unregistered one for
// the shared options. Returns false as soon as an allocation or the registration fails.
bool NodeSurfacePolyEdit::BuildAttributeTemplate() {
  auto* edit = new (std::nothrow) AttributeTemplate(u"Surface Poly Edit", kClassId);
  if (!edit) return false;
  edit->AddInt(kSelectedCountId, 0, 0, 0);
  edit->AddInt(kElementCountId, 0, 0, 0);
  edit->AddBool(kLockStateId, false);
  edit->AddInt(kShadingGroupId, 0, 0, 10000);
  edit->AddBool(kMirrorOnId, false);
  edit->AddInt(kMirrorAxisId, 0, 0, 6);
  // The upper limit of 6 levels agrees with IsCommandEnabled, which stops offering
  // kSubdivisionMore at 6.
  edit->AddInt(kSubdivisionLevelsId, 0, 0, 6);
  edit->AddBool(kSubdivisionFreezeId, false);
  edit->AddBool(kSubdivisionHideCageId, false);
  edit->AddBool(kSubdivisionSelectedOnlyId, false);
  if (!RegisterTemplate(edit)) return false;

  std::unique_ptr<AttributeTemplate> options(new (std::nothrow) AttributeTemplate(u"Undefined", -1));
  if (!options) return false;
  for (const EditOption& option : kEditOptions) options->AddBool(option.id, false);
  std::unique_ptr<DataContainer> container(options->CreateContainer());
  if (!container) return false;
  // Both objects exist before either is stored, so a failure above leaves the shared pair as it
  // was, and the local owners free what had been made.
  OptionsTemplate() = std::move(options);
  OptionsContainer() = std::move(container);
  return true;
}

// Frees the container before the template it was created from. Afterwards GetEditOptions returns
// null, which UpdateMesh treats as all options off.
void NodeSurfacePolyEdit::ReleaseEditOptions() {
  OptionsContainer().reset();
  OptionsTemplate().reset();
}

AttributeTemplate* NodeSurfacePolyEdit::GetPolyEditTemplate() { return FindTemplate(kClassId); }
DataContainer* NodeSurfacePolyEdit::GetEditOptions() { return OptionsContainer().get(); }
const AttributeTemplate* NodeSurfacePolyEdit::GetEditOptionsTemplate() { return OptionsTemplate().get(); }

// A checked downcast that accepts null. It compares the exact class id, so an object of another
// class, even a related polygon surface, gives null.
NodeSurfacePolyEdit* NodeSurfacePolyEdit::FromObject(BaseClass* object) {
  return object && object->GetClassId() == kClassId ? static_cast<NodeSurfacePolyEdit*>(object) : nullptr;
}

String NodeSurfacePolyEdit::GetClassName() const { return u"NodeSurfacePolyEdit"; }
std::int32_t NodeSurfacePolyEdit::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyEdit::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeSurfacePolyEdit::GetClassLevel() const { return ClassLevel::Fourth; }
std::int32_t NodeSurfacePolyEdit::GetIconId() const { return kIconId; }

// The base Init has to come first, because the attribute tree is used right after it without a
// null check. The node's own group is then added under kGroupKey, and an empty array for the
// material links is put into it; false if a step fails.
bool NodeSurfacePolyEdit::Init() {
  if (!NodeSurfacePoly::Init()) return false;
  AttributeTemplate* editTemplate = GetPolyEditTemplate();
  DataContainer* group = editTemplate ? editTemplate->CreateContainer() : nullptr;
  if (!group || !GetAttributeTree()->SetContainer(kGroupKey, group)) return false;
  auto* links = new (std::nothrow) ArrayPtr<Data>;
  return links && group->SetArray(kMaterialLinksId, links);
}

Dialog* NodeSurfacePolyEdit::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NodeSurfacePoly::BuildDialog(window, parent);
  if (dialog) BuildEditOptionsPanel(*dialog, parent);
  return dialog;
}

// SetData turns the dialog from the node's attributes to the shared options and has to precede the
// check boxes, which are given only an id. Ticking one therefore changes the option for all
// editable nodes, and controls added later need their own SetData call.
void NodeSurfacePolyEdit::BuildEditOptionsPanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetEditOptions(), GetEditOptionsTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, 0x5A00, Dialog::kGroupOuter);
  Control* section = dialog.AddSection(group, 0x5A10, nullptr);
  for (const EditOption& option : kEditOptions) dialog.AddCheckBox(section, option.id);
}

// Editing starts only if a component mode is already set; in object mode (0) the node stays out of
// it.
void NodeSurfacePolyEdit::OnWindowAttached(Window*) {
  if (GetMeshSelectionMode() != 0) BeginEdit();
}

void NodeSurfacePolyEdit::OnWindowDetached(Window*) { EndEdit(); }

// 0 is object mode, 1 vertices, 2 edges and 3 faces. The value belongs to the document, so nodes
// in one document share it; without a document or its attributes the answer is 0.
std::int32_t NodeSurfacePolyEdit::GetMeshSelectionMode() const {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  return attributes ? attributes->GetInt32(kDocumentSelectionModeId) : 0;
}

// Nonzero makes the selection centre, pivot and normal pass in mesh space, without the world
// matrix.
std::int32_t NodeSurfacePolyEdit::GetEditLocalMeshFlag() const {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  return attributes ? attributes->GetInt32(kDocumentLocalMeshId) : 0;
}

// The four accessors below tolerate a missing group: reads then give false or 0, and writes are
// dropped without notice.
bool NodeSurfacePolyEdit::GetAttributeBool(std::int32_t id) const {
  const DataContainer* group = GetLevel4Attributes();
  return group && group->GetBool(id);
}

std::int32_t NodeSurfacePolyEdit::GetAttributeInt32(std::int32_t id) const {
  const DataContainer* group = GetLevel4Attributes();
  return group ? group->GetInt32(id) : 0;
}

void NodeSurfacePolyEdit::SetAttributeBool(std::int32_t id, bool value) {
  if (DataContainer* group = GetLevel4Attributes()) group->SetBool(id, value);
}

void NodeSurfacePolyEdit::SetAttributeInt32(std::int32_t id, std::int32_t value) {
  if (DataContainer* group = GetLevel4Attributes()) group->SetInt32(id, value);
}

// isBool selects the kind of value written, so it must agree with how the attribute is read back:
// 1 is stored as true with isBool and as the number 1 without it.
void NodeSurfacePolyEdit::SetDocumentValue(std::int32_t id, std::int32_t value, bool isBool) {
  Document* document = GetDocument();
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  if (!attributes) return;
  if (isBool) attributes->SetBool(id, value != 0);
  else attributes->SetInt32(id, value);
}

// Resetting each pointer after the delete lets this run again from EndEdit, OnAttributesRestored
// and the destructor in turn; deleting null does nothing.
void NodeSurfacePolyEdit::DeleteDerivedMeshes() {
  for (CustomDataSurfacePoly** mesh :
       {&worldMesh, &mirrorPreview, &mirrorPreviewWorld, &subdivisionPreview, &subdivisionPreviewWorld}) {
    delete *mesh;
    *mesh = nullptr;
  }
}

// Sets the editing state before it looks for a mesh. A node without a base mesh is therefore
// editing with a null editMesh, which is why the operations test editMesh as well.
void NodeSurfacePolyEdit::BeginEdit() {
  editing = true;
  SetDocumentValue(kDocumentEditingId, 1, true);
  SetDocumentValue(kDocumentEditKindId, kEditKindMesh, false);
  editMesh = GetBaseMesh();
  if (!editMesh) return;
  editMesh->SetDirty(true);
  // Comes first because RefreshAfterMeshChange updates neither the selection weights nor the
  // shading group shown in the toolbar.
  UpdateSelection();
  RefreshAfterMeshChange();
}

// Does nothing unless an edit is open, so detaching a window that never started one leaves the
// document values and the toolbar alone.
void NodeSurfacePolyEdit::EndEdit() {
  if (!editing) return;
  DeleteDerivedMeshes();
  if (editMesh) editMesh->SetDirty(true);
  // Undo may replace the base mesh while the node is not edited: no stale pointer stays.
  editMesh = nullptr;
  editing = false;
  // Marks the whole node as changed before the library update further down, so that the update
  // finds it in need of evaluation.
  SetChangeFlags(kAllChanged);
  SetDocumentValue(kDocumentEditingId, 0, true);
  SetDocumentValue(kDocumentEditKindId, 0, false);
  Document* document = GetDocument();
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->Update();
  // No node is being edited through this one now, so the toolbar's figures go back to 0.
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_TOTAL, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_CURVES_MIDPOINTS, 0);
}

// Outside an edit the base class handles the restore. During one, the restored attributes may hold
// a different mesh object, so editMesh is fetched again before anything reads through the old
// pointer.
void NodeSurfacePolyEdit::OnAttributesRestored(std::int32_t recordKind) {
  if (!editing) {
    NodeSurfacePoly::OnAttributesRestored(recordKind);
    return;
  }
  editMesh = GetBaseMesh();
  if (!editMesh) {
    // Copies of a mesh the restored attributes no longer hold.
    DeleteDerivedMeshes();
    return;
  }
  editMesh->SetDirty(true);
  // RefreshAfterRestore does not compute normals itself, yet it copies the mesh and sums its
  // normals, so they must be right before the call.
  editMesh->ComputeNormals(GetSmoothingAngle());
  RefreshAfterRestore();
}

// Rebuilds everything that depends on the selection as well as on the mesh. It differs from
// RefreshAfterMeshChange in that it also updates weights and centre, but leaves the normals to the
// caller. The mirror preview must precede the subdivision preview, which starts from it.
void NodeSurfacePolyEdit::RefreshAfterRestore() {
  UpdateSelection();
  UpdateMesh(true);
  UpdateMirrorPreview();
  UpdateSubdivisionPreview();
  UpdateSelectionCenter();
  UpdateSelectionNormal();
  UpdateSelectionCounts();
  StoreLockState();
}

// parts is a set of bits: 1 for the transform, 2 for the geometry, 4 for a rebuild. The rebuild
// bit only qualifies the geometry bit: 6 evaluates with a rebuild, 2 without, and 4 alone
// evaluates no geometry.
void NodeSurfacePolyEdit::EvaluateParts(std::int32_t parts) {
  constexpr std::int32_t kTransform = 1;
  constexpr std::int32_t kGeometry = 2;
  constexpr std::int32_t kRebuild = 4;
  if (parts & kTransform) UpdateTransform();
  if (editing && editMesh) {
    RefreshAfterMeshChange();
  }
  if (parts & kTransform) UpdateTransform();
  if (parts & kGeometry) EvaluateGeometry((parts & kRebuild) != 0);
}

// A changed display option reaches the mesh only through the edit flags set in UpdateMesh, so it
// needs a full refresh here. The base class is told of the change in either case.
void NodeSurfacePolyEdit::OnAttributesChanged(std::int32_t attributeId) {
  bool isOption = false;
  for (const EditOption& option : kEditOptions) isOption = isOption || option.id == attributeId;
  if (isOption && editing && editMesh) FinishMeshEdit();
  NodeSurfacePoly::OnAttributesChanged(attributeId);
}

// Hands back the geometry the node already has, even when a rebuild is asked for: the edited mesh
// is the source itself, and there are no parameters to generate it from.
CustomData* NodeSurfacePolyEdit::BuildGeometry(bool) { return GetGeometry(); }

// Writes the matrix into the stored vertex positions instead of the node's transform, then
// recomputes the normals because the faces may have turned. Without a mesh or a position channel
// nothing happens.
void NodeSurfacePolyEdit::TransformGeometry(const Matrix& matrix) {
  CustomDataSurfacePoly* mesh = GetBaseMesh();
  SurfaceChannel* positions = mesh ? mesh->GetChannel(CustomDataSurfacePoly::SlotPositions) : nullptr;
  if (!positions) return;
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    // A separate result keeps the source vector intact while its transformed components are being
    // computed.
    Vector out;
    Matrix::TransformVector(out, matrix, positions->values[i]);
    positions->values[i] = out;
  }
  mesh->ComputeNormals(GetSmoothingAngle());
}

// Answers from the stored count and not from the mesh, so it is as current as the last
// UpdateSelectionCounts.
bool NodeSurfacePolyEdit::HasSelectedComponents() { return GetAttributeInt32(kSelectedCountId) > 0; }
bool NodeSurfacePolyEdit::IsEditable() const { return true; }
bool NodeSurfacePolyEdit::EditsComponents() { return true; }
bool NodeSurfacePolyEdit::StoresGeometry() { return true; }

// Upkeep.

void NodeSurfacePolyEdit::UpdateMesh(bool final) {
  if (!editMesh) return;
  // Starts from the present flags so that bits outside the option table, such as kEditShowWeights,
  // survive. With the option for 0x400 on and the rest off, 0x400 is set and 0x40, 0x80, 0x100 and
  // 0x200 are cleared.
  std::uint32_t flags = editMesh->GetEditFlags();
  const DataContainer* options = GetEditOptions();
  for (const EditOption& option : kEditOptions) {
    if (options && options->GetBool(option.id)) flags |= option.editFlag;
    else flags &= ~option.editFlag;
  }
  editMesh->SetEditFlags(flags);

  Document* document = GetDocument();
  const bool hover = document && document->IsHoverHighlightActive();
  const std::int32_t mode = GetMeshSelectionMode();
  const auto mark = [&](auto& elements, std::int32_t elementMode) {
    // Records are written only where their marks change: between drag steps they seldom do.
    for (std::int32_t i = 0; i < elements.GetCount(); ++i) {
      auto& element = elements[i];
      // Clears the three marks handled here and keeps the other display bits. Selected and hot are
      // then set only for the element kind of the current mode: in mode 2 a selected vertex keeps
      // its kSelected flag but is not marked for display.
      std::uint32_t marks =
          element.displayFlags & ~(MeshDisplayFlags::kShown | MeshDisplayFlags::kSelected | MeshDisplayFlags::kHot);
      if (hover && mode == elementMode && i == hotElement) marks |= MeshDisplayFlags::kHot;
      marks |= MeshDisplayFlags::kShown;
      if ((element.flags & MeshFlags::kSelected) && mode == elementMode) marks |= MeshDisplayFlags::kSelected;
      if (marks != element.displayFlags) element.displayFlags = marks;
    }
  };
  mark(editMesh->GetVertices(), 1);
  mark(editMesh->GetEdges(), 2);
  mark(editMesh->GetFaces(), 3);

  editMesh->SetDirty(true);
  // The evaluated mesh is reached through its own accessor and flagged separately, since it need
  // not be the same object as the base mesh.
  if (CustomDataSurfacePoly* evaluated = GetMesh()) evaluated->SetDirty(true);
  // Only a final update drops the accelerator; a caller passing false for a step of a drag keeps
  // it until the drag is done.
  if (final) editMesh->ReleaseAccelerator();
  // The copy goes into the storage of the last one: every drag step refreshes it, and the
  // mesh rarely changes size between steps.
  if (!worldMesh) worldMesh = new (std::nothrow) CustomDataSurfacePoly;
  if (!worldMesh) return;
  worldMesh->CopyTransformedFrom(*editMesh, WorldMatrixOf(*this));
}

// Recomputes the weights of the components for the current mode and soft selection. The same call
// yields the shading group of the selection, which goes to the node's attribute and to the toolbar
// together.
void NodeSurfacePolyEdit::UpdateSelection() {
  if (!editMesh || !editMesh->GetChannel(CustomDataSurfacePoly::SlotPositions)) return;
  const SoftSelection soft = ReadSoftSelection(SoftSelectionSettings::Get());
  const std::int32_t group =
      UpdateSelectionWeights(*editMesh, static_cast<ComponentMode>(GetMeshSelectionMode()), soft);
  SetAttributeInt32(kShadingGroupId, group);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SHADING, group);
  // The bit is cleared first and set again only if soft selection is on and its weights are to be
  // shown, so switching off either one hides them.
  std::uint32_t flags = editMesh->GetEditFlags() & ~kEditShowWeights;
  const DataContainer* settings = SoftSelectionSettings::Get();
  if (soft.enabled && settings && settings->GetBool(SoftSelectionSettings::kShowWeightsId)) flags |= kEditShowWeights;
  editMesh->SetEditFlags(flags);
}

// The result is kept in mesh space; GetSelectionCenter applies the world matrix when a caller
// wants it. Without an edit mesh or positions the last centre stays.
void NodeSurfacePolyEdit::UpdateSelectionCenter() {
  if (!editMesh || !editMesh->GetChannel(CustomDataSurfacePoly::SlotPositions)) return;
  selectionCenter = ComputeSelectionCenter(*editMesh, static_cast<ComponentMode>(GetMeshSelectionMode()));
}

void NodeSurfacePolyEdit::UpdateSelectionNormal() {
  if (!editMesh || !editMesh->GetChannel(CustomDataSurfacePoly::SlotPositions)) return;
  // Cleared up front, so object mode, an empty selection and normals that cancel out all leave a
  // zero vector.
  selectionNormal = Vector{0.0, 0.0, 0.0, 0.0};
  Vector sum{0.0, 0.0, 0.0, 0.0};
  const auto add = [&sum](const Vector& n) {
    sum.x += n.x;
    sum.y += n.y;
    sum.z += n.z;
  };
  const std::int32_t positionCount = editMesh->GetChannel(CustomDataSurfacePoly::SlotPositions)->values.GetCount();
  switch (GetMeshSelectionMode()) {
    case 1: {
      const VertexArray& vertices = editMesh->GetVertices();
      for (std::int32_t i = 0; i < vertices.GetCount() && i < positionCount; ++i) {
        if (vertices[i].flags & MeshFlags::kSelected) add(editMesh->GetVertexNormal(i));
      }
      break;
    }
    case 2: {
      const EdgeArray& edges = editMesh->GetEdges();
      for (std::int32_t i = 0; i < edges.GetCount(); ++i) {
        const MeshEdge& edge = edges[i];
        if (!(edge.flags & MeshFlags::kSelected)) continue;
        // An edge has no normal of its own here, so those of its two ends are added. A vertex
        // shared by two selected edges counts twice, which weights the sum towards it. Ends
        // outside the position array are skipped.
        for (std::int32_t end : {edge.vertex0, edge.vertex1}) {
          if (end >= 0 && end < positionCount) add(editMesh->GetVertexNormal(end));
        }
      }
      break;
    }
    case 3: {
      const FaceArray& faces = editMesh->GetFaces();
      for (std::int32_t i = 0; i < faces.GetCount(); ++i) {
        if (faces[i].flags & MeshFlags::kSelected) add(editMesh->GetFaceNormal(i));
      }
      break;
    }
    default:
      return;
  }
  // Scales the sum to length 1: normals (0,0,1) and (1,0,0) add up to (1,0,1) with length about
  // 1.414, giving about (0.707,0,0.707). The test avoids a division by zero.
  const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
  if (length > 0.0) selectionNormal = Vector{sum.x / length, sum.y / length, sum.z / length, 0.0};
}

// Throws the old previews away and builds new ones, so turning the mirror off also removes them.
// The second copy is the first under the node's world matrix; if it cannot be made, the local
// preview remains alone.
void NodeSurfacePolyEdit::UpdateMirrorPreview() {
  delete mirrorPreview;
  delete mirrorPreviewWorld;
  mirrorPreview = nullptr;
  mirrorPreviewWorld = nullptr;
  if (!editMesh || !GetAttributeBool(kMirrorOnId)) return;
  mirrorPreview = static_cast<CustomDataSurfacePoly*>(editMesh->Clone());
  if (!mirrorPreview) return;
  mirrorPreview->Mirror(GetAttributeInt32(kMirrorAxisId), false);
  mirrorPreview->SetDirty(true);
  mirrorPreviewWorld = TransformedClone(*mirrorPreview, WorldMatrixOf(*this));
}

void NodeSurfacePolyEdit::UpdateSubdivisionPreview() {
  delete subdivisionPreview;
  delete subdivisionPreviewWorld;
  subdivisionPreview = nullptr;
  subdivisionPreviewWorld = nullptr;
  // The level count is sent to the toolbar even when there is no mesh to preview, so the display
  // follows the attribute.
  const std::int32_t levels = GetAttributeInt32(kSubdivisionLevelsId);
  const bool freeze = GetAttributeBool(kSubdivisionFreezeId);
  const bool selectedOnly = GetAttributeBool(kSubdivisionSelectedOnlyId);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SUBDIVISION, levels);
  if (!editMesh) return;
  // The preview of a mirrored mesh shows the welded whole.
  constexpr double kMirrorTolerance = static_cast<double>(0.01f);
  // An existing mirror preview serves as the sign that the mirror is on, hence UpdateMirrorPreview
  // has to run before this method. If the mirrored mesh cannot be built, the edit mesh alone is
  // subdivided.
  std::unique_ptr<CustomDataSurfacePoly> mirrored(
      mirrorPreview ? BuildMirroredMesh(GetAttributeInt32(kMirrorAxisId), kMirrorTolerance) : nullptr);
  const CustomDataSurfacePoly* source = mirrored ? mirrored.get() : editMesh;
  // A preview past the mesh budget is not built; the mesh shows without one.
  const SubdividedSize size = PredictSubdivision(*source, levels);
  // The size for the requested levels is predicted and checked before any step runs, so an
  // oversized preview costs no subdivision work. At level 0 the budget is not touched.
  MeshBudget budget;
  if (levels > 0 && !budget.Take(size.points, size.faces)) {
    budget.Report(u"Subdivision Preview", GetName());
    return;
  }
  std::unique_ptr<CustomDataSurfacePoly> result;
  for (std::int32_t step = 0; step < levels; ++step) {
    // Each pass refines the result of the one before. The new mesh must be complete before result
    // takes it, because that assignment frees the mesh source still points to; source is
    // redirected straight after. If a pass fails the method returns with no preview, not one of
    // fewer levels.
    std::unique_ptr<CustomDataSurfacePoly> next(SubdivideMesh(*source, 1.0, true, freeze, !selectedOnly));
    if (!next) return;
    result = std::move(next);
    source = result.get();
  }
  // Null when levels is 0, since the loop did not run.
  if (!result) return;
  subdivisionPreview = result.release();
  subdivisionPreview->SetDirty(true);
  subdivisionPreviewWorld = TransformedClone(*subdivisionPreview, WorldMatrixOf(*this));
}

// Counts the elements of the current mode, then stores the numbers and sends them to the toolbar.
// IsCommandEnabled and HasSelectedComponents read the stored number, so they depend on this call
// after a change of selection.
void NodeSurfacePolyEdit::UpdateSelectionCounts() {
  if (!editMesh) return;
  const SelectionCounts counts = CountSelection(*editMesh, static_cast<ComponentMode>(GetMeshSelectionMode()));
  SetAttributeInt32(kSelectedCountId, counts.selected);
  SetAttributeInt32(kElementCountId, counts.total);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT, counts.selected);
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_TOTAL, counts.total);
}

// The pointer leads into the mesh's own array, so it should not be kept across an operation that
// adds or removes vertices.
MeshVertex* NodeSurfacePolyEdit::FindFirstSelectedVertex() const {
  if (!editMesh) return nullptr;
  const std::int32_t i = FirstSelected(editMesh->GetVertices());
  return i < 0 ? nullptr : &editMesh->GetVertices()[i];
}

MeshFace* NodeSurfacePolyEdit::FindFirstSelectedFace() const {
  if (!editMesh) return nullptr;
  const std::int32_t i = FirstSelected(editMesh->GetFaces());
  return i < 0 ? nullptr : &editMesh->GetFaces()[i];
}

// Stores the pivot in mesh space. A world-space point goes through the inverse world matrix: for a
// node moved by (10,0,0) the point (12,0,0) is stored as (2,0,0), and GetSelectionCenter(false)
// returns (12,0,0) again.
void NodeSurfacePolyEdit::SetSelectionPivot(const Vector& point, bool local) {
  if (local || GetEditLocalMeshFlag() != 0) {
    selectionCenter = point;
    return;
  }
  Matrix inverse = WorldMatrixOf(*this);
  inverse.InvertAffine();
  Matrix::TransformVector(selectionCenter, inverse, point);
}

Vector NodeSurfacePolyEdit::GetSelectionCenter(bool local) const {
  if (local || GetEditLocalMeshFlag() != 0) return selectionCenter;
  Vector out;
  Matrix::TransformVector(out, WorldMatrixOf(*this), selectionCenter);
  return out;
}

Vector NodeSurfacePolyEdit::GetSelectionNormal() const {
  if (GetEditLocalMeshFlag() != 0) return selectionNormal;
  Vector out;
  Matrix::TransformVector(out, WorldMatrixOf(*this), selectionNormal);
  return out;
}

// The first selected vertex speaks for the whole selection; with none selected the state is false.
// SubdivisionLockVertices and the tick of kSubdivisionLock both read this value.
void NodeSurfacePolyEdit::StoreLockState() {
  const MeshVertex* first = FindFirstSelectedVertex();
  SetAttributeBool(kLockStateId, first && (first->flags & MeshFlags::kLocked));
}

void NodeSurfacePolyEdit::SendClosingMessages() {
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, GetObjectId());
  SendMessage(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

// Brings the derived state up to date after the mesh changed; editMesh must not be null, which the
// callers check. Normals come first because the world copy, the previews and the selection normal
// are made from the mesh afterwards.
void NodeSurfacePolyEdit::RefreshAfterMeshChange() {
  editMesh->ComputeNormals(GetSmoothingAngle());
  UpdateMesh(true);
  UpdateMirrorPreview();
  UpdateSubdivisionPreview();
  UpdateSelectionNormal();
  UpdateSelectionCounts();
  StoreLockState();
}

// The usual end of an operation that altered the mesh or a preview setting: refresh first, then
// tell the interface, so that the panels and views read the new values.
void NodeSurfacePolyEdit::FinishMeshEdit() {
  if (!editMesh) return;
  RefreshAfterMeshChange();
  SendClosingMessages();
}

// The counterpart of FinishMeshEdit for changes of selection only: weights and centre are renewed,
// normals are not.
void NodeSurfacePolyEdit::FinishSelectionChange() {
  if (!editMesh) return;
  RefreshAfterRestore();
  SendClosingMessages();
}

// History.

HistoryCommand* NodeSurfacePolyEdit::PrepareAttributesChange(String label) {
  // Takes a copy of the whole attribute tree as it is now, so it has to run before the change that
  // the undo step is meant to reverse.
  DataContainer* tree = GetAttributeTree();
  if (!tree) return nullptr;
  auto* command = new (std::nothrow) HistoryCommand(label);
  DataContainer* saved = command ? tree->Clone() : nullptr;
  // Each allocation is tried only if the one before succeeded, so the single test of record covers
  // them all. On failure both earlier objects are deleted, and either may be null.
  auto* record = saved ? new (std::nothrow) HistoryData(label, tree, saved, GetObjectId(), GetClassId(),
                                                        HistoryData::kSnapshot)
                       : nullptr;
  if (!record) {
    delete saved;
    delete command;
    return nullptr;
  }
  command->AddData(record);
  return command;
}

// Takes the command off the caller's hands: it goes to the history, or is deleted when nothing
// changed or there is no history. The caller must not delete it afterwards.
void NodeSurfacePolyEdit::CommitAttributesChange(HistoryCommand* command, bool changed) {
  if (!command) return;
  Document* current = Services().GetCurrentDocument();
  ManagerHistory* history = current ? current->GetHistory() : nullptr;
  if (!changed || !history) {
    delete command;
    return;
  }
  history->PushUndo(command);
}

HistoryCommand* NodeSurfacePolyEdit::RecordAttributesChange(String label) {
  Document* current = Services().GetCurrentDocument();
  // Tested before the snapshot, which saves a useless copy of the tree and makes sure that
  // CommitAttributesChange does not delete the command returned below.
  if (!current || !current->GetHistory()) return nullptr;
  HistoryCommand* command = PrepareAttributesChange(label);
  CommitAttributesChange(command, true);
  // The command is already in the history, so the caller must not free it. Null means no undo step
  // was made; the operations in this class go ahead regardless.
  return command;
}

// Whole-selection operations.

void NodeSurfacePolyEdit::ChangeAllSelection(std::int32_t change, std::int32_t mode) {
  // By change (select, deselect, toggle) and mode (vertices, edges, faces).
  static constexpr const char16_t* kLabels[3][3] = {
      {u"Select All Vertices", u"Select All Edges", u"Select All Faces"},
      {u"Deselect All Vertices", u"Deselect All Edges", u"Deselect All Faces"},
      {u"Toggle All Vertices", u"Toggle All Edges", u"Toggle All Faces"},
  };
  // Guards the label table as well as the mesh: change indexes its rows and mode - 1 its columns.
  // Change 1 in mode 3 reads kLabels[1][2], "Deselect All Faces", while mode 0 is stopped here.
  if (!editMesh || change < 0 || change > 2 || mode < 1 || mode > 3) return;
  RecordAttributesChange(kLabels[change][mode - 1]);
  ChangeSelection(*editMesh, static_cast<ComponentMode>(mode), static_cast<SelectionChange>(change));
  FinishSelectionChange();
}

namespace {
// These values index the label rows and are cast back to SelectionChange, so the enum has to keep
// select, deselect and toggle at 0, 1 and 2.
constexpr std::int32_t kSelect = static_cast<std::int32_t>(SelectionChange::Select);
constexpr std::int32_t kDeselect = static_cast<std::int32_t>(SelectionChange::Deselect);
constexpr std::int32_t kToggle = static_cast<std::int32_t>(SelectionChange::Toggle);
}  // namespace

void NodeSurfacePolyEdit::SelectAllVertices() { ChangeAllSelection(kSelect, 1); }
void NodeSurfacePolyEdit::SelectAllEdges() { ChangeAllSelection(kSelect, 2); }
void NodeSurfacePolyEdit::SelectAllFaces() { ChangeAllSelection(kSelect, 3); }
void NodeSurfacePolyEdit::DeselectAllVertices() { ChangeAllSelection(kDeselect, 1); }
void NodeSurfacePolyEdit::DeselectAllEdges() { ChangeAllSelection(kDeselect, 2); }
void NodeSurfacePolyEdit::DeselectAllFaces() { ChangeAllSelection(kDeselect, 3); }
void NodeSurfacePolyEdit::ToggleAllVertices() { ChangeAllSelection(kToggle, 1); }
void NodeSurfacePolyEdit::ToggleAllEdges() { ChangeAllSelection(kToggle, 2); }
void NodeSurfacePolyEdit::ToggleAllFaces() { ChangeAllSelection(kToggle, 3); }

// Vertex operations.

template <typename Change>
void NodeSurfacePolyEdit::RunVertexOperation(const char16_t* label, Change change) {
  // Shared frame of the vertex operations: record, change, refresh. The change returns whether the
  // refresh is needed; the undo step is recorded before it runs and stays even if it returns
  // false.
  if (!editMesh) return;
  RecordAttributesChange(label);
  if (change(*editMesh)) FinishMeshEdit();
}

void NodeSurfacePolyEdit::DeleteVertices() {
  RunVertexOperation(u"Delete Vertices", [](CustomDataSurfacePoly& mesh) {
    DeleteSelectedVertices(mesh);
    return true;
  });
}

void NodeSurfacePolyEdit::SubdivisionLockVertices() {
  // The stored state comes from the first selected vertex and decides for all of them. If that one
  // is locked the whole selection is unlocked, otherwise it is locked, so a mixed selection ends
  // up uniform.
  const bool unlock = GetAttributeBool(kLockStateId);
  RunVertexOperation(u"Subdivision Lock Vertices", [unlock](CustomDataSurfacePoly& mesh) {
    LockSelectedVertices(mesh, unlock);
    return true;
  });
}

void NodeSurfacePolyEdit::ChangeVerticesColors() {
  if (!editMesh) return;
  const Color start = FirstSelectedVertexColor(*editMesh);
  Color chosen = start;
  // The dialog runs before the undo step is recorded, so cancelling leaves neither a change nor an
  // entry in the history.
  if (ColorPicker::Run(start, chosen) != ColorPicker::kResultOk) return;
  RecordAttributesChange(u"Change Vertices Colors");
  ColorSelectedVertices(*editMesh, chosen);
  FinishMeshEdit();
}

void NodeSurfacePolyEdit::CombineVertices() {
  RunVertexOperation(u"Combine Vertices", [](CustomDataSurfacePoly& mesh) {
    CombineSelectedVertices(mesh);
    return true;
  });
}

void NodeSurfacePolyEdit::SeparateVertices() {
  // Without positions the step stays recorded and nothing else happens.
  RunVertexOperation(u"Separate Vertices", [](CustomDataSurfacePoly& mesh) {
    if (!mesh.GetChannel(CustomDataSurfacePoly::SlotPositions)) return false;
    SeparateSelectedVertices(mesh);
    return true;
  });
}

// Command dispatch.

bool NodeSurfacePolyEdit::IsCommandEnabled(std::int32_t commandId, bool* enabled) {
  // The return value says whether the command is this node's at all, and *enabled whether it can
  // be used now. A false return leaves *enabled untouched.
  if (!editing || !FindCommandRow(commandId)) return false;
  const std::int32_t mode = GetMeshSelectionMode();
  const std::int32_t count = GetAttributeInt32(kSelectedCountId);
  const DataContainer* group = GetLevel4Attributes();
  const Data* shading = group ? group->Find(kShadingGroupId) : nullptr;
  const bool mirrorOn = GetAttributeBool(kMirrorOnId);
  const std::int32_t levels = GetAttributeInt32(kSubdivisionLevelsId);
  // Looks at the faces themselves and not at the stored count, so flipping, flattening and
  // material commands need a face that is selected at this moment.
  const bool faceSelected = mode == 3 && FindFirstSelectedFace() != nullptr;
  bool answer = false;
  switch (commandId) {
    case kSelectAll:
    case kDeselectAll:
    case kToggleAll:
      answer = mode != 0;
      break;
    case kDelete:
      answer = count > 0;
      break;
    case kSubdivisionLock:
    case kVertexColors:
    case kCombine:
      answer = count > 0 && mode == 1;
      break;
    case kSeparate:
      // Matches ExecuteCommand, which separates vertices in mode 1 and splits faces in mode 3 but
      // has nothing for edges.
      answer = count > 0 && (mode == 1 || mode == 3);
      break;
    case kFlipFaces:
    case kFlattenFaces:
    case kMaterialFront:
    case kMaterialBack:
    case kMaterialRemove:
      answer = faceSelected;
      break;
    case kShadingGroupUp:
      answer = mode == 3 && (!shading || GetAttributeInt32(kShadingGroupId) <= 255);
      break;
    case kShadingGroupDown:
      // Offered from group 1 upwards, so a step down ends at 0 at the lowest.
      answer = mode == 3 && GetAttributeInt32(kShadingGroupId) >= 1;
      break;
    case kSelectSameShaded:
      answer = mode == 3;
      break;
    case kMirrorToggle:
      answer = true;
      break;
    case kMirrorAxisX:
    case kMirrorAxisY:
    case kMirrorAxisZ:
    case kMirrorApply:
      answer = mirrorOn;
      break;
    case kSubdivisionMore:
      // At 5 levels one more step is offered and leads to 6, the limit of the attribute.
      answer = levels < 6;
      break;
    case kSubdivisionLess:
    case kSubdivisionFreeze:
    case kSubdivisionHideCage:
    case kSubdivisionSelectedOnly:
    case kSubdivisionApply:
      answer = levels > 0;
      break;
    default:
      answer = false;
      break;
  }
  if (enabled) *enabled = answer;
  return true;
}

bool NodeSurfacePolyEdit::IsCommandChecked(std::int32_t commandId, bool* checked) {
  const CommandRow* row = FindCommandRow(commandId);
  // False also for a command of this node that carries no tick; *checked is then left alone.
  if (!editing || !row || !row->ticked) return false;
  bool answer = false;
  switch (commandId) {
    case kSubdivisionLock:
      answer = GetAttributeBool(kLockStateId);
      break;
    case kMirrorToggle:
      answer = GetAttributeBool(kMirrorOnId);
      break;
    case kMirrorAxisX:
    case kMirrorAxisY:
    case kMirrorAxisZ:
      // The axis is stored as the distance from kMirrorAxisX, giving 0, 1 and 2 for X, Y and Z.
      // The three ids must stay consecutive in that order, here and in ExecuteRefreshCommand.
      answer = GetAttributeInt32(kMirrorAxisId) == commandId - kMirrorAxisX;
      break;
    case kSubdivisionFreeze:
      answer = GetAttributeBool(kSubdivisionFreezeId);
      break;
    case kSubdivisionHideCage:
      answer = GetAttributeBool(kSubdivisionHideCageId);
      break;
    case kSubdivisionSelectedOnly:
      answer = GetAttributeBool(kSubdivisionSelectedOnlyId);
      break;
    default:
      break;
  }
  if (checked) *checked = answer;
  return true;
}

// The commands that only change an attribute of the node, followed by the refresh.
bool NodeSurfacePolyEdit::ExecuteRefreshCommand(std::int32_t commandId) {
  switch (commandId) {
    case kMirrorToggle:
      SetAttributeBool(kMirrorOnId, !GetAttributeBool(kMirrorOnId));
      break;
    case kMirrorAxisX:
    case kMirrorAxisY:
    case kMirrorAxisZ:
      SetAttributeInt32(kMirrorAxisId, commandId - kMirrorAxisX);
      break;
    case kSubdivisionMore:
      // Neither this step nor the one down tests the range; IsCommandEnabled offers them only
      // below 6 and above 0, so it should be asked first.
      SetAttributeInt32(kSubdivisionLevelsId, GetAttributeInt32(kSubdivisionLevelsId) + 1);
      break;
    case kSubdivisionLess:
      SetAttributeInt32(kSubdivisionLevelsId, GetAttributeInt32(kSubdivisionLevelsId) - 1);
      break;
    case kSubdivisionFreeze:
      SetAttributeBool(kSubdivisionFreezeId, !GetAttributeBool(kSubdivisionFreezeId));
      break;
    case kSubdivisionHideCage:
      SetAttributeBool(kSubdivisionHideCageId, !GetAttributeBool(kSubdivisionHideCageId));
      break;
    case kSubdivisionSelectedOnly:
      SetAttributeBool(kSubdivisionSelectedOnlyId, !GetAttributeBool(kSubdivisionSelectedOnlyId));
      break;
    default:
      // Tells ExecuteCommand that the id was not handled here, so it goes on to its own switch.
      return false;
  }
  // Rebuilds the previews from the attribute just changed; the vertices, edges and faces are not
  // edited by these commands.
  FinishMeshEdit();
  return true;
}

// True means that the command belongs to this node, not that something changed: kDelete in object
// mode does nothing and still returns true.
bool NodeSurfacePolyEdit::ExecuteCommand(std::int32_t commandId) {
  if (!editing || !FindCommandRow(commandId)) return false;
  if (ExecuteRefreshCommand(commandId)) return true;
  const std::int32_t mode = GetMeshSelectionMode();
  switch (commandId) {
    // The distance from kSelectAll becomes the kind of change, so these ids must be consecutive:
    // kToggleAll gives 2, toggle.
    case kSelectAll:
    case kDeselectAll:
    case kToggleAll:
      // Nothing in object mode.
      ChangeAllSelection(commandId - kSelectAll, mode);
      break;
    case kDelete:
      if (mode == 1) DeleteVertices();
      else if (mode == 2) DeleteEdges();
      else if (mode == 3) DeleteFaces();
      break;
    case kSubdivisionLock:
      SubdivisionLockVertices();
      break;
    case kVertexColors:
      ChangeVerticesColors();
      break;
    case kSeparate:
      if (mode == 1) SeparateVertices();
      else if (mode == 3) SplitFaces();
      break;
    case kCombine:
      CombineVertices();
      break;
    case kFlipFaces:
      FlipFacesNormals();
      break;
    case kFlattenFaces:
      FlattenFaces();
      break;
    case kShadingGroupUp:
      // The new group number is stored before the call, which takes no argument. The same order
      // holds for the step down.
      SetAttributeInt32(kShadingGroupId, GetAttributeInt32(kShadingGroupId) + 1);
      SetFacesShadingGroup();
      break;
    case kShadingGroupDown:
      SetAttributeInt32(kShadingGroupId, GetAttributeInt32(kShadingGroupId) - 1);
      SetFacesShadingGroup();
      break;
    case kSelectSameShaded:
      SelectSameShadedFaces();
      break;
    case kMaterialFront:
      // The two flags choose the front and the back side of the faces; removing a material passes
      // -1 for both.
      SetFacesMaterial(GetSelectedMaterialId(), true, false);
      break;
    case kMaterialBack:
      SetFacesMaterial(GetSelectedMaterialId(), false, true);
      break;
    case kMaterialRemove:
      SetFacesMaterial(-1, true, true);
      break;
    case kMirrorApply:
      ApplyMirror();
      break;
    case kSubdivisionApply:
      ApplySubdivision();
      break;
    default:
      break;
  }
  return true;
}

}  // namespace QEL
