/*
 * Gives a surface node its polygon mesh behaviour: display switches, caps, shading groups,
 * drawing, picking and conversion to an editable node or an instance. Two templates define the
 * attributes, Init adds the level-3 group to the node, and nearly all later calls read their
 * settings back from such groups. Drawing, picking and the counts use the evaluated mesh, while
 * conversion starts from the base geometry. Evaluation releases the mesh's ray accelerator and the
 * next ray pick builds it again. Templates must be registered before a node is initialised,
 * because Init fails without them.
 */
#include "library/geometry/NodeSurfacePoly.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/data/Preset.h"
#include "library/geometry/Caps.h"
#include "library/geometry/Contour.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/core/PickHitList.h"
#include "library/geometry/MeshComponentPick.h"
#include "library/geometry/MeshRectanglePick.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/gui/Dialog.h"
#include "library/shading/Material.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

// One on/off attribute: its label, its id and the value a new node starts with.
struct SwitchRow {
  const char16_t* name;
  std::int32_t id;
  bool value;
};

// Rows are added to the template in this order. Poly Weights has no check box in
// BuildAttributePanel, so there it can be changed only through its setter or the attribute itself.
constexpr SwitchRow kSwitchRows[] = {
    {u"Properties - Smooth Shading", NodeSurfacePoly::kSmoothShadingId, true},
    {u"Properties - Flip Normals", NodeSurfacePoly::kFlipNormalsId, false},
    {u"Properties - Double Sided", NodeSurfacePoly::kDoubleSidedId, false},
    {u"Display - Show as Box", NodeSurfacePoly::kShowAsBoxId, false},
    {u"Display - Always Use Node Color", NodeSurfacePoly::kAlwaysUseNodeColorId, false},
    {u"Display - Poly Normals", NodeSurfacePoly::kPolyNormalsId, false},
    {u"Display - Poly Vertices", NodeSurfacePoly::kPolyVerticesId, false},
    {u"Display - Poly Weights", NodeSurfacePoly::kPolyWeightsId, false},
    {u"Renderer - Cast Shadows", NodeSurfacePoly::kCastShadowsId, true},
    {u"Renderer - Receive Shadows", NodeSurfacePoly::kReceiveShadowsId, true},
    {u"Smoothing - Angle Limit", NodeSurfacePoly::kAngleLimitId, true},
};

// Start (offset 0) or end (offset 0x40) attributes of one cap.
constexpr std::int32_t kCapsEndOffset = NodeSurfacePoly::kCapsEndTypeId - NodeSurfacePoly::kCapsStartTypeId;

// Adds the four attributes of one cap. Ids are the start ids plus offset, so the end ids in the
// class must keep the same distance from their start ids for type, fillet, radius and steps alike;
// IsAttributeEnabled names the end ids directly and would otherwise test other rows than the ones
// added here.
void AddCapsEnd(AttributeTemplate& caps, const char16_t* type, const char16_t* fillet, const char16_t* radius,
                const char16_t* steps, std::int32_t offset) {
  caps.AddAnimatedInt(type, NodeSurfacePoly::kCapsStartTypeId + offset, 1, 0, 3);
  caps.AddAnimatedInt(fillet, NodeSurfacePoly::kCapsStartFilletId + offset, 0, 0, 4);
  caps.AddAnimatedFloat(radius, NodeSurfacePoly::kCapsStartRadiusId + offset, 0.5, 0.0, 10000.0, 0.01, 0.01);
  caps.AddAnimatedInt(steps, NodeSurfacePoly::kCapsStartStepsId + offset, 4, 1, CapsSettings::kMaximumSteps);
}

// A fillet row is live only for the types that build a fillet.
bool CapsTypeHasFillet(const DataContainer* caps, std::int32_t typeId) {
  const Data* type = caps ? caps->Find(typeId) : nullptr;
  // A missing group, a missing attribute and one that is not an integer all count as having no
  // fillet, so the rows are greyed instead of reading a wrong kind of value.
  if (!type || type->GetKind() != DataKindInt32) return false;
  const std::int32_t value = type->GetInt32();
  return value != CapsSettings::TypeNone && value != CapsSettings::TypeFlat;
}

}  // namespace

BaseClass* NodeSurfacePoly::Create() { return new (std::nothrow) NodeSurfacePoly; }

bool NodeSurfacePoly::BuildAttributeTemplate() {
  auto* poly = new (std::nothrow) AttributeTemplate(u"Poly Surface", kClassId);
  if (!poly) return false;
  for (const SwitchRow& row : kSwitchRows) poly->AddAnimatedBool(row.name, row.id, row.value);
  // The limit in degrees. It takes effect only while the Angle Limit switch is on, see
  // GetSmoothingAngle.
  poly->AddAnimatedFloat(u"Smoothing - Angle Value", kAngleValueId, 60.0, 0.0, 180.0, 1.0, 1.0);
  RegisterTemplate(poly);
  return true;
}

