/*
 * Gives all constraint kinds their shared flags, panel, link handling and the conversion from a
 * world-space goal to the owner's local transform. The base applies nothing itself: a derived kind
 * overrides the apply step, works out a world position or frame, and passes it to the placing or
 * turning helper, which writes the owner's attributes. The shared flags live in the second-level
 * group and a kind's own values and links in the third, so a kind must add its third-level group
 * before it touches a link. Edits, time changes and dependency changes are all reported as
 * transform changes.
 */
#include "library/nodes/constraints/NodeConstraint.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr std::int32_t kFirstSection = 0x3A10;
constexpr std::int32_t kPanelKinds = 8;
constexpr std::int32_t kPanelSections = 7;

// One row per class (the base, then the seven kinds): the four constraint sections, then
// the kind's three. Rotation, scale and shear start folded away.
std::uint8_t foldStates[kPanelKinds][kPanelSections] = {
    {0, 1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0},
    {0, 1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0},
};

// Only x, y and z are tested; w is ignored.
bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Matrix& m) {
  for (const auto& row : m.m)
    for (double value : row)
      if (!std::isfinite(value)) return false;
  return true;
}

}  // namespace

BaseClass* NodeConstraint::Create() { return new (std::nothrow) NodeConstraint; }

bool NodeConstraint::BuildAttributeTemplate() {
  auto* constraint = new (std::nothrow) AttributeTemplate(u"Constraint", ClassId::NodeConstraint);
  if (!constraint) return false;
  constraint->AddAnimatedBool(u"Enable Constraint", kEnableId, true);
  static constexpr const char16_t* kFlagNames[] = {
      u"Enable Translation X", u"Enable Translation Y", u"Enable Translation Z", u"Enable Rotation X",
      u"Enable Rotation Y",    u"Enable Rotation Z",    u"Enable Scale X",       u"Enable Scale Y",
      u"Enable Scale Z",       u"Enable Shear X",       u"Enable Shear Y",       u"Enable Shear Z",
  };
  // The ids are counted up in steps of 0x10 in the order of the names, so the two must stay
  // aligned: the twelfth name gets 0x3100 + 11 * 0x10 = 0x31B0, which is kShearZId.
  std::int32_t id = kTranslationXId;
  for (const char16_t* name : kFlagNames) {
    constraint->AddAnimatedBool(name, id, true);
    id += 0x10;
  }
  return RegisterTemplate(constraint);
}

AttributeTemplate* NodeConstraint::GetTemplate() { return FindTemplate(ClassId::NodeConstraint); }

NodeConstraint* NodeConstraint::CreateOfClass(Document* document, std::int32_t classId) {
  Node* node = Node::CreateOfClass(document, classId);
  NodeConstraint* constraint = FromNode(node);
  // A null constraint has two causes. If there is no node, creation failed and null is returned
  // here; if there is one, it belongs to another family and is destroyed below, since the caller
  // would have no pointer to it.
  if (constraint || !node) return constraint;
  node->Destroy(nullptr);
  return nullptr;
}

NodeConstraint* NodeConstraint::FromNode(Node* node) {
  // The family check is what makes the static_cast valid, so the cast must not be used without it.
  return node && IsClassIdOfKind(node->GetClassId(), ClassId::NodeConstraint, ClassIdMask::SubFamily)
             ? static_cast<NodeConstraint*>(node)
             : nullptr;
}

String NodeConstraint::GetClassName() const { return u"NodeConstraint"; }
std::int32_t NodeConstraint::GetClassId() const { return ClassId::NodeConstraint; }
std::int32_t NodeConstraint::GetClassIdMask() const {
  // GetClassId is virtual, so a derived kind gets the exact mask, and the third level below,
  // without overriding either method.
  return GetClassId() == ClassId::NodeConstraint ? ClassIdMask::SubFamily : ClassIdMask::Exact;
}

std::int32_t NodeConstraint::GetClassLevel() const {
  return GetClassId() == ClassId::NodeConstraint ? ClassLevel::Second : ClassLevel::Third;
}
bool NodeConstraint::IsAttributeEnabled(std::int32_t attributeId) {
  // The flag ids ascend by channel, so each comparison only needs the start of the next channel:
  // 0x3140 is not below 0x3130 but is below 0x3160, hence a rotation flag. Ids outside the range,
  // such as the master switch 0x3000, stay enabled.
  if (attributeId < kTranslationXId || attributeId > kShearZId) return true;
  if (attributeId < kRotationXId) return UsesTranslation();
  if (attributeId < kScaleXId) return UsesRotation();
  if (attributeId < kShearXId) return UsesScale();
  return UsesShear();
}

