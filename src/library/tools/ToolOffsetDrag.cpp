/*
 * Keeps the X, Y and Z offset fields of a tool in step with a movement total stored in the tool's
 * own attribute group, and lets derived tools drag the weighted points of an edited curve. A drag
 * turns pixels into a world step, adds it to the total, moves the points and copies the total back
 * into the fields. A typed value goes the other way: its difference from the total is the step
 * still to be made. InitOffsetGroup has to succeed first, since without a group reads give zero
 * and writes are dropped.
 */
#include "library/tools/ToolOffsetDrag.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"
#include "library/tools/ToolMath.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

using namespace ToolMath;

constexpr std::int32_t kOffsetIds[] = {ToolOffsetDrag::kOffsetXId, ToolOffsetDrag::kOffsetYId,
                                       ToolOffsetDrag::kOffsetZId};

}  // namespace

bool ToolOffsetDrag::RegisterOffsetTemplate(const char16_t* name, std::int32_t classId) {
  auto* own = new (std::nothrow) AttributeTemplate(name, classId);
  if (!own) return false;
  for (std::int32_t id : kOffsetIds) own->AddFloat(id, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  return QEL::RegisterTemplate(own);
}

bool ToolOffsetDrag::InitOffsetGroup(std::int32_t classId) {
  if (!Tool::Init()) return false;
  DataContainer* tree = GetAttributeTree();
  const AttributeTemplate* own = FindTemplate(classId);
  // The group belongs to this method until SetContainer succeeds, so both failure paths delete it.
  // When no template is registered, an empty container with the same class id stands in, and the
  // values set below give it its starting state.
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), classId);
  if (!tree || !group) {
    delete group;
    return false;
  }
  if (!tree->SetContainer(ClassLevel::Second, group)) {
    delete group;
    return false;
  }
  for (std::int32_t id : kOffsetIds) group->SetFloat64(id, 0.0);
  group->SetInt32(kHandleId, 0);
  group->SetVector(kLiveValueId, Vector{});
  group->SetVector(kTotalId, Vector{});
  return true;
}

Dialog* ToolOffsetDrag::BuildOffsetDialog(Window* window, Control* parent, std::int32_t classId, bool withFalloff) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  if (withFalloff) AddFalloffGroup(*dialog, parent);
  dialog->SetData(GetOwnGroup(), FindTemplate(classId), classId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter);
  for (std::int32_t id : kOffsetIds) dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

void ToolOffsetDrag::SetDragging(ControlView3D* view, bool on) {
  // A repeated call with the same state must not clear the remainder that a running drag still
  // needs.
  if (on == IsDragging()) return;
  SetVector(kLiveValueId, Vector{});
  Tool::SetDragging(view, on);
}

void ToolOffsetDrag::Reset() {
  // Total and fields go to zero together; clearing only one of them would make GetTypedDifference
  // report a step.
  SetVector(kTotalId, Vector{});
  if (DataContainer* group = GetOwnGroup()) {
    for (std::int32_t id : kOffsetIds) group->SetFloat64(id, 0.0);
  }
}

bool ToolOffsetDrag::UpdateHover(ControlView3D* view, const PointInt& point) {
  if (IsDragging()) return false;
  // Read before the store below overwrites it, so that the result tells whether the hovered handle
  // changed.
  const std::int32_t previous = GetActiveHandle();
  const std::int32_t handle = HitTestHandles(view, point);
  if (DataContainer* group = GetOwnGroup()) group->SetInt32(kHandleId, handle);
  return handle != previous;
}

Vector ToolOffsetDrag::GetTotalOffset() const { return ReadFiniteVector(GetOwnGroup(), kTotalId, Vector{}); }
Vector ToolOffsetDrag::GetSnapRemainder() const { return ReadFiniteVector(GetOwnGroup(), kLiveValueId, Vector{}); }

double ToolOffsetDrag::GetOffset(std::int32_t id) const { return ReadFiniteDouble(GetOwnGroup(), id, 0.0); }

