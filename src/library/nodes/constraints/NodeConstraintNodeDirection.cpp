/*
 * Works out a world rotation that aims one axis of the owner at a target and then rolls it about
 * that aim until a second axis leans towards the up vector. ApplyConstraint gets the aim from
 * AimRotation, measures how far the aimed up axis is from where it should be, and passes the
 * combined matrix to TurnOwnerTo. Owner and target positions are read afresh in ApplyConstraint,
 * Draw and Pick, so the line shown and the line picked share the same end points. Without a linked
 * target none of the three does anything.
 */
#include "library/nodes/constraints/NodeConstraintNodeDirection.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/VectorOps.h"
#include "library/gui/Dialog.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

using namespace VectorOps;

constexpr std::int32_t kTargetSection = 0x4A10;
constexpr std::int32_t kAlignmentSection = 0x4A20;
constexpr std::int32_t kUpSection = 0x4A30;
constexpr std::int32_t kAngleFormat = 3;
constexpr std::int32_t kSelectedColor = 0x2500;
constexpr std::int32_t kLineColor = 0x2320;

// The rotation that turns the unit axis a onto the unit direction d.
Matrix AimRotation(const Vector& a, const Vector& d) {
  // Both vectors must have unit length, as their dot product is used as the cosine of the angle.
  // For a = (0, 0, 1) and d = (1, 0, 0) the cosine is 0 and the cross product is (0, 1, 0), which
  // gives 90 degrees about Y.
  Matrix m = Matrix::Identity();
  const double k = Dot(a, d);
  // Nearly parallel or opposite vectors have a cross product too short to give a reliable axis, so
  // both cases leave early. This also keeps acos from receiving a value that rounding has pushed
  // just past 1 or -1.
  if (k > 0.9999999) return m;
  if (k < -0.9999999) {
    // A half turn works about any axis at right angles to a. For a coordinate axis this picks X
    // when a lies along Y, and Y otherwise.
    m.SetRotationAxis(std::fabs(a.y) >= 0.707 ? Vector{1.0, 0.0, 0.0, 0.0} : Vector{0.0, 1.0, 0.0, 0.0}, 180.0);
    return m;
  }
  m.SetRotationAxis(UnitDirection(Cross(a, d)), std::acos(k) * 180.0 / std::numbers::pi);
  return m;
}

}  // namespace

BaseClass* NodeConstraintNodeDirection::Create() { return new (std::nothrow) NodeConstraintNodeDirection; }

bool NodeConstraintNodeDirection::BuildAttributeTemplate() {
  auto* direction = new (std::nothrow) AttributeTemplate(u"Direction Constraint", kClassId);
  if (!direction) return false;
  direction->AddAnimatedInt(u"Alignment Axis", kAlignmentAxisId, 2, 0, 5);
  direction->AddAnimatedInt(u"Alignment Up", kAlignmentUpId, 1, 0, 5);
  direction->AddAnimatedFloat(u"Roll Angle", kRollAngleId, 0.0, -36000.0, 36000.0, 1.0, 1.0);
  // Values 0 to 5 go through GetAxisVector, as the two alignment choices do; 6 is kUpObject and
  // takes its direction from the linked node.
  direction->AddAnimatedInt(u"Up Vector Type", kUpVectorTypeId, 1, 0, 6);
  return RegisterTemplate(direction);
}

NodeConstraintNodeDirection* NodeConstraintNodeDirection::CreateAndInit(Document* document) {
  return static_cast<NodeConstraintNodeDirection*>(CreateOfClass(document, kClassId));
}

String NodeConstraintNodeDirection::GetClassName() const { return u"NodeConstraintNodeDirection"; }
std::int32_t NodeConstraintNodeDirection::GetClassId() const { return kClassId; }

bool NodeConstraintNodeDirection::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kUpObjectLinkId) {
    const DataContainer* kind = GetKindAttributes();
    return kind && kind->GetInt32(kUpVectorTypeId) == kUpObject;
  }
  return NodeConstraint::IsAttributeEnabled(attributeId);
}

bool NodeConstraintNodeDirection::Init() {
  return NodeConstraint::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Direction Constraint") &&
         AddEmptyLink(kTargetLinkId, false) && AddEmptyLink(kUpObjectLinkId, false);
}

std::int32_t NodeConstraintNodeDirection::GetIconId() const { return 133; }