bool NodeConstraint::Init() {
  if (!Node::Init()) return false;
  // The group is added under the base class id, not GetClassId(), so every kind finds the shared
  // flags in the same place.
  return AddClassGroup(ClassLevel::Second, ClassId::NodeConstraint, u"Constraint");
}

void NodeConstraint::OnDependencyChanged(std::int32_t changeFlags) { SetChangeFlags(changeFlags & kChangeTransform); }

void NodeConstraint::OnTimeChanged() { SetChangeFlags(kChangeTransform); }

// The id is ignored: any edited value may change where the owner ends up.
void NodeConstraint::InvalidateAttribute(std::int32_t) {
  SetChangeFlags(kChangeTransform);
  UpdateDocument();
}

void NodeConstraint::Evaluate(std::int32_t) {}
std::int32_t NodeConstraint::GetIconId() const { return Node::GetIconId(); }
void NodeConstraint::ApplyConstraint(Node*, std::int32_t) {}
bool NodeConstraint::IsTag() const { return true; }
// A tag cannot carry a constraint, and neither can null.
bool NodeConstraint::CanAttachTo(Node* node) { return node && !node->IsTag(); }
bool NodeConstraint::UsesTranslation() const { return false; }
bool NodeConstraint::UsesRotation() const { return false; }
bool NodeConstraint::UsesScale() const { return false; }
bool NodeConstraint::UsesShear() const { return false; }

Vector NodeConstraint::GetAxisVector(std::int32_t index) {
  switch (index) {
    case 0:
      return Vector{1.0, 0.0, 0.0, 0.0};
    case 1:
      return Vector{0.0, 1.0, 0.0, 0.0};
    case 2:
      return Vector{0.0, 0.0, 1.0, 0.0};
    case 3:
      return Vector{-1.0, 0.0, 0.0, 0.0};
    case 4:
      return Vector{0.0, -1.0, 0.0, 0.0};
    case 5:
      return Vector{0.0, 0.0, -1.0, 0.0};
    default:
      return Vector{};
  }
}

Dialog* NodeConstraint::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddConstraintPanel(*dialog, parent);
  // Without a third-level group the panel ends after the shared rows. Otherwise the dialog is
  // switched to the kind's data first, so that AddKindRows binds its ids to that group.
  if (DataContainer* kind = GetKindAttributes()) {
    dialog->SetData(kind, FindTemplate(GetClassId()), GetClassId());
    if (Control* group = dialog->AddGroup(parent, kKindGroup, Dialog::kGroupOuter)) AddKindRows(*dialog, group);
  }
  return dialog;
}

void NodeConstraint::AddConstraintPanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetLevel2Attributes(), GetTemplate(), ClassId::NodeConstraint);
  Control* group = dialog.AddGroup(parent, kConstraintGroup, Dialog::kGroupOuter);
  dialog.AddCheckBox(group, kEnableId);
  std::uint8_t* folds = PanelFoldStates();
  // The flag id runs on through all four sections and is not reset, so section 1 starts at 0x3100
  // + 3 * 0x10 = 0x3130, the first rotation flag.
  std::int32_t flag = kTranslationXId;
  for (std::int32_t s = 0; s < 4; ++s) {
    Control* section = dialog.AddSection(group, kFirstSection + 0x10 * s, &folds[s]);
    for (std::int32_t axis = 0; axis < 3; ++axis, flag += 0x10) dialog.AddCheckBox(section, flag);
  }
}

std::uint8_t* NodeConstraint::PanelFoldStates() const {
  std::int32_t row = GetClassId() - ClassId::NodeConstraint;
  // Class id offsets 0x10 to 0x16 map to rows 1 to 7, for example 0x12 to row 3. The base and any
  // other id share row 0, which keeps the index inside the table.
  row = row >= 0x10 && row < 0x10 + kPanelKinds - 1 ? row - 0x10 + 1 : 0;
  return foldStates[row];
}

