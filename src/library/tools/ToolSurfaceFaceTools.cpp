/*
 * Turns a press on selected faces into new geometry and then lets drags or a typed amount shape
 * it. BeginFaceOperation records an undo step, resets the amounts, swaps the kernel's result into
 * the edited mesh and remembers node and face count, so that a later press on the handle can
 * continue instead of adding faces again. MeasureStep converts pointer motion into a distance
 * along the selection normal; inset uses it as a scale, extrude and bevel as an offset. The
 * attribute group holds both the amount shown and the amount already applied, and typed values act
 * through the difference or ratio between the two.
 */
#include "library/tools/ToolSurfaceFaceTools.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/gui/Dialog.h"
#include "library/tools/ToolMath.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

using namespace ToolMath;

const Color kLineGrey{0.5, 0.5, 0.5, 1.0};
const Color kGuideGrey{static_cast<double>(0.7f), static_cast<double>(0.7f), static_cast<double>(0.7f), 1.0};
const Color kHandleCyan{0.0, 1.0, 1.0, 1.0};
// Scales closer to zero than this are replaced by 1 before they serve as a divisor.
constexpr double kNoGuard = 0.001;
// The share of its length a normal keeps on the screen below which the drag is measured upward.
constexpr double kShortOnScreen = 0.25;

PointInt Pixel(ControlView3D* view, const Vector& point) {
  const Vector p = view->WorldToPixel(point);
  // Rounding a NaN or an infinity to an integer has no defined result, so such a coordinate
  // becomes 0 first.
  const double x = std::isfinite(p.x) ? p.x : 0.0;
  const double y = std::isfinite(p.y) ? p.y : 0.0;
  return PointInt{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
}

Vector Midpoint(const Vector& a, const Vector& b) {
  return Vector{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5, b.w};
}

// Later code dereferences the mesh and its channel 0 without further tests, so it must pass this
// check first.
bool HasPositions(const NodeSurfacePolyEdit* node) {
  return node && node->GetEditMesh() && node->GetEditMesh()->GetChannel(0);
}

// The starting amount differs by tool because the neutral value does: 1 for a scale, 0 for an
// offset.
void AddFaceTemplateRows(AttributeTemplate& own, double amount, double amountWheel, double applied) {
  own.AddFloat(ToolSurfaceFaceTool::kAmountId, amount, -10000.0, 10000.0, 0.01, amountWheel);
  own.AddInt(Tool::kHandleId, 0, 0, 1);
  own.AddFloat(Tool::kLiveValueId, applied, -10000.0, 10000.0, 0.01, 0.01);
}

}  // namespace

// The shared face-operation tool.

std::int32_t ToolSurfaceFaceTool::GetClassLevel() const { return ClassLevel::Second; }

// Returns the tool's group, creating it on first use. The template supplies the defaults when it
// is registered; otherwise the group starts empty and the readers use their fallbacks.
DataContainer* ToolSurfaceFaceTool::EnsureGroup() {
  if (DataContainer* group = GetAttributeGroup(ClassLevel::Second)) return group;
  DataContainer* tree = GetAttributeTree();
  const AttributeTemplate* own = FindTemplate(GetClassId());
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), GetClassId());
  if (!tree || !group || !tree->SetContainer(ClassLevel::Second, group)) {
    // The tree owns the group only after SetContainer succeeds; until then it has to be freed
    // here, also when there is no tree.
    delete group;
    return nullptr;
  }
  return group;
}

// The fallback covers a missing group, a missing entry, an entry of another kind and a value that
// is not finite. Anything else is limited to the template's range, so 12000 reads as 10000.
double ToolSurfaceFaceTool::ReadValue(std::int32_t id, double fallback) const {
  const DataContainer* group = GetAttributeGroup(ClassLevel::Second);
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindFloat64) return fallback;
  const double read = group->GetFloat64(id);
  return std::isfinite(read) ? std::clamp(read, -10000.0, 10000.0) : fallback;
}

void ToolSurfaceFaceTool::WriteValue(std::int32_t id, double value) {
  if (DataContainer* group = EnsureGroup()) group->SetFloat64(id, value);
}