void NodeConstraintNodeDirection::ApplyConstraint(Node* owner, std::int32_t stage) {
  const DataContainer* kind = GetKindAttributes();
  if (!owner || !kind || stage != 2 || !IsEnabled()) return;
  const Vector c = owner->GetWorldPosition();
  const Node* target = GetLinkedNode(kTargetLinkId);
  if (!target) return;
  const Vector d = UnitDirection(Sub(target->GetWorldPosition(), c));
  if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) return;
  const Vector a = GetAxisVector(kind->GetInt32(kAlignmentAxisId));
  // An axis outside the table aims nothing: the aim would be a rotation about no axis.
  if (a.x == 0.0 && a.y == 0.0 && a.z == 0.0) return;
  const Vector up0 = GetAxisVector(kind->GetInt32(kAlignmentUpId));
  const std::int32_t upType = kind->GetInt32(kUpVectorTypeId);
  Vector w = GetAxisVector(upType);
  if (upType == kUpObject) {
    // Measured from the owner, so that the lean does not depend on where the world
    // origin lies.
    const Node* upObject = GetLinkedNode(kUpObjectLinkId);
    w = upObject ? UnitDirection(Sub(upObject->GetWorldPosition(), c)) : Vector{};
  }
  const Matrix aim = AimRotation(a, d);
  const Vector up = UnitDirection(Transformed(aim, up0));
  // s is at right angles to both the aim and the wanted up, and x is the direction of the part of
  // w at right angles to the aim. Together they span the plane in which the owner can still roll.
  const Vector s = UnitDirection(Cross(d, w));
  const Vector x = UnitDirection(Cross(s, d));
  // The angle of the aimed up axis, measured from s towards x. An axis already on x gives atan2(1,
  // 0) = 90, which the 90 subtracted below cancels, leaving just the Roll Angle. An axis on s
  // gives 0 and is turned by -90 to reach x.
  const double lean = std::atan2(Dot(x, up), Dot(s, up)) * 180.0 / std::numbers::pi;
  Matrix roll;
  roll.SetRotationAxis(d, kind->GetFloat64(kRollAngleId) + lean - 90.0);
  Matrix turn;
  // The aim has to act before the roll, because the roll turns about d and the lean was measured
  // on the up axis after aiming.
  MultiplyMatrix(turn, roll, aim);
  TurnOwnerTo(owner, turn);
}

bool NodeConstraintNodeDirection::Draw(ControlView3D* view) {
  if (!view || !view->ShowConstraints() || !IsEnabled()) return false;
  const Node* owner = GetParent();
  const Node* target = GetLinkedNode(kTargetLinkId);
  if (!owner || !target) return false;
  auto* line = new (std::nothrow) ViewLineBatch;
  if (!line) return false;
  line->kind = ViewLineBatch::kLines;
  line->matrix = Matrix::Identity();
  line->size = 1.0;
  line->styled = false;
  line->color = view->GetSchemeColor(IsAncestorSelected(true) ? kSelectedColor : kLineColor);
  // The batch still belongs to this method until AddLineBatch receives it, so a failed fill has to
  // delete it here.
  if (!AddVectorPair(line->segments, owner->GetWorldPosition(), target->GetWorldPosition())) {
    delete line;
    return false;
  }
  view->AddLineBatch(line);
  return false;
}

bool NodeConstraintNodeDirection::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  const Node* owner = GetParent();
  const Node* target = GetLinkedNode(kTargetLinkId);
  if (!view || !result || !request || !owner || !target) return false;
  // A hit is reported only through result; the return value is false with or without one.
  if (view->HitTestSegment(*request, owner->GetWorldPosition(), target->GetWorldPosition(), 1.0))
    result->AddHit(this, request->depth, request->distance);
  return false;
}

void NodeConstraintNodeDirection::AddKindRows(Dialog& dialog, Control* group) {
  dialog.AddLink(AddKindSection(dialog, group, kTargetSection), kTargetLinkId, 0, true);
  Control* alignment = AddKindSection(dialog, group, kAlignmentSection);
  dialog.AddCombo(alignment, kAlignmentAxisId);
  dialog.AddCombo(alignment, kAlignmentUpId);
  Control* up = AddKindSection(dialog, group, kUpSection);
  dialog.AddEdit(up, kRollAngleId, Dialog::kEditNumeric, kAngleFormat, true, false);
  dialog.AddCombo(up, kUpVectorTypeId);
  dialog.AddLink(up, kUpObjectLinkId, 0, true);
}

}  // namespace QEL