Control* NodeConstraint::AddKindSection(Dialog& dialog, Control* group, std::int32_t captionId) {
  // The first four slots belong to the shared sections. Caption 0x4A10 gives 4 + 1 - 1 = 4 and
  // 0x4A30 gives 6; 0x4A40 would give 7, past the table, so such a section gets no stored fold
  // state.
  const std::int32_t index = 4 + (captionId - kKindGroup) / 0x10 - 1;
  std::uint8_t* folds = PanelFoldStates();
  return dialog.AddSection(group, captionId, index >= 4 && index < kPanelSections ? &folds[index] : nullptr);
}

void NodeConstraint::AddKindRows(Dialog&, Control*) {}

bool NodeConstraint::IsEnabled() const { return IsFlagEnabled(kEnableId); }
bool NodeConstraint::IsTranslationXEnabled() const { return IsFlagEnabled(kTranslationXId); }
bool NodeConstraint::IsTranslationYEnabled() const { return IsFlagEnabled(kTranslationYId); }
bool NodeConstraint::IsTranslationZEnabled() const { return IsFlagEnabled(kTranslationZId); }

bool NodeConstraint::IsFlagEnabled(std::int32_t flagId) const {
  const DataContainer* group = GetLevel2Attributes();
  return group && group->GetBool(flagId);
}

bool NodeConstraint::AddEmptyLink(std::int32_t linkId, bool curve) {
  // The link is stored in the kind's group, so Init must have added that group before this call or
  // it fails.
  DataContainer* group = GetKindAttributes();
  if (!group) return false;
  Link* link = curve ? LinkNodeCurve::CreateForObject(GetObjectId()) : LinkNode::CreateForObject(GetObjectId());
  return link && group->SetLink(linkId, link);
}

void NodeConstraint::SetLinkTarget(std::int32_t linkId, const Node* target) {
  const DataContainer* group = GetKindAttributes();
  Link* link = group ? group->GetLink(linkId) : nullptr;
  if (!link) return;
  // An object id of -1 stands for no target.
  link->SetTarget(GetDocument(), target ? target->GetObjectId() : -1);
  SetChangeFlags(kChangeTransform);
  InvalidateOrder();
}

Node* NodeConstraint::GetLinkedNode(std::int32_t linkId) const {
  const DataContainer* group = GetKindAttributes();
  const Link* link = group ? group->GetLink(linkId) : nullptr;
  return link ? FromObject(link->GetTarget(GetDocument())) : nullptr;
}

Vector NodeConstraint::Transformed(const Matrix& matrix, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, matrix, v);
  return out;
}

void NodeConstraint::PlaceOwnerAt(Node* owner, const Vector& point) {
  DataContainer* xform = owner ? owner->GetXFormAttributes() : nullptr;
  if (!xform || !IsFinite(point)) return;
  // Translation is relative to the parent, so the world point is taken through the parent's
  // inverse: under a parent moved by 10 along X, a point at x = 12 with w = 1 becomes 2. The
  // result is tested again because the inverse itself can bring in non-finite values.
  const Vector translation = Transformed(owner->GetParentWorldMatrixInverse(), point);
  if (IsFinite(translation)) xform->SetVector(kTranslationId, translation);
}

void NodeConstraint::TurnOwnerTo(Node* owner, const Matrix& worldRotation) {
  DataContainer* xform = owner ? owner->GetXFormAttributes() : nullptr;
  if (!xform) return;
  Matrix world = worldRotation;
  // Scale and skew are removed first, so that only a rotation reaches the angle extraction.
  world.Orthonormalize();
  // A degenerate frame (a zero or parallel column) leaves the rotation as it was.
  if (!IsFinite(world)) return;
  // Despite its name this holds the parent's rotation itself until InvertAffine on the next line
  // inverts it in place. A parent without an inverse leaves the owner's rotation untouched.
  Matrix parentInverse = owner->GetParentWorldRotationMatrix();
  if (!parentInverse.InvertAffine()) return;
  Matrix local;
  // The parent's turn is taken out on the left: for a goal of 90 degrees about Y under a parent
  // turned 30 degrees about Y, local is 60 degrees.
  MultiplyMatrix(local, parentInverse, world);
  local.Orthonormalize();
  // InvertAffine also changes local in place, so GetEulerAngles receives the inverse rotation.
  // Dropping the call would feed it the opposite turn.
  if (!IsFinite(local) || !local.InvertAffine()) return;
  // The same matrix gives different angles for different rotation orders, so the owner's own order
  // must be used.
  const Vector angles = local.GetEulerAngles(owner->GetRotationOrder());
  if (IsFinite(angles)) xform->SetVector(kRotationId, angles);
}

}  // namespace QEL