bool ToolSurfaceFaceTool::ReadFlag(std::int32_t id, bool fallback) const {
  const DataContainer* group = GetAttributeGroup(ClassLevel::Second);
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value) return fallback;
  if (value->GetKind() == DataKindBool) return group->GetBool(id);
  // A flag stored as an integer is accepted as well, with any nonzero value meaning true.
  if (value->GetKind() == DataKindInt32) return group->GetInt32(id) != 0;
  return fallback;
}

std::int32_t ToolSurfaceFaceTool::GetHoveredHandle() const {
  const DataContainer* group = GetAttributeGroup(ClassLevel::Second);
  const Data* value = group ? group->Find(kHandleId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? group->GetInt32(kHandleId) : 0;
}

// In mesh editing the tool works on faces alone; object and curve-point modes rule it out, and the
// remaining modes leave it enabled.
bool ToolSurfaceFaceTool::IsEnabled() const {
  switch (GetEditMode()) {
    case kEditObjects:
    case kEditCurvePoints: return false;
    case kEditMesh: return GetDocumentInt(kElementModeId) == kFaceMode;
    default: return true;
  }
}

// The hit is stored in the attribute group, where GetHoveredHandle finds it at the press and while
// drawing. It is frozen during a drag, so the handle grabbed stays the active one when the pointer
// leaves it. The result tells whether the handle changed.
bool ToolSurfaceFaceTool::UpdateHover(ControlView3D* view, const PointInt& point) {
  if (IsDragging()) return false;
  const std::int32_t old = GetHoveredHandle();
  const std::int32_t now = HitTestHandles(view, point);
  if (DataContainer* group = EnsureGroup()) group->SetInt32(kHandleId, now);
  return now != old;
}

void ToolSurfaceFaceTool::OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  Tool::OnLButtonDown(view, flags, point);
  BeginFaceOperation(view, flags, point);
}

// The middle button starts the same operation as the left; the difference is made in
// BeginFaceOperation, which asks for the pressed button.
void ToolSurfaceFaceTool::OnMButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  Tool::OnMButtonDown(view, flags, point);
  BeginFaceOperation(view, flags, point);
}

// Hands back a new mesh that the caller must delete, or null on failure; the mesh passed in is
// const and stays as it is.
CustomDataSurfacePoly* ToolSurfaceFaceTool::RunKernel(const CustomDataSurfacePoly& mesh, bool regions,
                                                      bool newGroups) const {
  return mesh.ExtrudeFaces(regions, newGroups);
}