std::int32_t ToolOffsetDrag::GetActiveHandle() const {
  const DataContainer* group = GetOwnGroup();
  const std::int32_t handle = group ? group->GetInt32(kHandleId) : 0;
  return handle >= 1 && handle <= 4 ? handle : 0;
}

Vector ToolOffsetDrag::GetTypedDifference() const {
  const Vector total = GetTotalOffset();
  // With a total of 2 in X and 5 typed, the step is 3: only the missing part is moved.
  return Vector{GetOffset(kOffsetXId) - total.x, GetOffset(kOffsetYId) - total.y, GetOffset(kOffsetZId) - total.z,
                0.0};
}

void ToolOffsetDrag::SetVector(std::int32_t id, const Vector& value) {
  if (DataContainer* group = GetOwnGroup()) group->SetVector(id, value);
}

void ToolOffsetDrag::AddToTotal(const Vector& frameDelta) {
  const Vector total = GetTotalOffset();
  SetVector(kTotalId, Vector{total.x + frameDelta.x, total.y + frameDelta.y, total.z + frameDelta.z, total.w});
}

void ToolOffsetDrag::MirrorPanel() {
  DataContainer* group = GetOwnGroup();
  if (!group) return;
  const Vector total = GetTotalOffset();
  group->SetFloat64(kOffsetXId, total.x);
  group->SetFloat64(kOffsetYId, total.y);
  group->SetFloat64(kOffsetZId, total.z);
}

void ToolOffsetDrag::FreeSnapFlags(ControlView3D* view, bool& x, bool& y, bool& z) {
  const std::int32_t kind = view ? view->GetViewKind() : ControlView3D::kEmpty;
  x = kind != ControlView3D::kSide;
  y = kind != ControlView3D::kTop;
  z = kind != ControlView3D::kFront;
}

void ToolOffsetDrag::MoveCurvePoints(ControlView3D* view, const Vector& worldDelta, bool x, bool y, bool z) {
  Node* node = GetEditedCurveNode();
  ToolCurveEditing* curve = GetEditedCurve();
  // Without points to move the method leaves before the total changes, so the panel does not
  // record a step that had no target.
  if (!node || !curve || !curve->HasCurvePoints()) return;
  AddToTotal(worldDelta);
  const bool local = IsLocalToggleOn();
  Vector delta = Direction(worldDelta);
  Vector single;
  if (view && local && GetDocumentInt(kElementModeId) == 1 && curve->GetSingleSelectedPoint(single)) {
    // SnapMove takes the remainder of the previous drag step and hands back a new one, which is
    // stored for the next step.
    Vector remainder = GetSnapRemainder();
    delta = Direction(SnapMove(view, Vector{0.0, 0.0, 0.0, 1.0}, delta, remainder, x, y, z, curve));
    SetVector(kLiveValueId, Direction(remainder));
  }
  // With the toggle on the step is in the node's frame already.
  const Vector step = local ? delta : TransformDirection(InverseOrIdentity(node->GetWorldMatrix()), delta);
  // A step that is not finite would spoil every weighted point for good, so it is dropped here.
  if (!IsFinite(step)) return;
  curve->MoveWeightedPoints(step);
  curve->UpdateWeightedTangents();
  curve->UpdateAfterEdit(2);
}

void ToolOffsetDrag::DragCurvePoints(ControlView3D* view, std::int32_t dxLast, std::int32_t dyLast) {
  if (!view) return;
  Vector centre;
  // The centre tells the view at which place in space the pixel step is to be measured.
  GetGizmoCenter(centre, view);
  Vector delta = Direction(view->PixelDeltaToWorld(centre, dxLast, dyLast));
  if (!IsFinite(delta)) return;
  bool x = true, y = true, z = true;
  FreeSnapFlags(view, x, y, z);
  if (GetEditMode() == kEditCurvePoints) MoveCurvePoints(view, delta, x, y, z);
  // With the fields equal to the total again, the next typed value is measured from the dragged
  // position.
  MirrorPanel();
  NotifyDragStep();
}

}  // namespace QEL
