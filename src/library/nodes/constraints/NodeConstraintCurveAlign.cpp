/*
 * Moves the owner to a point on a path curve and can also turn it along the curve. A percentage is
 * turned into a curve parameter, and the first fragment of the linked curve is sampled there.
 * Stage 1 writes the position; stage 2 builds a frame from the tangent and an up direction, adds a
 * roll and writes the rotation. The up direction comes from a second curve if one is usable and is
 * measured from the owner's current world position, so stage 2 depends on where the owner stands
 * by then.
 */
#include "library/nodes/constraints/NodeConstraintCurveAlign.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/VectorOps.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

using namespace VectorOps;

constexpr std::int32_t kCurveSection = 0x4A10;
constexpr std::int32_t kPositionSection = 0x4A20;
constexpr std::int32_t kOrientationSection = 0x4A30;
constexpr std::int32_t kAngleFormat = 3;

// A point of the curve in world space; the fragment answers it as a point whatever w its
// evaluation leaves, so the curve's translation always applies.
Vector WorldPointAt(const Node& curve, const CurveFragment& fragment, double u) {
  Vector p = fragment.GetPointAt(u);
  p.w = 1.0;
  Vector world;
  Matrix::TransformVector(world, curve.GetWorldMatrix(), p);
  return world;
}

Vector Negated(const Vector& v) { return Vector{-v.x, -v.y, -v.z, 0.0}; }

// Each vector fills one column, so x, y and z are the world directions the owner's axes will take.
Matrix Columns(const Vector& x, const Vector& y, const Vector& z) {
  Matrix m = Matrix::Identity();
  const Vector* columns[3] = {&x, &y, &z};
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = columns[c]->x;
    m.m[1][c] = columns[c]->y;
    m.m[2][c] = columns[c]->z;
  }
  return m;
}

}  // namespace

BaseClass* NodeConstraintCurveAlign::Create() { return new (std::nothrow) NodeConstraintCurveAlign; }

bool NodeConstraintCurveAlign::BuildAttributeTemplate() {
  auto* align = new (std::nothrow) AttributeTemplate(u"Curve Align Constraint", kClassId);
  if (!align) return false;
  align->AddAnimatedFloat(u"Position %", kPositionId, 0.0, -1000.0, 1000.0, 0.1, 0.1);
  align->AddAnimatedBool(u"Orientation Adjust", kOrientationAdjustId, false);
  align->AddAnimatedInt(u"Orientation Axis", kOrientationAxisId, 6, 0, 6);
  align->AddAnimatedFloat(u"Orientation Roll Angle", kOrientationRollId, 0.0, -36000.0, 36000.0, 1.0, 1.0);
  return RegisterTemplate(align);
}

NodeConstraintCurveAlign* NodeConstraintCurveAlign::CreateAndInit(Document* document) {
  return static_cast<NodeConstraintCurveAlign*>(CreateOfClass(document, kClassId));
}

double NodeConstraintCurveAlign::PositionToParameter(double percent) {
  // The factor just below 0.01 keeps 100 % at about 0.99999, so the end of the curve does not wrap
  // to its start, and the small offset keeps 0 % just above zero. Beyond that the value wraps: 150
  // % gives about 0.499985.
  const double w = percent * 0.0099999 + 1e-7;
  if (!std::isfinite(w)) return std::nan("");
  const double fraction = std::fmod(w, 1.0);
  // fmod keeps the sign of its input, so values at or below zero are lifted by 1: -50 % gives
  // about -0.499995, which becomes 0.500005.
  return w <= 0.0 ? fraction + 1.0 : fraction;
}

String NodeConstraintCurveAlign::GetClassName() const { return u"NodeConstraintCurveAlign"; }
std::int32_t NodeConstraintCurveAlign::GetClassId() const { return kClassId; }

bool NodeConstraintCurveAlign::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kOrientationAxisId || attributeId == kOrientationRollId) {
    const DataContainer* kind = GetKindAttributes();
    return kind && kind->GetBool(kOrientationAdjustId);
  }
  return NodeConstraint::IsAttributeEnabled(attributeId);
}

bool NodeConstraintCurveAlign::Init() {
  // The third-level group must exist before the links, because AddEmptyLink stores them in it.
  return NodeConstraint::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Curve Align Constraint") &&
         AddEmptyLink(kPathLinkId, true) && AddEmptyLink(kUpCurveLinkId, true);
}

std::int32_t NodeConstraintCurveAlign::GetIconId() const { return 134; }

CurveFragment* NodeConstraintCurveAlign::PreparedFirstFragment(std::int32_t linkId, Node*& curve) const {
  // The curve is handed back even when the result is null, so the caller can tell an empty link
  // from a curve without usable geometry.
  curve = GetLinkedNode(linkId);
  CustomData* geometry = curve ? curve->GetEvaluatedGeometry() : nullptr;
  // The exact class check guards the static_cast below; other geometry counts as no curve.
  if (!geometry || geometry->GetClassId() != CustomDataCurve::kClassId) return nullptr;
  CurveFragmentList& fragments = static_cast<CustomDataCurve*>(geometry)->GetFragments();
  CurveFragment* first = fragments.GetCount() > 0 ? fragments[0] : nullptr;
  if (!first) return nullptr;
  // Curve nodes hand their interpolation and subdivision down to the fragments that
  // inherit them; the defaults stand in for a curve that gives none.
  first->Prepare(CurveNodeSettings{});
  return first->IsPrepared() ? first : nullptr;
}