// Returns true only if new faces were made. False also covers the harmless cases: the control key
// is held, an operation is being continued, or there is nothing to work on.
bool ToolSurfaceFaceTool::BeginFaceOperation(ControlView3D*, std::int32_t, const PointInt&) {
  if (IsControlKeyDown()) return false;
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  // A press on the handle continues the operation only while it is the last change of the
  // mesh; otherwise it would move the faces' shared corners and bend the whole mesh.
  if (GetHoveredHandle() != 0 && ContinuesOperation(node)) return false;
  if (!HasPositions(node) || GetDocumentInt(kElementModeId) != kFaceMode) return false;
  // The step holds the mesh before the kernel, so that Undo removes the new faces too.
  RecordUndo(GetName());
  // Must come before liveNode and liveFaces are set, because Reset clears them through
  // EndOperation. It also brings the amounts back to neutral, so the new faces start with nothing
  // applied.
  Reset();
  const bool keepGroups = ReadFlag(GetKeepGroupsId(), false);
  // The left button treats connected faces as regions, other buttons pass false.
  const bool regions = GetPressedButton() == 0;
  CustomDataSurfacePoly* mesh = node->GetEditMesh();
  CustomDataSurfacePoly* result = RunKernel(*mesh, regions, !keepGroups);
  if (!result) {
    Document* document = GetDocument();
    // No faces were made, so the step recorded above is withdrawn, and its flag with it; otherwise
    // Undo would have a step that changes nothing.
    if (ManagerHistory* history = document ? document->GetHistory() : nullptr) history->RemoveLatestUndo();
    undoRecorded = false;
    return false;
  }
  // The edited mesh object stays the same and takes over the contents, so pointers to it remain
  // usable; the emptied result is then deleted.
  mesh->TakeContents(*result);
  delete result;
  liveNode = node->GetObjectId();
  // Taken after the swap, so it counts the new faces. ContinuesOperation compares against this
  // number.
  liveFaces = mesh->GetFaces().GetCount();
  if (RecomputesNormalsAfterKernel()) mesh->ComputeNormals(node->GetSmoothingAngle());
  // The node's selection data, display mesh, previews, centre, normal and counts were derived from
  // the mesh before the kernel, so all of them are brought up to date before the messages go out.
  node->UpdateSelection();
  node->UpdateMesh(true);
  node->UpdateMirrorPreview();
  node->UpdateSubdivisionPreview();
  node->UpdateSelectionCenter();
  node->UpdateSelectionNormal();
  node->UpdateSelectionCounts();
  const MeshVertex* first = node->FindFirstSelectedVertex();
  // The lock state shown is that of the first selected vertex; with nothing selected it is false.
  node->SetAttributeBool(NodeSurfacePolyEdit::kLockStateId, first && (first->flags & MeshFlags::kLocked));
  node->SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
  node->SendMessage(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
  node->SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  NotifyDragStep();
  return true;
}

// The operation is still live if the same node is edited and its face count is unchanged. If it
// left 120 faces and a deletion makes that 119, the next press starts a new operation.
bool ToolSurfaceFaceTool::ContinuesOperation(NodeSurfacePolyEdit* node) const {
  return node && node->GetEditMesh() && liveNode == node->GetObjectId() && liveFaces >= 0 &&
         liveFaces == node->GetEditMesh()->GetFaces().GetCount();
}

void ToolSurfaceFaceTool::EndOperation() {
  // The negative face count alone makes ContinuesOperation answer false, whatever node is edited.
  liveNode = -1;
  liveFaces = -1;
}

// Turns a pointer step in pixels into a signed world distance along the selection normal. It fails
// without a view or a usable pixel size; a distance that is not finite counts as a valid step of
// 0.
bool ToolSurfaceFaceTool::MeasureStep(ControlView3D* view, std::int32_t dx, std::int32_t dy, double& along) const {
  along = 0.0;
  if (!view) return false;
  const double pixel = view->GetPixelSize();
  if (!std::isfinite(pixel) || pixel <= 0.0) return false;
  Vector centre;
  GetGizmoCenter(centre, view);
  // The pixel step is converted at the gizmo centre, so that in perspective the faces keep pace
  // with the pointer at their own depth.
  const Vector delta = Direction(view->PixelDeltaToWorld(centre, dx, dy));
  Vector normal;
  GetMeshSelectionNormal(normal);
  Matrix gizmo;
  GetGizmoMatrix(gizmo, view);
  const Vector axis = TransformDirection(gizmo, normal);
  along = Dot(delta, axis);
  // A normal that points nearly at the viewer or away has almost no length on the screen, so
  // no pointer motion would move along it: the pointer's upward motion measures the step.
  const Vector up = Unit(Direction(view->PixelDeltaToWorld(centre, 0, -1)));
  const Vector right = Unit(Direction(view->PixelDeltaToWorld(centre, 1, 0)));
  // The length of the axis as seen on the screen, from its shares along the screen's two
  // directions. An axis 10 degrees off the line of sight keeps about 0.17 of its length and falls
  // below the limit of 0.25; one at 30 degrees keeps 0.5 and is followed directly.
  const double onScreen = std::hypot(Dot(axis, up), Dot(axis, right));
  if (onScreen < kShortOnScreen * Length(axis)) along = Dot(delta, up);
  if (!std::isfinite(along)) along = 0.0;
  return true;
}

// Draws the live handle at the current selection centre and, while the gizmo is frozen, grey
// guides at the place where it was frozen. The two flags choose a box tip with a percentage or an
// arrow with a distance, and a segment or a ray as guide.
void ToolSurfaceFaceTool::DrawHandle(ControlView3D* view, bool boxTip, bool segmentGuide) {
  if (!view || !IsGizmoVisible()) return;
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  const Matrix frame = IsLocalToggleOn() || !node ? Matrix::Identity() : UsableFrame(node->GetWorldRotationMatrix());
  Vector centre;
  GetGizmoCenter(centre, view);
  Vector normal;
  GetMeshSelectionNormal(normal);
  normal = Direction(normal);
  double size = view->GetGizmoSizeAt(centre);
  if (!std::isfinite(size)) size = 1.0;
  Color handle = kHandleCyan;
  if (view == GetDragView() && GetPressedButton() == 0 && GetHoveredHandle() == 1) {
    handle = highlightColor;
    // The box tip moves outward with the scale, so the handle shows the size of the change while
    // it is dragged.
    if (boxTip) size *= gizmoScale;
  }
  if (gizmoFrozen) {
    const Vector reach = TransformDirection(gizmoMatrix, normal);
    const double guide = boxTip ? size : size * 0.5;
    const Vector tip = Add(gizmoCenter, Scale(reach, guide));
    AddPointHandle(view, 0, 0, kGuideGrey, gizmoMatrix, tip, 0.03);
    if (!boxTip) AddPointHandle(view, 0, 0, kGuideGrey, gizmoMatrix, gizmoCenter, 0.03);
    if (segmentGuide) {
      AddSegmentHandle(view, 0, 0, kLineGrey, gizmoCenter, tip);
    } else {
      AddRayHandle(view, 0, 0, kLineGrey, gizmoMatrix, gizmoCenter, normal, size * 0.5);
    }
    if (view == GetDragView()) {
      // A gizmoScale of 1.25 reads as 125 %; for the arrow, the label is the distance from the
      // frozen centre to the current one.
      view->valueLabel = boxTip ? String::FromDouble(gizmoScale * 100.0, 0, 2) + String(u" %")
                                : String::FromDouble(Length(Sub(gizmoCenter, centre)), 3, 2);
      view->valueLabelPosition = Pixel(view, Midpoint(centre, gizmoCenter));
    }
  }
  AddPointHandle(view, 1, 1, handle, frame, centre, 0.07);
  if (boxTip) {
    AddBoxTipHandle(view, 1, 0, handle, frame, centre, normal, size);
  } else {
    AddArrowHandle(view, 1, 0, handle, frame, centre, normal, size);
  }
}

// The first two groups are common to the face tools; AddToolOptions then adds the rows of the tool
// at hand. Returns null if the dialog cannot be allocated.
Dialog* ToolSurfaceFaceTool::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  AddToolOptions(dialog, parent);
  return dialog;
}