// The caps attributes have a class id and a group of their own, apart from the poly surface group,
// so a node may exist without them and the readers below check for that.
bool NodeSurfacePoly::BuildCapsTemplate() {
  auto* caps = new (std::nothrow) AttributeTemplate(u"Caps", kCapsClassId);
  if (!caps) return false;
  AddCapsEnd(*caps, u"Caps Start Type", u"Caps Start Fillet", u"Caps Start Radius", u"Caps Start Steps", 0);
  AddCapsEnd(*caps, u"Caps End Type", u"Caps End Fillet", u"Caps End Radius", u"Caps End Steps", kCapsEndOffset);
  caps->AddAnimatedBool(u"Caps Hull Inwards", kCapsHullInwardsId, true);
  caps->AddAnimatedBool(u"Caps Hull Inside", kCapsHullInsideId, false);
  RegisterTemplate(caps);
  return true;
}

AttributeTemplate* NodeSurfacePoly::GetPolySurfaceTemplate() { return FindTemplate(kClassId); }
AttributeTemplate* NodeSurfacePoly::GetCapsTemplate() { return FindTemplate(kCapsClassId); }

String NodeSurfacePoly::GetClassName() const { return u"NodeSurfacePoly"; }
std::int32_t NodeSurfacePoly::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePoly::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeSurfacePoly::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeSurfacePoly::GetIconId() const { return 4; }

Dialog* NodeSurfacePoly::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildAttributePanel(*dialog, parent);
  return dialog;
}

// Fills the dialog from top to bottom. SetData chooses the container, template and class that the
// rows added after it are bound to, so a row moved across a SetData call would be tied to the
// wrong container.
void NodeSurfacePoly::BuildAttributePanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetNodeGroup(), GetNodeTemplate(), ClassId::Node);
  Control* node = dialog.AddGroup(parent, 0x2A00, Dialog::kGroupOuter);
  // The name is kept in the root of the attribute tree and not in the node group, so the source is
  // switched for this one row and then switched back.
  dialog.SetData(GetAttributeTree(), nullptr, ClassId::Node);
  dialog.AddEdit(node, kNameId, Dialog::kEditPlain, 0, true, false);
  dialog.SetData(GetNodeGroup(), GetNodeTemplate(), ClassId::Node);
  dialog.AddColor(node, kColorId);
  dialog.AddCheckBox(node, kVisibleEditorId);
  dialog.AddCheckBox(node, kVisibleRendererId);
  AddXFormPanel(dialog, parent, kXFormAllRows);

  // From here on the rows belong to the level-3 group that Init created.
  dialog.SetData(GetLevel3Attributes(), GetPolySurfaceTemplate(), kClassId);
  Control* poly = dialog.AddGroup(parent, 0x4A00, Dialog::kGroupOuter);
  Control* properties = dialog.AddSection(poly, 0x4A10, nullptr);
  dialog.AddCheckBox(properties, kFlipNormalsId);
  dialog.AddCheckBox(properties, kDoubleSidedId);
  Control* display = dialog.AddSection(poly, 0x4A20, nullptr);
  dialog.AddCheckBox(display, kShowAsBoxId);
  dialog.AddCheckBox(display, kAlwaysUseNodeColorId);
  dialog.AddSeparator(display, 0x4B10);
  dialog.AddCheckBox(display, kPolyNormalsId);
  dialog.AddCheckBox(display, kPolyVerticesId);
  Control* renderer = dialog.AddSection(poly, 0x4A30, nullptr);
  dialog.AddCheckBox(renderer, kCastShadowsId);
  dialog.AddCheckBox(renderer, kReceiveShadowsId);
  Control* smoothing = dialog.AddSection(poly, 0x4A40, nullptr);
  dialog.AddCheckBox(smoothing, kSmoothShadingId);
  dialog.AddCheckBox(smoothing, kAngleLimitId);
  dialog.AddEdit(smoothing, kAngleValueId, Dialog::kEditNumeric, 3, true, false);
}

void NodeSurfacePoly::BuildCapsPanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetCapsAttributes(), GetCapsTemplate(), kCapsClassId);
  Control* caps = dialog.AddGroup(parent, 0x7A00, Dialog::kGroupOuter);
  // Offset 0 gives the rows of the start cap and kCapsEndOffset those of the end cap; the
  // separator comes only before the second set.
  for (std::int32_t offset : {0, kCapsEndOffset}) {
    if (offset) dialog.AddSeparator(caps, 0x7B00);
    dialog.AddCombo(caps, kCapsStartTypeId + offset);
    dialog.AddCombo(caps, kCapsStartFilletId + offset);
    dialog.AddEdit(caps, kCapsStartRadiusId + offset, Dialog::kEditNumeric, 0, true, false);
    dialog.AddEdit(caps, kCapsStartStepsId + offset, Dialog::kEditNumeric, 0, true, false);
  }
  dialog.AddSeparator(caps, 0x7B10);
  dialog.AddCheckBox(caps, kCapsHullInwardsId);
  dialog.AddCheckBox(caps, kCapsHullInsideId);
}