void NodeConstraintCurveAlign::ApplyConstraint(Node* owner, std::int32_t stage) {
  const DataContainer* kind = GetKindAttributes();
  if (!owner || !kind || (stage != 1 && stage != 2) || !IsEnabled()) return;
  Node* path = nullptr;
  CurveFragment* f = PreparedFirstFragment(kPathLinkId, path);
  if (!path) return;
  const double u = PositionToParameter(kind->GetFloat64(kPositionId));
  if (!std::isfinite(u)) return;
  const Vector c = owner->GetWorldPosition();
  if (stage == 1) {
    // A linked path without a usable fragment falls back to the owner's own position. Disabled
    // axes also keep the current value: with only Y enabled, a curve point (3, 4, 5) and an owner
    // at (1, 1, 1) give (1, 4, 1).
    const Vector p = f ? WorldPointAt(*path, *f, u) : c;
    PlaceOwnerAt(owner, Vector{IsTranslationXEnabled() ? p.x : c.x, IsTranslationYEnabled() ? p.y : c.y,
                               IsTranslationZEnabled() ? p.z : c.z, c.w});
    return;
  }
  if (!f || !kind->GetBool(kOrientationAdjustId)) return;
  Node* upCurve = nullptr;
  const CurveFragment* g = PreparedFirstFragment(kUpCurveLinkId, upCurve);
  // The cap keeps the direction samples short of the curve's end: at 100 % the position uses about
  // 0.99999 but the tangent 0.999.
  const double u2 = std::min(u, 0.999);
  const Vector t = UnitDirection(Transformed(path->GetWorldMatrix(), f->GetTangentAt(u2)));
  // Without an up curve the normal is the horizontal vector perpendicular to the tangent: t = (0,
  // 0, 1) gives (1, 0, 0). For a vertical tangent it is zero and no side direction is left.
  const Vector n0 = g ? UnitDirection(Sub(WorldPointAt(*upCurve, *g, u2), c)) : Vector{t.z, 0.0, -t.x, 0.0};
  const Vector b = UnitDirection(Cross(t, n0));
  // n0 need not be perpendicular to t; the two cross products replace it with n, so that t, b and
  // n are mutually perpendicular.
  const Vector n = UnitDirection(Cross(b, t));
  Matrix frame;
  // Each case spreads t, b and n over the columns with signs that keep the frame right-handed; in
  // case 0, t x b = -n. A new case must do the same, since a mirrored frame is not a rotation.
  switch (kind->GetInt32(kOrientationAxisId)) {
    case 0:
      frame = Columns(t, b, Negated(n));
      break;
    case 1:
      frame = Columns(n, t, Negated(b));
      break;
    case 2:
      frame = Columns(Negated(b), n, t);
      break;
    case 3:
      frame = Columns(Negated(t), b, n);
      break;
    case 4:
      frame = Columns(n, Negated(t), b);
      break;
    case 5:
      frame = Columns(b, Negated(n), t);
      break;
    case 6: {
      const Vector view = owner->GetViewDirection();
      // Owners whose view direction is exactly +X get the tangent on their X axis, as in case 0;
      // all others get it on Z.
      const bool ordinary = view.x == 1.0 && view.y == 0.0 && view.z == 0.0;
      frame = ordinary ? Columns(t, b, Negated(n)) : Columns(n, b, t);
      break;
    }
    default:
      frame = Columns(n, b, t);
      break;
  }
  Matrix roll;
  roll.SetRotationAxis(t, kind->GetFloat64(kOrientationRollId));
  Matrix turn;
  // The roll stands on the left, so it turns the finished frame about the world-space tangent and
  // leaves the axis lying along the tangent in place.
  MultiplyMatrix(turn, roll, frame);
  TurnOwnerTo(owner, turn);
}

// ApplyConstraint reads only the translation flags; turning is switched by kOrientationAdjustId,
// so the shared rotation flags stay disabled in the panel.
bool NodeConstraintCurveAlign::UsesTranslation() const { return true; }

void NodeConstraintCurveAlign::AddKindRows(Dialog& dialog, Control* group) {
  Control* curves = AddKindSection(dialog, group, kCurveSection);
  dialog.AddLink(curves, kPathLinkId, 0, true);
  dialog.AddLink(curves, kUpCurveLinkId, 0, true);
  Control* position = AddKindSection(dialog, group, kPositionSection);
  dialog.AddEdit(position, kPositionId, Dialog::kEditNumeric, 0, true, false);
  // This section is placed inside the position section, not directly in the group, but its caption
  // id still gives it a fold state of its own.
  Control* orientation = AddKindSection(dialog, position, kOrientationSection);
  dialog.AddCheckBox(orientation, kOrientationAdjustId);
  dialog.AddCombo(orientation, kOrientationAxisId);
  dialog.AddEdit(orientation, kOrientationRollId, Dialog::kEditNumeric, kAngleFormat, true, false);
}

}  // namespace QEL