void ToolSurfaceFaceTool::AddGroupRows(Dialog& dialog, Control* parent, std::int32_t classId) {
  dialog.SetData(EnsureGroup(), FindTemplate(classId), classId);
  Control* group = dialog.AddGroup(parent, kHandleId, Dialog::kGroupOuter);
  // The bevel is told apart by its class id, as it has a mode to choose besides the check box.
  if (classId == ToolSurfaceBevel::kClassId) {
    dialog.AddCheckBox(group, ToolSurfaceBevel::kKeepGroupsId);
    dialog.AddCombo(group, ToolSurfaceBevel::kModeId);
  } else {
    dialog.AddCheckBox(group, 0x3000);
  }
  dialog.AddEdit(group, kAmountId, Dialog::kEditNumeric, 0, true, false);
}

// Inset.

BaseClass* ToolSurfaceInset::New() { return new (std::nothrow) ToolSurfaceInset; }

bool ToolSurfaceInset::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Inset", kClassId);
  if (!own) return false;
  own->AddBool(kKeepGroupsId, true);
  AddFaceTemplateRows(*own, 1.0, 0.1, 1.0);
  own->AddFloat(kAppliedScaleId, 1.0, -10000.0, 10000.0, 0.01, 0.01);
  return QEL::RegisterTemplate(own);
}

String ToolSurfaceInset::GetClassName() const { return u"ToolSurfaceInset"; }
String ToolSurfaceInset::GetToolName() const { return u"Inset"; }
String ToolSurfaceInset::GetToolTitle() const { return u"Inset"; }

bool ToolSurfaceInset::Init() { return Tool::Init() && EnsureGroup(); }

void ToolSurfaceInset::AddToolOptions(Dialog* dialog, Control* parent) {
  if (dialog) AddGroupRows(*dialog, parent, kClassId);
}

// Both values go to 1, the neutral scale, so amount and applied scale agree and the next typed
// amount is measured against an unscaled operation.
void ToolSurfaceInset::Reset() {
  EndOperation();
  WriteValue(kAppliedScaleId, 1.0);
  WriteValue(kAmountId, 1.0);
}