// Tells whether a row can be edited, judged from the current values of other attributes. The angle
// needs its limit switched on, and fillet, radius and steps need a cap type that builds a fillet.
// Ids not listed are enabled, so a new dependent attribute has to be added here.
bool NodeSurfacePoly::IsAttributeEnabled(std::int32_t attributeId) {
  switch (attributeId) {
    case kAngleValueId:
      return GetSwitch(kAngleLimitId);
    case kCapsStartFilletId:
    case kCapsStartRadiusId:
    case kCapsStartStepsId:
      return CapsTypeHasFillet(GetCapsAttributes(), kCapsStartTypeId);
    case kCapsEndFilletId:
    case kCapsEndRadiusId:
    case kCapsEndStepsId:
      return CapsTypeHasFillet(GetCapsAttributes(), kCapsEndTypeId);
    default:
      return true;
  }
}

bool NodeSurfacePoly::Init() {
  if (!NodeSurface::Init()) return false;
  AttributeTemplate* polyTemplate = GetPolySurfaceTemplate();
  DataContainer* group = polyTemplate ? polyTemplate->CreateContainer() : nullptr;
  // The base Init has to come first, since it provides the tree that receives this group.
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Third, group)) return false;
  ApplyClassPresets(kClassId, u"Poly Surface", polyTemplate, group);
  // The shading group list starts as an empty array. It is set after the presets, so a preset
  // cannot leave entries in a new node.
  auto* shadingGroups = new (std::nothrow) ArrayPtr<Data>;
  return shadingGroups && group->SetArray(kShadingGroupsId, shadingGroups);
}

// Looks at the stored base geometry and asks for the exact class id, so a surface of another class
// gives null even though GetBaseGeometry accepts it.
CustomDataSurfacePoly* NodeSurfacePoly::GetBaseMesh() const {
  CustomDataSurface* surface = GetBaseGeometry();
  return surface && surface->GetClassId() == CustomDataSurfacePoly::kClassId ? static_cast<CustomDataSurfacePoly*>(surface)
                                                                             : nullptr;
}

// Same check on the evaluated geometry. GetSurface is virtual, so a class that overrides it also
// changes the mesh that is drawn, picked and counted here.
CustomDataSurfacePoly* NodeSurfacePoly::GetMesh() const {
  CustomDataSurface* surface = GetSurface();
  return surface && surface->GetClassId() == CustomDataSurfacePoly::kClassId ? static_cast<CustomDataSurfacePoly*>(surface)
                                                                             : nullptr;
}

DataContainer* NodeSurfacePoly::GetCapsAttributes() const {
  DataContainer* tree = GetAttributeTree();
  return tree ? tree->GetContainer(kCapsGroupKey) : nullptr;
}

// Generates nothing and ignores the argument: the geometry the node already hands out serves as
// its base.
CustomData* NodeSurfacePoly::BuildGeometry(bool) { return GetGeometry(); }

void NodeSurfacePoly::OnGeometryEvaluated() {
  NodeSurface::OnGeometryEvaluated();
  // The accelerator describes the mesh as it was before evaluation, and rays cast against it would
  // hit old positions. Pick builds a new one when it needs it.
  if (CustomDataSurfacePoly* mesh = GetMesh()) mesh->ReleaseAccelerator();
}

std::int32_t NodeSurfacePoly::GetVertexCount() {
  const CustomDataSurfacePoly* mesh = GetMesh();
  return mesh ? mesh->GetVertices().GetCount() : 0;
}

std::int32_t NodeSurfacePoly::GetFaceCount() {
  const CustomDataSurfacePoly* mesh = GetMesh();
  return mesh ? mesh->GetFaces().GetCount() : 0;
}

std::int32_t NodeSurfacePoly::GetEdgeCount() {
  const CustomDataSurfacePoly* mesh = GetMesh();
  return mesh ? mesh->GetEdges().GetCount() : 0;
}

// Without a mesh or positions the box is marked invalid, and Draw tests that mark before it shows
// brackets or a box.
BoundingBox NodeSurfacePoly::GetBounds(const Matrix& matrix) {
  const CustomDataSurfacePoly* mesh = GetMesh();
  if (!mesh || !mesh->GetChannel(CustomDataSurfacePoly::SlotPositions))
    return BoundingBox{{0, 0, 0, 1}, {0, 0, 0, 1}, false};
  return mesh->GetBounds(matrix);
}

// Returns 0 when the limit is off or the group is missing, so a caller cannot tell these cases
// from a stored angle of 0. The Smooth Shading switch is not consulted.
double NodeSurfacePoly::GetSmoothingAngle() {
  const DataContainer* group = GetLevel3Attributes();
  return group && GetSwitch(kAngleLimitId) ? group->GetFloat64(kAngleValueId) : 0.0;
}

