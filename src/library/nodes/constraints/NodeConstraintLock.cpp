/*
 * Overwrites chosen parts of a node's transform with stored values when ApplyConstraint runs at
 * the matching stage. In both classes the template declares the values and their defaults, Init
 * adds the group under the same class id, and ApplyConstraint reads the values back through
 * GetKindAttributes. The position lock merges them with the owner's world position and leaves the
 * move to PlaceOwnerAt. The X-Form lock merges through Masked and writes straight into the owner's
 * attributes, so it never deals in world coordinates.
 */
#include "library/nodes/constraints/NodeConstraintLock.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr Vector kOrigin{0.0, 0.0, 0.0, 1.0};
constexpr double kRange = 1e14;
constexpr double kStep = 0.01;

// The locked component where the flag is on, the current one elsewhere; w is the locked
// one. A locked value that is not finite (a damaged file) is refused and the current
// component kept.
double Chosen(bool locked, double lockedValue, double current) {
  return locked && std::isfinite(lockedValue) ? lockedValue : current;
}

// The flags must lie 0x10 apart, starting at firstFlag for x, because those of y and z are found
// by adding 0x10 and 0x20. With only the x flag on, a locked (5, 0, 0) over a current (1, 2, 3)
// gives (5, 2, 3).
Vector Masked(const NodeConstraint& constraint, std::int32_t firstFlag, const Vector& locked, const Vector& current) {
  return Vector{Chosen(constraint.IsFlagEnabled(firstFlag), locked.x, current.x),
                Chosen(constraint.IsFlagEnabled(firstFlag + 0x10), locked.y, current.y),
                Chosen(constraint.IsFlagEnabled(firstFlag + 0x20), locked.z, current.z),
                Chosen(true, locked.w, current.w)};
}

}  // namespace

BaseClass* NodeConstraintLockPosition::Create() { return new (std::nothrow) NodeConstraintLockPosition; }

bool NodeConstraintLockPosition::BuildAttributeTemplate() {
  auto* lock = new (std::nothrow) AttributeTemplate(u"Lock Position Constraint", kClassId);
  if (!lock) return false;
  lock->AddAnimatedVector(u"Position", kPositionId, kOrigin, -kRange, kRange, kStep, kStep);
  return RegisterTemplate(lock);
}

NodeConstraintLockPosition* NodeConstraintLockPosition::CreateAndInit(Document* document) {
  return static_cast<NodeConstraintLockPosition*>(CreateOfClass(document, kClassId));
}

String NodeConstraintLockPosition::GetClassName() const { return u"NodeConstraintLockPosition"; }
std::int32_t NodeConstraintLockPosition::GetClassId() const { return kClassId; }

// The base is initialised first, and a failure there stops the group from being added.
bool NodeConstraintLockPosition::Init() {
  return NodeConstraint::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Lock Position Constraint");
}

std::int32_t NodeConstraintLockPosition::GetIconId() const { return 128; }

void NodeConstraintLockPosition::ApplyConstraint(Node* owner, std::int32_t stage) {
  const DataContainer* kind = GetKindAttributes();
  if (!owner || !kind || stage != 1 || !IsEnabled()) return;
  const Vector c = owner->GetWorldPosition();
  const Vector p = kind->GetVector(kPositionId);
  // Each axis chooses on its own: with only Y enabled, an owner at (1, 2, 3) and a stored point
  // (9, 9, 9) give (1, 9, 3). The owner's own w is kept.
  PlaceOwnerAt(owner, Vector{IsTranslationXEnabled() ? p.x : c.x, IsTranslationYEnabled() ? p.y : c.y,
                             IsTranslationZEnabled() ? p.z : c.z, c.w});
}

bool NodeConstraintLockPosition::UsesTranslation() const { return true; }

void NodeConstraintLockPosition::AddKindRows(Dialog& dialog, Control* group) {
  dialog.AddVector(group, kPositionId, 0, false, 0);
}

BaseClass* NodeConstraintLockXForm::Create() { return new (std::nothrow) NodeConstraintLockXForm; }

bool NodeConstraintLockXForm::BuildAttributeTemplate() {
  auto* lock = new (std::nothrow) AttributeTemplate(u"Lock XForm Constraint", kClassId);
  if (!lock) return false;
  lock->AddAnimatedVector(u"Translation", kTranslationValueId, kOrigin, -kRange, kRange, kStep, kStep);
  lock->AddAnimatedVector(u"Rotation", kRotationValueId, kOrigin, -kRange, kRange, kStep, kStep);
  // Scale defaults to ones, since a default of zero would flatten the owner as soon as the lock
  // applied. Its lower bound is 0, while the other three also accept negative values.
  lock->AddAnimatedVector(u"Scale", kScaleValueId, Vector{1.0, 1.0, 1.0, 1.0}, 0.0, kRange, kStep, kStep);
  lock->AddAnimatedVector(u"Shear", kShearValueId, kOrigin, -kRange, kRange, kStep, kStep);
  return RegisterTemplate(lock);
}

NodeConstraintLockXForm* NodeConstraintLockXForm::CreateAndInit(Document* document) {
  return static_cast<NodeConstraintLockXForm*>(CreateOfClass(document, kClassId));
}

String NodeConstraintLockXForm::GetClassName() const { return u"NodeConstraintLockXForm"; }
std::int32_t NodeConstraintLockXForm::GetClassId() const { return kClassId; }

bool NodeConstraintLockXForm::Init() {
  return NodeConstraint::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Lock XForm Constraint");
}

std::int32_t NodeConstraintLockXForm::GetIconId() const { return 129; }

void NodeConstraintLockXForm::ApplyConstraint(Node* owner, std::int32_t stage) {
  const DataContainer* kind = GetKindAttributes();
  // A null owner gives a null xform, so the single test below covers both.
  DataContainer* xform = owner ? owner->GetXFormAttributes() : nullptr;
  if (!xform || !kind || stage != 0 || !IsEnabled()) return;
  // All four results are worked out before the first SetVector, so each merge sees the owner's
  // values as they were on entry.
  const Vector translation =
      Masked(*this, kTranslationXId, kind->GetVector(kTranslationValueId), xform->GetVector(kTranslationId));
  const Vector rotation = Masked(*this, kRotationXId, kind->GetVector(kRotationValueId), xform->GetVector(kRotationId));
  const Vector scale = Masked(*this, kScaleXId, kind->GetVector(kScaleValueId), xform->GetVector(kScaleId));
  const Vector shear = Masked(*this, kShearXId, kind->GetVector(kShearValueId), xform->GetVector(kShearId));
  xform->SetVector(kTranslationId, translation);
  xform->SetVector(kScaleId, scale);
  xform->SetVector(kShearId, shear);
  xform->SetVector(kRotationId, rotation);
}

bool NodeConstraintLockXForm::UsesTranslation() const { return true; }
bool NodeConstraintLockXForm::UsesRotation() const { return true; }
bool NodeConstraintLockXForm::UsesScale() const { return true; }
bool NodeConstraintLockXForm::UsesShear() const { return true; }

void NodeConstraintLockXForm::AddKindRows(Dialog& dialog, Control* group) {
  // Each pair holds an attribute id and the number AddVector takes after it; the rows are added in
  // array order.
  static constexpr std::int32_t kRows[][2] = {
      {kTranslationValueId, 0}, {kRotationValueId, 3}, {kScaleValueId, 2}, {kShearValueId, 0}};
  for (const auto& row : kRows) dialog.AddVector(group, row[0], row[1], false, 0);
}

}  // namespace QEL