// A call that changes nothing is ignored, so the products below are not wiped in mid-drag. They
// restart at 1 both when a drag begins and when it ends.
void ToolSurfaceInset::SetDragging(ControlView3D* view, bool on) {
  if (on == IsDragging()) return;
  Tool::SetDragging(view, on);
  WriteValue(kSnapCarryId, 1.0);
  if (Document* document = GetDocument()) {
    if (DataContainer* attributes = document->GetAttributes()) {
      attributes->SetFloat64(kZoomProductId, 1.0);
      attributes->SetFloat64(kDragScaleId, 1.0);
    }
  }
}

void ToolSurfaceInset::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast,
                              std::int32_t, std::int32_t) {
  double along = 0.0;
  if (!MeasureStep(view, dxLast, dyLast, along)) return;
  const std::int32_t kind = view->GetViewKind();
  // View kinds in this range use a fixed divisor; elsewhere dividing by the pixel size turns the
  // world distance back into pixels, which makes the scaling independent of the zoom.
  const double divisor = kind >= ControlView3D::kOrthoBall && kind <= ControlView3D::kOrbit ? 0.005 : view->GetPixelSize();
  // The floor of 0.1 keeps one step from shrinking the faces to nothing or turning them inside
  // out.
  const double raw = std::max(ScaleFactorFromPixels(along / divisor), 0.1);
  // The carry goes through SnapScale and back into storage, so what snapping leaves over from one
  // step counts in the next.
  double carry = ReadValue(kSnapCarryId, 1.0);
  const double factor = SnapScale(raw, carry);
  WriteValue(kSnapCarryId, carry);
  if (GetEditMode() == kEditMesh && std::isfinite(factor)) ApplyScale(view, factor);
  // The amount shown is taken from the applied scale, so the field and the mesh agree and a value
  // typed next starts from the right place.
  WriteValue(kAmountId, ReadValue(kAppliedScaleId, 1.0));
  NotifyDragStep();
}

// Scales weighted points about the selection centre, but only across the selection normal; their
// height along it is kept, so the faces shrink or grow without leaving their level.
void ToolSurfaceInset::ApplyScale(ControlView3D*, double factor) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  if (!HasPositions(node) || !std::isfinite(factor)) return;
  const bool local = IsLocalToggleOn();
  // Starts as true because in local mode the inverse is never computed and the test below must
  // pass.
  bool inverted = true;
  const Matrix world = local ? Matrix::Identity() : node->GetWorldMatrix();
  const Matrix back = local ? Matrix::Identity() : InverseOrIdentity(world, &inverted);
  // Scales multiply: two steps of 1.1 give an applied scale of 1.21.
  WriteValue(kAppliedScaleId, ReadValue(kAppliedScaleId, 1.0) * factor);
  if (Document* document = GetDocument()) {
    if (DataContainer* attributes = document->GetAttributes()) {
      attributes->SetFloat64(kDragScaleId, GetDocumentDouble(kDragScaleId, 1.0) * factor);
    }
  }
  // A world frame that cannot be inverted would carry the points off into its own image.
  if (!inverted || !IsFinite(world)) return;
  Vector centre = node->GetSelectionCenter(local);
  centre.w = 1.0;
  const Vector normal = Unit(node->GetSelectionNormal());
  CustomDataSurfacePoly& mesh = *node->GetEditMesh();
  SurfaceChannel& positions = *mesh.GetChannel(0);
  const std::int32_t count = std::min(positions.values.GetCount(), mesh.GetVertices().GetCount());
  for (std::int32_t i = 0; i < count; ++i) {
    const double weight = mesh.GetVertices()[i].weight;
    // Written as a negation so that a NaN weight is skipped along with zero and negative ones.
    if (!(weight > 0.0)) continue;
    // The weight fades the scale towards 1: a factor of 0.8 becomes 0.9 at weight 0.5 and stays
    // 0.8 at full weight.
    const double q = (factor - 1.0) * weight + 1.0;
    const Vector stored = positions.values[i];
    const Vector p = local ? stored : Transform(world, stored);
    const Vector offset = Sub(p, centre);
    const Vector height = Scale(normal, Dot(offset, normal));
    // Subtracting the part along the normal leaves the part to be scaled. With the normal along z,
    // an offset of (2, 0, 1) and q = 0.5, the point ends at (1, 0, 1) from the centre.
    const Vector across = Sub(offset, height);
    Vector moved = Add(Add(centre, height), Scale(across, q));
    // The w of the transformed point goes along for the way back, and afterwards the stored w is
    // restored, so the edit changes positions only.
    moved.w = p.w;
    if (!local) moved = Transform(back, moved);
    moved.w = stored.w;
    if (IsFinite(moved)) positions.values[i] = moved;
  }
  RefreshEditedMesh(*node, false);
}