// Appends an entry with a number and a name to the list. Numbers are not checked for duplicates,
// so adding the same one twice leaves two entries. Nothing happens when the group is missing or
// the allocation fails.
void NodeSurfacePoly::AddShadingGroup(std::int32_t group, String name) {
  DataContainer* attributes = GetLevel3Attributes();
  if (!attributes) return;
  auto* item = new (std::nothrow) DataContainer(String(), -1);
  if (!item) return;
  item->SetInt32(kShadingGroupNumberId, group);
  item->SetString(kShadingGroupNameId, name);
  // A value of another kind under the id becomes the array.
  const ArrayPtr<Data>* items = attributes->GetArray(kShadingGroupsId);
  // The index equal to the current count is the one after the last entry; with no array yet it is
  // 0.
  attributes->SetArrayItemContainer(kShadingGroupsId, items ? items->GetCount() : 0, item);
}

std::int32_t NodeSurfacePoly::GetShadingGroupCount() {
  const DataContainer* attributes = GetLevel3Attributes();
  return attributes ? attributes->GetArrayCount(kShadingGroupsId) : 0;
}

// The index is a position in the list, the result the number stored there. A missing entry gives
// 0, which looks the same as an entry numbered 0, so check the index against GetShadingGroupCount
// first.
std::int32_t NodeSurfacePoly::GetShadingGroupId(std::int32_t index) {
  const DataContainer* attributes = GetLevel3Attributes();
  const Data* item = attributes ? attributes->GetArrayItem(kShadingGroupsId, index) : nullptr;
  const DataContainer* entry = item ? item->GetContainer() : nullptr;
  return entry ? entry->GetInt32(kShadingGroupNumberId) : 0;
}

String NodeSurfacePoly::GetShadingGroupName(std::int32_t index) {
  const DataContainer* attributes = GetLevel3Attributes();
  const Data* item = attributes ? attributes->GetArrayItem(kShadingGroupsId, index) : nullptr;
  const DataContainer* entry = item ? item->GetContainer() : nullptr;
  // The fallback name stands for a missing entry only; an existing entry returns whatever its name
  // attribute holds.
  if (!entry) return u"Unknown";
  return entry->GetString(kShadingGroupNameId);
}

// Without the level-3 group every switch reads as false, including those whose default in the
// table is true.
bool NodeSurfacePoly::GetSwitch(std::int32_t id) const {
  const DataContainer* group = GetLevel3Attributes();
  return group && group->GetBool(id);
}

// Writes the attribute and nothing more; the setters below do not rebuild the geometry or redraw.
// Without the group the call is ignored.
void NodeSurfacePoly::SetSwitch(std::int32_t id, bool on) {
  if (DataContainer* group = GetLevel3Attributes()) group->SetBool(id, on);
}

void NodeSurfacePoly::SetSmoothShading(bool on) { SetSwitch(kSmoothShadingId, on); }
void NodeSurfacePoly::SetFlipNormals(bool on) { SetSwitch(kFlipNormalsId, on); }
void NodeSurfacePoly::SetDoubleSided(bool on) { SetSwitch(kDoubleSidedId, on); }
void NodeSurfacePoly::SetShowAsBox(bool on) { SetSwitch(kShowAsBoxId, on); }
void NodeSurfacePoly::SetAlwaysUseNodeColor(bool on) { SetSwitch(kAlwaysUseNodeColorId, on); }
void NodeSurfacePoly::SetShowPolyNormals(bool on) { SetSwitch(kPolyNormalsId, on); }
void NodeSurfacePoly::SetShowPolyVertices(bool on) { SetSwitch(kPolyVerticesId, on); }
void NodeSurfacePoly::SetShowPolyWeights(bool on) { SetSwitch(kPolyWeightsId, on); }
bool NodeSurfacePoly::GetSmoothShading() { return GetSwitch(kSmoothShadingId); }
bool NodeSurfacePoly::GetFlipNormals() { return GetSwitch(kFlipNormalsId); }
bool NodeSurfacePoly::GetDoubleSided() { return GetSwitch(kDoubleSidedId); }
bool NodeSurfacePoly::GetShowAsBox() { return GetSwitch(kShowAsBoxId); }
bool NodeSurfacePoly::GetAlwaysUseNodeColor() { return GetSwitch(kAlwaysUseNodeColorId); }
bool NodeSurfacePoly::GetShowPolyNormals() { return GetSwitch(kPolyNormalsId); }
bool NodeSurfacePoly::GetShowPolyVertices() { return GetSwitch(kPolyVerticesId); }
bool NodeSurfacePoly::GetShowPolyWeights() { return GetSwitch(kPolyWeightsId); }

// Goes through the object ids kept by the mesh and stops at the first material that uses alpha.
// Ids that do not lead to a material are skipped. Draw uses the answer to choose the kind of event
// collection.
bool NodeSurfacePoly::UsesTransparentMaterial() {
  const CustomDataSurfacePoly* mesh = GetMesh();
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!mesh || !library) return false;
  for (std::int32_t i = 0; i < mesh->GetObjectIdCount(); ++i) {
    Material* material = Material::FromObject(library->FindObject(mesh->GetObjectId(i)));
    if (material && material->UsesAlpha()) return true;
  }
  return false;
}

// Any shading mode other than 0 shrinks the scale to a quarter; without a view it is 1.
double NodeSurfacePoly::GetPickScale(ControlView3D* view) { return view && view->GetShadingMode() != 0 ? 0.25 : 1.0; }

