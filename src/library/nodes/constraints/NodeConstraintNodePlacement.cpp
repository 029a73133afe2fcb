/*
 * Computes a new world position for the owner from other nodes and hands it to PlaceOwnerAt, at
 * stage 1 only. The average reads a weighted list of sources, which its dialog shows through the
 * source panel, and has no attribute group of its own. The distance and offset constraints each
 * follow one target link, which Init creates empty, and keep their settings in a group whose
 * template is built under the same class id. When there is nothing to follow, the owner stays
 * where it is.
 */
#include "library/nodes/constraints/NodeConstraintNodePlacement.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr std::int32_t kTargetSection = 0x4A10;
constexpr std::int32_t kValueSection = 0x4A20;

}  // namespace

BaseClass* NodeConstraintNodeAverage::Create() { return new (std::nothrow) NodeConstraintNodeAverage; }

NodeConstraintNodeAverage* NodeConstraintNodeAverage::CreateAndInit(Document* document) {
  return static_cast<NodeConstraintNodeAverage*>(CreateOfClass(document, kClassId));
}

String NodeConstraintNodeAverage::GetClassName() const { return u"NodeConstraintNodeAverage"; }
std::int32_t NodeConstraintNodeAverage::GetClassId() const { return kClassId; }
std::int32_t NodeConstraintNodeAverage::GetIconId() const { return 130; }

void NodeConstraintNodeAverage::ApplyConstraint(Node* owner, std::int32_t stage) {
  if (!owner || stage != 1 || !IsEnabled()) return;
  const std::int32_t count = GetSourceEntryCount(kSourceId);
  double weights = 0.0, x = 0.0, y = 0.0, z = 0.0;
  // Sums the weighted positions and the weights together, dividing only at the end. Sources at x =
  // 0 with weight 1 and x = 8 with weight 3 give 24 / 4 = 6.
  for (std::int32_t i = 0; i < count; ++i) {
    const Node* source = GetSourceNode(kSourceId, i);
    // An entry without a node adds neither position nor weight, so it does not pull the average
    // towards the origin.
    if (!source) continue;
    const double weight = GetSourceWeight(kSourceId, i);
    const Vector p = source->GetWorldPosition();
    weights += weight;
    x += weight * p.x;
    y += weight * p.y;
    z += weight * p.z;
  }
  // Written as a negated comparison so that a NaN total is refused too, along with a total too
  // small to divide by.
  if (!(weights >= 1e-7)) return;
  const Vector c = owner->GetWorldPosition();
  PlaceOwnerAt(owner, Vector{IsTranslationXEnabled() ? x / weights : c.x, IsTranslationYEnabled() ? y / weights : c.y,
                             IsTranslationZEnabled() ? z / weights : c.z, c.w});
}

SourceDefinitionList* NodeConstraintNodeAverage::GetSourceDefinitions() {
  // The id given here must be the one ApplyConstraint reads its entries by.
  return NewSourceDefinitions({{SourceDefinition::kAnyNode, u"Object", kSourceId, 0x102}});
}

bool NodeConstraintNodeAverage::UsesTranslation() const { return true; }

Dialog* NodeConstraintNodeAverage::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddSourcePanel(*dialog, parent);
  AddConstraintPanel(*dialog, parent);
  return dialog;
}

BaseClass* NodeConstraintNodeDistance::Create() { return new (std::nothrow) NodeConstraintNodeDistance; }

bool NodeConstraintNodeDistance::BuildAttributeTemplate() {
  auto* distance = new (std::nothrow) AttributeTemplate(u"Distance Constraint", kClassId);
  if (!distance) return false;
  distance->AddAnimatedFloat(u"Distance", kDistanceId, 1.0, 0.0, 10000.0, 0.1, 0.1);
  return RegisterTemplate(distance);
}

NodeConstraintNodeDistance* NodeConstraintNodeDistance::CreateAndInit(Document* document) {
  return static_cast<NodeConstraintNodeDistance*>(CreateOfClass(document, kClassId));
}

String NodeConstraintNodeDistance::GetClassName() const { return u"NodeConstraintNodeDistance"; }
std::int32_t NodeConstraintNodeDistance::GetClassId() const { return kClassId; }

bool NodeConstraintNodeDistance::Init() {
  return NodeConstraint::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Distance Constraint") &&
         AddEmptyLink(kTargetLinkId, false);
}

std::int32_t NodeConstraintNodeDistance::GetIconId() const { return 131; }