// A typed amount is an absolute scale, so the mesh gets the ratio to what is already applied: 2
// typed after 1.5 applied scales by about 1.333. Near-zero values on either side become 1 first,
// which avoids a collapsed mesh and a division by zero.
void ToolSurfaceInset::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kAmountId) {
    double typed = ReadValue(kAmountId, 1.0);
    if (std::fabs(typed) < kNoGuard) {
      typed = 1.0;
      WriteValue(kAmountId, typed);
    }
    if (std::fabs(ReadValue(kAppliedScaleId, 1.0)) < kNoGuard) WriteValue(kAppliedScaleId, 1.0);
    if (GetEditMode() == kEditMesh) ApplyScale(nullptr, typed / ReadValue(kAppliedScaleId, 1.0));
  }
  Tool::OnAttributesChanged(attributeId);
}

void ToolSurfaceInset::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  DrawHandle(view, true, true);
}

// Extrude.

BaseClass* ToolSurfaceExtrude::New() { return new (std::nothrow) ToolSurfaceExtrude; }

bool ToolSurfaceExtrude::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Extrude", kClassId);
  if (!own) return false;
  own->AddBool(kKeepGroupsId, false);
  AddFaceTemplateRows(*own, 0.0, 0.01, 0.0);
  return QEL::RegisterTemplate(own);
}

String ToolSurfaceExtrude::GetClassName() const { return u"ToolSurfaceExtrude"; }
String ToolSurfaceExtrude::GetToolName() const { return u"Extrude"; }
String ToolSurfaceExtrude::GetToolTitle() const { return u"Extrude"; }

bool ToolSurfaceExtrude::Init() { return Tool::Init() && EnsureGroup(); }

void ToolSurfaceExtrude::AddToolOptions(Dialog* dialog, Control* parent) {
  if (dialog) AddGroupRows(*dialog, parent, kClassId);
}

// Offsets are neutral at 0, so both values go there, and EndOperation makes the next press on the
// handle start anew.
void ToolSurfaceExtrude::Reset() {
  EndOperation();
  WriteValue(kAppliedId, 0.0);
  WriteValue(kAmountId, 0.0);
}

void ToolSurfaceExtrude::SetDragging(ControlView3D* view, bool on) {
  if (on != IsDragging()) Tool::SetDragging(view, on);
}

// The step follows the current selection normal, fetched again each time, and the amount field is
// then set from the applied distance, so the two agree after a drag step.
void ToolSurfaceExtrude::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast,
                                std::int32_t, std::int32_t) {
  double along = 0.0;
  if (!MeasureStep(view, dxLast, dyLast, along)) return;
  if (GetEditMode() == kEditMesh) {
    Vector normal;
    GetMeshSelectionNormal(normal);
    ApplyOffset(view, normal, along);
  }
  WriteValue(kAmountId, ReadValue(kAppliedId, 0.0));
  NotifyDragStep();
}

// Moves weighted points along one common direction and adds the distance to the applied amount.
// The points are changed in their stored coordinates, without passing through a world frame.
void ToolSurfaceExtrude::ApplyOffset(ControlView3D*, const Vector& direction, double distance) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  if (!HasPositions(node) || !std::isfinite(distance) || !IsFinite(direction)) return;
  WriteValue(kAppliedId, ReadValue(kAppliedId, 0.0) + distance);
  CustomDataSurfacePoly& mesh = *node->GetEditMesh();
  SurfaceChannel& positions = *mesh.GetChannel(0);
  const std::int32_t count = std::min(positions.values.GetCount(), mesh.GetVertices().GetCount());
  for (std::int32_t i = 0; i < count; ++i) {
    const double weight = mesh.GetVertices()[i].weight;
    if (!(weight > 0.0)) continue;
    Vector& p = positions.values[i];
    // The coordinates are homogeneous, so the shift is multiplied by w to give the intended
    // distance after division by w. Weight 0.5, distance 2 and w = 1 move the point by 1.
    const double reach = weight * distance * p.w;
    p.x += reach * direction.x;
    p.y += reach * direction.y;
    p.z += reach * direction.z;
  }
  // The gizmo and the distance beside it follow the moved faces.
  node->UpdateSelectionCenter();
  RefreshEditedMesh(*node, false);
}