namespace {

// Sets w to 1 so that the translation of the matrix applies, whatever w the point came with. It is
// therefore meant for points and not for directions.
Vector Transformed(const Matrix& matrix, const Vector& point) {
  Vector out;
  Matrix::TransformVector(out, matrix, Vector{point.x, point.y, point.z, 1.0});
  return out;
}

bool AddSegment(ViewLineBatch& list, const Vector& a, const Vector& b) { return list.segments.Add(VectorPair{a, b}); }

// The matrix is the identity because AddOverlays puts the points into world space itself. The
// caller owns the batch until it gives it to the view.
ViewLineBatch* NewOverlay(std::int32_t kind, const Color& color, double size) {
  auto* list = new (std::nothrow) ViewLineBatch;
  if (!list) return nullptr;
  list->kind = kind;
  list->matrix = Matrix::Identity();
  list->color = color;
  list->size = size;
  return list;
}

// Edges as lines and, when asked, face normals as lines from the face centres with their
// base points, for views that draw without Direct3D.
void AddOverlays(ControlView3D& view, const CustomDataSurfacePoly& mesh, const Matrix& world, const Color& lineColor,
                 bool normals) {
  // Draw has already checked that the position channel exists, and it is used below without
  // another test; any new caller must check it too.
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  ViewLineBatch* edges = NewOverlay(ViewLineBatch::kLines, lineColor, 1.0);
  ViewLineBatch* normalLines = NewOverlay(ViewLineBatch::kLines, view.GetSchemeColor(0x2400), 1.0);
  ViewLineBatch* bases = NewOverlay(ViewLineBatch::kPoints, view.GetSchemeColor(0x2400), 3.0);
  // All three batches are needed or none is used, and deleting a null pointer is allowed, so one
  // branch covers every partial failure.
  if (!edges || !normalLines || !bases) {
    delete edges;
    delete normalLines;
    delete bases;
    return;
  }
  const EdgeArray& edgeArray = mesh.GetEdges();
  const std::int32_t valueCount = positions->values.GetCount();
  for (std::int32_t e = 0; e < edgeArray.GetCount(); ++e) {
    const MeshEdge& edge = edgeArray[e];
    // An edge with an end outside the position values is left out, since it would read past the
    // array.
    if (edge.vertex0 < 0 || edge.vertex1 < 0 || edge.vertex0 >= valueCount || edge.vertex1 >= valueCount) continue;
    AddSegment(*edges, Transformed(world, positions->values[edge.vertex0]),
               Transformed(world, positions->values[edge.vertex1]));
  }
  const SurfaceChannel* normalChannel = mesh.GetChannel(CustomDataSurfacePoly::SlotNormals);
  if (normals && normalChannel) {
    // The length follows the extent of the view and not the size of the mesh.
    const double length = 16.0 * view.GetExtent().x;
    for (std::int32_t f = 0; f < positions->corners.GetCount() && f < normalChannel->corners.GetCount(); ++f) {
      const CornerQuad& quad = positions->corners[f];
      const CornerQuad& normalQuad = normalChannel->corners[f];
      const std::int32_t corners = quad.CornerCount();
      // The centre is the mean of the corners, summed in parts: for a quad with x values 0, 2, 2
      // and 0 the parts are 0, 0.5, 0.5 and 0, giving 1. Dividing by the corner count keeps it
      // right for triangles too.
      Vector centre{0.0, 0.0, 0.0, 1.0};
      Vector sum;
      for (std::int32_t c = 0; c < corners; ++c) {
        const Vector& p = positions->values[quad[c]];
        const Vector& n = normalChannel->values[normalQuad[c]];
        centre.x += p.x / corners;
        centre.y += p.y / corners;
        centre.z += p.z / corners;
        sum.x += n.x;
        sum.y += n.y;
        sum.z += n.z;
      }
      // Only the direction of the summed corner normals matters, so they are not divided by the
      // count before being normalised.
      const Vector n = Vector::Normalized(Vector{sum.x, sum.y, sum.z, 0.0});
      // The tip is placed in object space and transformed afterwards, so scale in the world matrix
      // also changes the drawn length.
      const Vector tip{centre.x + n.x * length, centre.y + n.y * length, centre.z + n.z * length, 1.0};
      const Vector base = Transformed(world, centre);
      AddSegment(*normalLines, base, Transformed(world, tip));
      // A point batch takes its position from the first of the pair; the second is just a filler.
      bases->segments.Add(VectorPair{base, Vector{}});
    }
  }
  // With normals off the last two batches are handed over empty.
  view.AddLineBatch(edges);
  view.AddLineBatch(normalLines);
  view.AddLineBatch(bases);
}

}  // namespace