void NodeConstraintNodeDistance::ApplyConstraint(Node* owner, std::int32_t stage) {
  const DataContainer* kind = GetKindAttributes();
  if (!owner || !kind || stage != 1 || !IsEnabled()) return;
  const double d = kind->GetFloat64(kDistanceId);
  const Node* target = GetLinkedNode(kTargetLinkId);
  if (!target) return;
  const Vector c = owner->GetWorldPosition();
  const Vector t = target->GetWorldPosition();
  const double vx = t.x - c.x, vy = t.y - c.y, vz = t.z - c.z;
  const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
  // With the owner exactly on the target there is no line to follow, so X stands in and the
  // division by zero is avoided. The owner then ends up d below the target on X.
  Vector u{1.0, 0.0, 0.0, 0.0};
  if (length != 0.0) u = Vector{vx / length, vy / length, vz / length, 0.0};
  // Positive moves towards the target, negative away from it. With the owner at x = 0, the target
  // at x = 10 and a distance of 3, the move is 7 and the owner lands at 7; with the target at x =
  // 2 the move is -1 and it lands at -1, again 3 away.
  const double move = length - d;
  PlaceOwnerAt(owner, Vector{c.x + u.x * move, c.y + u.y * move, c.z + u.z * move, c.w});
}

void NodeConstraintNodeDistance::AddKindRows(Dialog& dialog, Control* group) {
  dialog.AddLink(AddKindSection(dialog, group, kTargetSection), kTargetLinkId, 0, true);
  dialog.AddEdit(AddKindSection(dialog, group, kValueSection), kDistanceId, Dialog::kEditNumeric, 0, true, false);
}

BaseClass* NodeConstraintNodeOffset::Create() { return new (std::nothrow) NodeConstraintNodeOffset; }

bool NodeConstraintNodeOffset::BuildAttributeTemplate() {
  auto* offset = new (std::nothrow) AttributeTemplate(u"Offset Constraint", kClassId);
  if (!offset) return false;
  offset->AddAnimatedVector(u"Offset", kOffsetId, Vector{0.0, 0.0, 0.0, 1.0}, -1e14, 1e14, 0.01, 0.01);
  offset->AddAnimatedBool(u"Local Coordinates", kLocalCoordinatesId, false);
  return RegisterTemplate(offset);
}

NodeConstraintNodeOffset* NodeConstraintNodeOffset::CreateAndInit(Document* document) {
  return static_cast<NodeConstraintNodeOffset*>(CreateOfClass(document, kClassId));
}

String NodeConstraintNodeOffset::GetClassName() const { return u"NodeConstraintNodeOffset"; }
std::int32_t NodeConstraintNodeOffset::GetClassId() const { return kClassId; }

bool NodeConstraintNodeOffset::Init() {
  return NodeConstraint::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Offset Constraint") &&
         AddEmptyLink(kTargetLinkId, false);
}

std::int32_t NodeConstraintNodeOffset::GetIconId() const { return 132; }

void NodeConstraintNodeOffset::ApplyConstraint(Node* owner, std::int32_t stage) {
  const DataContainer* kind = GetKindAttributes();
  if (!owner || !kind || stage != 1 || !IsEnabled()) return;
  Vector o = kind->GetVector(kOffsetId);
  const Node* target = GetLinkedNode(kTargetLinkId);
  if (!target) return;
  // Turns the offset from the target's axes into world axes. Only the upper 3x3 part is used,
  // because the target's position is added separately below. The axes are not normalised, so a
  // scale held in the matrix stretches the offset too: an x axis of (2, 0, 0) turns an offset of 5
  // along x into 10.
  if (kind->GetBool(kLocalCoordinatesId)) {
    const Matrix m = target->GetWorldMatrix();
    o = Vector{m.m[0][0] * o.x + m.m[0][1] * o.y + m.m[0][2] * o.z, m.m[1][0] * o.x + m.m[1][1] * o.y + m.m[1][2] * o.z,
               m.m[2][0] * o.x + m.m[2][1] * o.y + m.m[2][2] * o.z, o.w};
  }
  const Vector t = target->GetWorldPosition();
  const Vector c = owner->GetWorldPosition();
  // A disabled axis keeps the owner's coordinate, even when the offset was rotated and part of it
  // falls on that axis.
  PlaceOwnerAt(owner, Vector{IsTranslationXEnabled() ? t.x + o.x : c.x, IsTranslationYEnabled() ? t.y + o.y : c.y,
                             IsTranslationZEnabled() ? t.z + o.z : c.z, c.w});
}

bool NodeConstraintNodeOffset::UsesTranslation() const { return true; }

void NodeConstraintNodeOffset::AddKindRows(Dialog& dialog, Control* group) {
  dialog.AddLink(AddKindSection(dialog, group, kTargetSection), kTargetLinkId, 0, true);
  dialog.AddCheckBox(AddKindSection(dialog, group, kValueSection), kLocalCoordinatesId);
  dialog.AddVector(group, kOffsetId, 0, false, 0);
}

}  // namespace QEL