void ToolSurfaceExtrude::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kAmountId && GetEditMode() == kEditMesh) {
    Vector normal;
    GetMeshSelectionNormal(normal);
    // Only the difference is applied: 3 typed after 2 moves the faces by 1 more, and 1 typed after
    // 2 moves them back by 1.
    ApplyOffset(nullptr, normal, ReadValue(kAmountId, 0.0) - ReadValue(kAppliedId, 0.0));
  }
  Tool::OnAttributesChanged(attributeId);
}

void ToolSurfaceExtrude::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  DrawHandle(view, false, false);
}

// Bevel.

BaseClass* ToolSurfaceBevel::New() { return new (std::nothrow) ToolSurfaceBevel; }

bool ToolSurfaceBevel::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Bevel", kClassId);
  if (!own) return false;
  own->AddInt(kModeId, 0, 0, 2);
  own->AddBool(kKeepGroupsId, false);
  AddFaceTemplateRows(*own, 0.0, 0.01, 0.0);
  return QEL::RegisterTemplate(own);
}

String ToolSurfaceBevel::GetClassName() const { return u"ToolSurfaceBevel"; }
String ToolSurfaceBevel::GetToolName() const { return u"Bevel"; }
String ToolSurfaceBevel::GetToolTitle() const { return u"Bevel"; }

bool ToolSurfaceBevel::Init() { return Tool::Init() && EnsureGroup(); }

// Replaces the extrusion kernel; the caller's duties are the same, including deleting the result.
CustomDataSurfacePoly* ToolSurfaceBevel::RunKernel(const CustomDataSurfacePoly& mesh, bool regions,
                                                   bool newGroups) const {
  return mesh.BevelFaces(regions, newGroups);
}

void ToolSurfaceBevel::AddToolOptions(Dialog* dialog, Control* parent) {
  if (dialog) AddGroupRows(*dialog, parent, kClassId);
}

void ToolSurfaceBevel::Reset() {
  EndOperation();
  WriteValue(kAppliedId, 0.0);
  WriteValue(kAmountId, 0.0);
}

void ToolSurfaceBevel::SetDragging(ControlView3D* view, bool on) {
  if (on != IsDragging()) Tool::SetDragging(view, on);
}

void ToolSurfaceBevel::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast,
                              std::int32_t, std::int32_t) {
  double along = 0.0;
  if (!MeasureStep(view, dxLast, dyLast, along)) return;
  if (GetEditMode() == kEditMesh) ApplyBevel(view, along);
  WriteValue(kAmountId, ReadValue(kAppliedId, 0.0));
  NotifyDragStep();
}