// Draws the mesh by one of three ways: as a box, through the Direct3D view, or as plain lines.
// Each path ends in NodeSurface::Draw, because that is what draws the tags; a new early return
// must keep that call.
bool NodeSurfacePoly::Draw(ControlView3D* view) {
  if (!view || !view->ShowSurfaces()) return NodeSurface::Draw(view);
  // Relations 1 to 3 replace the node colour with a scheme colour; any other value keeps it.
  const std::int32_t state = view->GetSelectionRelation(this);
  Color lineColor = GetColor();
  if (state == 1) lineColor = view->GetSchemeColor(0x2600);
  else if (state == 2) lineColor = view->GetSchemeColor(0x2620);
  else if (state == 3) lineColor = view->GetSchemeColor(0x2610);

  const BoundingBox bounds = GetCachedBounds();
  const Matrix world = GetWorldMatrix();
  // Brackets depend on the selection below this node as well, and their colour tells whether the
  // node itself is selected.
  if (IsDescendantSelected(true) && bounds.valid) {
    view->AddBoundsBrackets(bounds.minimum, bounds.maximum, world, view->GetSchemeColor(IsSelected() ? 0x2500 : 0x2520));
  }
  // With invalid bounds there is no box to show, so drawing carries on with the mesh.
  if (GetShowAsBox() && bounds.valid) {
    view->AddBoxLines(bounds.minimum, bounds.maximum, world, lineColor);
    return NodeSurface::Draw(view);
  }
  CustomDataSurfacePoly* mesh = GetMesh();
  if (!mesh) return NodeSurface::Draw(view);

  if (D3DView* renderer = view->GetD3DView()) {
    // The collection kind depends on transparency, and the world position goes with it. The matrix
    // and material events are added before the surface event, so that they are in the collection
    // ahead of the surface that uses them.
    D3DRenderEventCollection* collection =
        renderer->CreateRenderEventCollection(UsesTransparentMaterial() ? 16 : 8, GetWorldPosition());
    renderer->CreateMatrixEvent(collection, -1, world);
    renderer->CreateMaterialEvent(collection, GetDocument(), GetColor());
    // The weight display reads the colour channel; a mesh without one is drawn in the normal way
    // even with the switch on.
    if (GetShowPolyWeights() && mesh->GetChannel(CustomDataSurfacePoly::SlotColors)) {
      renderer->CreateSurfaceEditEvent(collection, GetDocument(), mesh, 3, false, false);
    } else {
      renderer->CreateSurfaceEvent(collection, this, state, false, IsHighlighted());
    }
  } else if (mesh->GetChannel(CustomDataSurfacePoly::SlotPositions)) {
    AddOverlays(*view, *mesh, world, lineColor, GetShowPolyNormals());
  }
  return NodeSurface::Draw(view);
}

namespace {

bool SurfaceDisplayOn(Document* document) {
  // A missing document or missing attributes count as display off.
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  return attributes && attributes->GetBool(0x1610);
}

// A corner's pixel coordinate as a whole number: a corner projected far off the view (a
// scene's values are outside input) keeps its side, well inside the integer range so the
// box can still be widened by a pixel; a coordinate that is not a number is off the view.
std::int32_t PixelCoordinate(double value) {
  constexpr double kFar = 1 << 30;
  // This test has to precede the cast: clamping leaves a NaN as it is, and converting it to an
  // integer is undefined. Pick treats -1 as a coordinate that is off the view.
  if (std::isnan(value)) return -1;
  return static_cast<std::int32_t>(std::clamp(value, -kFar, kFar));
}

}  // namespace

// Picks in two stages: the bounding box is projected to pixels as a cheap test, and only then is
// the mesh examined, by ray for a single pixel or by its visible parts for a rectangle. Hits are
// added to result and not reported by the return value.
bool NodeSurfacePoly::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  // This goes to Node::Pick and so passes over the tags, which NodeSurface::Pick would visit.
  if (!view || !request || !view->ShowSurfaces() || !SurfaceDisplayOn(GetDocument()))
    return Node::Pick(view, result, request);

  const BoundingBox bounds = GetCachedBounds();
  const Matrix world = GetWorldMatrix();
  const Vector mid{(bounds.minimum.x + bounds.maximum.x) / 2, (bounds.minimum.y + bounds.maximum.y) / 2,
                   (bounds.minimum.z + bounds.maximum.z) / 2, 1.0};
  const Vector half{(bounds.maximum.x - bounds.minimum.x) / 2, (bounds.maximum.y - bounds.minimum.y) / 2,
                    (bounds.maximum.z - bounds.minimum.z) / 2, 0.0};
  std::int32_t xMin = INT32_MAX, xMax = INT32_MIN, yMin = INT32_MAX, yMax = INT32_MIN, onScreen = 0;
  for (std::int32_t corner = 0; corner < 8; ++corner) {
    // The three low bits of the corner number choose the side on each axis: corner 5 is binary 101
    // and takes plus x, minus y and plus z.
    const Vector c{mid.x + (corner & 1 ? half.x : -half.x), mid.y + (corner & 2 ? half.y : -half.y),
                   mid.z + (corner & 4 ? half.z : -half.z), 1.0};
    const Vector pixel = view->WorldToPixel(Transformed(world, c));
    const std::int32_t x = PixelCoordinate(pixel.x);
    const std::int32_t y = PixelCoordinate(pixel.y);
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
    // A coordinate of -1 marks a corner as off the view, so onScreen ends between 0 and 8.
    if (x != -1 && y != -1) ++onScreen;
  }
  // One pixel of margin lets a box seen edge-on be hit: if all corners fall on x 100, the range
  // becomes 99 to 101.
  --xMin;
  ++xMax;
  --yMin;
  ++yMax;

  bool test = false;
  if (!request->rectangle) {
    const std::int32_t px = request->pixel[0], py = request->pixel[1];
    const bool inside = px >= xMin && px <= xMax && py >= yMin && py <= yMax;
    // With only some corners on the view the projected box cannot be relied on, so the mesh is
    // tested even if the pixel lies outside it.
    test = inside || (onScreen != 0 && onScreen != 8);
  } else {
    // The rectangle may be given from either corner, so its sides are sorted first: x values 300
    // and 120 become 120 to 300.
    const std::int32_t rx0 = std::min(request->pixelCorners[0][0], request->pixelCorners[1][0]);
    const std::int32_t rx1 = std::max(request->pixelCorners[0][0], request->pixelCorners[1][0]);
    const std::int32_t ry0 = std::min(request->pixelCorners[0][1], request->pixelCorners[1][1]);
    const std::int32_t ry1 = std::max(request->pixelCorners[0][1], request->pixelCorners[1][1]);
    // A rectangle is answered by what of the mesh shows inside it, not by a ray.
    CustomDataSurfacePoly* mesh =
        rx0 <= xMax && rx1 >= xMin && ry0 <= yMax && ry1 >= yMin && result ? GetMesh() : nullptr;
    double depth = 0.0;
    if (mesh && MeshReachesIntoRectangle(*view, *mesh, world, GetWorldMatrixInverse(), *request, depth))
      result->AddHit(this, depth, 0.0);
  }
  // For a rectangle test is still false, so the ray is cast only for a single pixel.
  CustomDataSurfacePoly* mesh = test ? GetMesh() : nullptr;
  if (mesh && result) {
    // Evaluation releases the accelerator, so it must be made ready before the ray is cast.
    mesh->BuildAccelerator();
    Vector p0, p1;
    view->GetPickRay(request->pixel[0], request->pixel[1], p0, p1);
    // Starts as a very large distance, which RayCast replaces when it finds a hit.
    double t = 1e14;
    std::int32_t face = -1;
    if (mesh->RayCast(world, GetWorldMatrixInverse(), p0, p1, &t, &face)) {
      // t is measured along the unit direction and not as a fraction of p0 to p1. With p0 at z 0,
      // p1 at z 10 and t 3, the direction is z 1 and the hit lies at z 3.
      const Vector d = Vector::Normalized(Vector{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0.0});
      const Vector h{p0.x + t * d.x, p0.y + t * d.y, p0.z + t * d.z, 1.0};
      result->AddHit(this, ViewDepthOf(*view, h), 0.0);
    }
  }
  // The tags are tested whether or not the mesh was hit.
  return NodeSurface::Pick(view, result, request);
}