// Moves the corners of selected faces by one step: mode 0 combines a shift along the face normal
// with an inset towards the face centre, mode 1 does the shift alone, mode 2 the inset alone. It
// goes by the face selection flags and not by the point weights.
void ToolSurfaceBevel::ApplyBevel(ControlView3D*, double step) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  if (!HasPositions(node) || !std::isfinite(step)) return;
  CustomDataSurfacePoly& mesh = *node->GetEditMesh();
  SurfaceChannel& positions = *mesh.GetChannel(0);
  const std::int32_t pointCount = positions.values.GetCount();
  // Face records and corner records are separate arrays, so the loops stop at the shorter one.
  const std::int32_t faceCount = std::min(mesh.GetFaces().GetCount(), positions.corners.GetCount());
  const DataContainer* group = GetAttributeGroup(ClassLevel::Second);
  const Data* stored = group ? group->Find(kModeId) : nullptr;
  const std::int32_t mode =
      stored && stored->GetKind() == DataKindInt32 ? std::clamp(group->GetInt32(kModeId), 0, 2) : 0;
  // Fills in the corner indices and returns how many there are, or 0 if one lies outside the
  // positions; callers skip such a face, which also keeps centroid from dividing by 0.
  auto corners = [&](std::int32_t face, std::int32_t (&out)[4]) {
    const CornerQuad& quad = positions.corners[face];
    const std::int32_t n = quad.CornerCount();
    for (std::int32_t k = 0; k < n; ++k) {
      if (quad[k] < 0 || quad[k] >= pointCount) return 0;
      out[k] = quad[k];
    }
    return n;
  };
  auto centroid = [&](const std::int32_t (&index)[4], std::int32_t n) {
    Vector sum{0.0, 0.0, 0.0, 0.0};
    for (std::int32_t k = 0; k < n; ++k) sum = Direction(Add(sum, positions.values[index[k]]));
    return Scale(sum, 1.0 / n);
  };
  auto selected = [&](std::int32_t face) { return (mesh.GetFaces()[face].flags & MeshFlags::kSelected) != 0; };
  double inset = 0.0;
  if (mode != 1) {
    // Finds the shortest distance from a corner to its face centre among the selected faces. That
    // corner would reach the centre first, so it limits the inset for all of them. Mode 1 has no
    // inset and so no limit.
    double smallest = 10000000.0;
    for (std::int32_t f = 0; f < faceCount; ++f) {
      std::int32_t index[4];
      const std::int32_t n = selected(f) ? corners(f, index) : 0;
      if (n == 0) continue;
      const Vector c = centroid(index, n);
      for (std::int32_t k = 0; k < n; ++k) smallest = std::min(smallest, Length(Sub(positions.values[index[k]], c)));
    }
    const double applied = ReadValue(kAppliedId, 0.0);
    // A step that would cross zero stops there, because the inset changes direction with the sign:
    // 0.3 applied and a step of -0.5 become a step of -0.3.
    if (applied != 0.0 && (applied < 0.0) != (applied + step < 0.0)) step = -applied;
    const bool negative = applied < 0.0 || (applied == 0.0 && step < 0.0);
    // Moving away from zero on either side draws the corners in, and moving back lets them out.
    // With 0.5 applied, a step of 0.2 gives an inset of -0.2, towards the centre, and a step of
    // -0.2 gives 0.2.
    if (negative) {
      if (smallest + step < kSmallestCorner) step = kSmallestCorner - smallest;
      inset = step;
    } else {
      if (smallest - step < kSmallestCorner) step = smallest - kSmallestCorner;
      inset = -step;
    }
  }
  // Added after the limits above, so the applied amount records the step really taken.
  WriteValue(kAppliedId, ReadValue(kAppliedId, 0.0) + step);
  // Moves are gathered first and applied in a second loop; moving corners at once would shift the
  // centre and distances of neighbouring faces still to come.
  std::vector<Vector> moves(static_cast<std::size_t>(pointCount), Vector{0.0, 0.0, 0.0, 0.0});
  std::vector<std::int32_t> counts(static_cast<std::size_t>(pointCount), 0);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    std::int32_t index[4];
    const std::int32_t n = selected(f) ? corners(f, index) : 0;
    if (n == 0) continue;
    const Vector c = centroid(index, n);
    const Vector normal = mode != 2 ? Unit(mesh.GetFaceNormal(f)) : Vector{};
    for (std::int32_t k = 0; k < n; ++k) {
      const auto p = static_cast<std::size_t>(index[k]);
      if (mode != 1) moves[p] = Add(moves[p], Scale(Unit(Sub(positions.values[index[k]], c)), inset));
      if (mode != 2) moves[p] = Add(moves[p], Scale(normal, step));
      ++counts[p];
    }
  }
  for (std::int32_t i = 0; i < pointCount; ++i) {
    const auto p = static_cast<std::size_t>(i);
    if (counts[p] == 0) continue;
    Vector& point = positions.values[i];
    // A corner shared by several selected faces takes the average of their moves. Two flat
    // neighbours with the same normal still rise by the full step, while opposite insets on their
    // common edge cancel out.
    point.x += moves[p].x / counts[p];
    point.y += moves[p].y / counts[p];
    point.z += moves[p].z / counts[p];
  }
  node->UpdateSelectionCenter();
  RefreshEditedMesh(*node, false);
}

void ToolSurfaceBevel::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kAmountId && GetEditMode() == kEditMesh) {
    // The typed amount is a total, so the part already applied is taken off and the rest passes
    // through the same limits as a drag.
    ApplyBevel(nullptr, ReadValue(kAmountId, 0.0) - ReadValue(kAppliedId, 0.0));
  }
  Tool::OnAttributesChanged(attributeId);
}

void ToolSurfaceBevel::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  DrawHandle(view, false, true);
}

}  // namespace QEL