namespace {

// A copy of the node's attributes with a fresh level-4 group from the class's template.
DataContainer* CopyAttributesFor(const BaseClass& node, std::int32_t classId) {
  // The caller owns the returned copy until an object has been created from it. Level 4 holds the
  // attributes of the concrete class, so the group copied from this node is replaced by one that
  // fits the new class.
  DataContainer* copy = node.GetAttributeTree() ? node.GetAttributeTree()->Clone() : nullptr;
  if (!copy) return nullptr;
  AttributeTemplate* classTemplate = FindTemplate(classId);
  DataContainer* level4 = classTemplate ? classTemplate->CreateContainer() : nullptr;
  if (!level4 || !copy->SetContainer(ClassLevel::Fourth, level4)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

}  // namespace

// Swaps this node for an editable one that holds its own clone of the base mesh. Returns the new
// node, or this node when any step fails, so callers must go on with the result and not with the
// old pointer.
Node* NodeSurfacePoly::MakeEditable(HistoryCommand* command) {
  // Without a base mesh there is nothing the editable node could edit. The slot, not the
  // stored value: a class may hand out a base mesh it does not store.
  const CustomData* baseGeometry = GetGeometry();
  const auto* base = baseGeometry && baseGeometry->GetClassId() == CustomDataSurfacePoly::kClassId
                         ? static_cast<const CustomDataSurfacePoly*>(baseGeometry)
                         : nullptr;
  ClassInfo* info = FindClassInfo(kEditClassId);
  Document* document = GetDocument();
  if (!base || !info || !document) return this;
  CustomData* clone = base->Clone();
  if (!clone) return this;
  DataContainer* copy = CopyAttributesFor(*this, kEditClassId);
  BaseClass* object = copy ? info->CreateObject(document, copy) : nullptr;
  // The object comes from a class registry, so its kind is confirmed before the cast.
  auto* edit = static_cast<NodeSurface*>(object && IsClassIdOfKind(object->GetClassId(), kClassId, ClassIdMask::SubFamily)
                                              ? object
                                              : nullptr);
  // The clone is not stored yet and has to be freed here. The attribute copy belongs to the object
  // once that exists, so it is deleted separately only when creation failed; deleting both would
  // free it twice.
  if (!edit) {
    delete clone;
    delete object;
    if (!object) delete copy;
    return this;
  }
  // From here the new node owns the clone.
  edit->SetGeometry(clone);
  ClassLibrary* library = document->GetClassLibrary();
  // The history command is passed on to the library, which carries out the exchange.
  BaseClass* replaced = library ? library->ReplaceObject(this, edit, command) : nullptr;
  return replaced ? FromObject(replaced) : this;
}

// Makes an instance with the attributes of this node and a link to source. The history command is
// not used, so recording the step is left to the caller.
Node* NodeSurfacePoly::CreateInstance(Node* source, HistoryCommand*) {
  ClassInfo* info = FindClassInfo(kInstanceClassId);
  Document* document = GetDocument();
  if (!info || !document) return nullptr;
  DataContainer* copy = CopyAttributesFor(*this, kInstanceClassId);
  if (!copy) return nullptr;
  // The instance shows its source's mesh and keeps none of its own: copies would be saved
  // with it and go stale with the first edit of the source.
  if (DataContainer* geometry = copy->GetContainer(ClassLevel::Second)) {
    geometry->SetCustomData(kBaseGeometryId, nullptr);
    geometry->SetCustomData(kGeometryId, nullptr);
  }
  BaseClass* object = info->CreateObject(document, copy);
  // As in MakeEditable, the attribute copy is still ours when no object was created.
  if (!object) {
    delete copy;
    return nullptr;
  }
  // The link is made for the new object by its own id, while its target below is set by the id of
  // the source.
  Link* link = LinkNodeSurfacePoly::CreateForObject(object->GetAttributeTree()->GetInt32(kObjectIdId));
  DataContainer* level4 = object->GetLevel4Attributes();
  // Without a level-4 group nothing can take the link, so it is freed here. The instance is
  // returned all the same.
  if (!level4) {
    delete link;
  } else if (link && level4->SetLink(0x5000, link) && source) {
    // Stored: a failed store has deleted the link.
    link->SetTarget(document, source->GetAttributeTree()->GetInt32(kObjectIdId));
  }
  return FromObject(object);
}

// Builds the start or end cap from the contours with the current caps attributes. Without a caps
// group, or when the budget refuses, the result is an empty mesh, so null is not the sign for
// having no cap. The unnamed argument is ignored.
CustomDataSurfacePoly* NodeSurfacePoly::BuildCaps(ContourList& contours, bool isStart, bool isEnd, bool flip, bool,
                                                  bool perContour, std::int32_t group, MeshBudget* budget) {
  const DataContainer* caps = GetCapsAttributes();
  if (!caps) return new (std::nothrow) CustomDataSurfacePoly;
  // isStart alone chooses the set of attributes; isEnd is only passed on to the builder.
  const std::int32_t offset = isStart ? 0 : kCapsEndOffset;
  CapsSettings settings;
  settings.type = caps->GetInt32(kCapsStartTypeId + offset);
  settings.shape = caps->GetInt32(kCapsStartFilletId + offset);
  settings.radius = caps->GetFloat64(kCapsStartRadiusId + offset);
  settings.steps = caps->GetInt32(kCapsStartStepsId + offset);
  settings.hullInwards = caps->GetBool(kCapsHullInwardsId);
  settings.hullInside = caps->GetBool(kCapsHullInsideId);
  if (budget) {
    // A flat cap is about a point and a triangle per contour point, a fillet a ring of
    // points per step.
    const std::int64_t points = contours.GetPointCount();
    // Clamping keeps a stored value outside the range from distorting the estimate, and 64-bit
    // sums keep large contours from overflowing.
    const std::int64_t steps = std::clamp(settings.steps, 1, CapsSettings::kMaximumSteps);
    const bool flat = settings.type == CapsSettings::TypeFlat || settings.type == CapsSettings::TypeFilletAndFlat;
    const bool fillet = settings.type == CapsSettings::TypeFillet || settings.type == CapsSettings::TypeFilletAndFlat;
    // With 100 contour points, 4 steps and a type with both fillet and flat, this asks for 100 +
    // 100 * 5 = 600 points and 100 + 100 * 4 = 500 faces.
    const std::int64_t capPoints = (flat ? points : 0) + (fillet ? points * (steps + 1) : 0);
    const std::int64_t capFaces = (flat ? points : 0) + (fillet ? points * steps : 0);
    // The budget is asked before anything is built, so a refused cap costs no more than an empty
    // mesh.
    if (!budget->Take(capPoints, capFaces)) return new (std::nothrow) CustomDataSurfacePoly;
  }
  // The namespace is needed because the member function of the same name would hide the free one.
  return QEL::BuildCaps(settings, contours, isEnd, flip, perContour, group);
}

}  // namespace QEL
