/*
 * Stretches points along an axis by a bulge that depends on their distance from it, and scales the
 * cross section by a taper that depends on their place along it. CreateSnapshot reads the
 * attributes once, and DeformPoint then works from that snapshot alone for each point. With the
 * lower part included, the taper runs between the bounds and the stretch starts at the lower
 * bound; otherwise both start at the origin.
 */
#include "library/nodes/modifiers/NodeModifierSqueeze.h"

#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"

namespace QEL {

namespace {

using Row = NodeModifierAxis::PanelRow;

// Lists the panel rows from top to bottom; the kEnd row closes the table.
constexpr Row kPanel[] = {
    {Row::kCombo, NodeModifierAxis::kAxisId},
    {Row::kEdit, NodeModifierAxis::kWeightId},
    {Row::kSection, NodeModifierSqueeze::kBulgeSectionId},
    {Row::kEdit, NodeModifierSqueeze::kBulgeRatioId},
    {Row::kEdit, NodeModifierSqueeze::kBulgeCurvatureId},
    {Row::kEdit, NodeModifierSqueeze::kBulgeRadiusId},
    {Row::kSection, NodeModifierSqueeze::kTaperSectionId},
    {Row::kEdit, NodeModifierSqueeze::kTaperRatioId},
    {Row::kEdit, NodeModifierSqueeze::kTaperCurvatureId},
    {Row::kSection, NodeModifierSqueeze::kSqueezeBoundsSectionId},
    {Row::kCheckBox, NodeModifierAxis::kBoundingId},
    {Row::kCheckBox, NodeModifierSqueeze::kModifyLowerPartId},
    {Row::kEdit, NodeModifierSqueeze::kSqueezeUpperBoundId},
    {Row::kEdit, NodeModifierSqueeze::kSqueezeLowerBoundId},
    {Row::kEnd, 0},
};

// Passes the squeeze's own bound ids, so the shared axis code does not use the ids of the default
// bounds.
constexpr NodeModifierAxis::Description kDescription{
    NodeModifierSqueeze::kClassId, u"NodeModifierSqueeze", u"Squeeze", 114, u"NodeModifierSqueeze", NodeModifierSqueeze::kSqueezeUpperBoundId, NodeModifierSqueeze::kSqueezeLowerBoundId, kPanel};

}  // namespace

NodeModifierSqueeze::NodeModifierSqueeze() : NodeModifierAxis(kDescription) {}

BaseClass* NodeModifierSqueeze::NewObject() { return new (std::nothrow) NodeModifierSqueeze; }

NodeModifierSqueeze* NodeModifierSqueeze::Create(Document* document) {
  return static_cast<NodeModifierSqueeze*>(CreateObjectOfExactClass(document, kClassId));
}

bool NodeModifierSqueeze::BuildAttributeTemplate() {
  auto* attributes = new (std::nothrow) AttributeTemplate(u"Squeeze", kClassId);
  if (!attributes) return false;
  AddAxisAttributes(*attributes);
  attributes->AddAnimatedFloat(u"Bulge Ratio", kBulgeRatioId, 0.0, -100.0, 10.0, 0.01, 0.01);
  attributes->AddAnimatedFloat(u"Bulge Curvature", kBulgeCurvatureId, 0.0, -10.0, 10.0, 0.01, 0.01);
  attributes->AddAnimatedFloat(u"Bulge Radius", kBulgeRadiusId, 1.0, 0.01, 10000.0, 0.01, 0.01);
  attributes->AddAnimatedFloat(u"Taper Ratio", kTaperRatioId, 0.0, -100.0, 100.0, 0.1, 0.1);
  attributes->AddAnimatedFloat(u"Taper Curvature", kTaperCurvatureId, 2.0, 0.0, 10.0, 0.01, 0.01);
  attributes->AddAnimatedBool(u"Bounding", kBoundingId, false);
  attributes->AddAnimatedBool(u"Modify Lower Part", kModifyLowerPartId, true);
  attributes->AddAnimatedFloat(u"Upper Bound", kSqueezeUpperBoundId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  attributes->AddAnimatedFloat(u"Lower Bound", kSqueezeLowerBoundId, -1.0, -10000.0, 0.0, 0.01, 0.01);
  return RegisterTemplate(attributes);
}

// Returns null when out of memory, which DeformPoint answers by returning its points unchanged.
ModifierSnapshot* NodeModifierSqueeze::CreateSnapshot(Node*) {
  auto* snapshot = new (std::nothrow) Snapshot;
  if (!snapshot) return nullptr;
  ReadAxisValues(*snapshot);
  snapshot->bulgeRatio = ReadFloat(kBulgeRatioId);
  snapshot->bulgeCurvature = ReadFloat(kBulgeCurvatureId);
  snapshot->bulgeRadius = ReadFloat(kBulgeRadiusId);
  snapshot->taperRatio = ReadFloat(kTaperRatioId);
  snapshot->taperCurvature = ReadFloat(kTaperCurvatureId);
  snapshot->modifyLower = ReadBool(kModifyLowerPartId);
  return snapshot;
}

Vector NodeModifierSqueeze::DeformPoint(ModifierSnapshot* base, const Vector& p) {
  if (!base) return p;
  // The cast relies on the snapshot coming from this class's CreateSnapshot.
  const auto& s = *static_cast<const Snapshot*>(base);
  if (!IsValidAxis(s.axis)) return p;
  // Equal bounds give the lower part no scale along the axis.
  if (s.modifyLower && s.upper == s.lower) return p;
  // Picks the two coordinates across the axis: y and z for axis 0, x and z for axis 1, x and y for
  // axis 2.
  const double a = s.axis == 0 ? p.y : p.x;
  const double b2 = s.axis == 2 ? p.y : p.z;
  const double rho = std::sqrt(a * a + b2 * b2);
  const double c = Bounded(s, AxisComponent(p, s.axis));
  double e = 0.0;
  double pivot = 0.0;
  if (s.modifyLower) {
    // Maps the lower bound to 0 and the upper to 1: with bounds -1 and 1, c = 0 gives 0.5.
    e = (c - s.lower) / (s.upper - s.lower);
    pivot = s.lower;
  } else {
    // The added 0.01 keeps the divisor above zero for an upper bound of 0; with a bound of 1, c =
    // 1 gives about 0.99.
    e = c / (s.upper + 0.01);
    if (e < 0.0) e = 0.0;
  }
  const double b = rho * s.bulgeRadius;
  const double g = s.bulgeRatio;
  const double h = s.bulgeCurvature;
  // A negative base with a fractional exponent would give NaN, so the sign is taken out first:
  // -0.5 with curvature 2 gives -0.25.
  const double f = e >= 0.0 ? std::pow(e, s.taperCurvature) : -std::pow(-e, s.taperCurvature);
  double l = f * s.taperRatio + 1.0;
  double K = 1.0;
  // The three branches join without a jump. At h = 0.5 the factor h * 2 is 1 and at -0.5 it is -1,
  // which matches the neighbouring formulas; at h = 0, K is 1. For b = 0.25, g = 1 and h = 1, K is
  // 1.75 and m becomes 3.5.
  if (h > -0.5 && h < 0.5) {
    K = (1.0 - std::pow(b, 0.5)) * g * h * 2.0 + 1.0;
  } else if (h >= 0.5) {
    K = (1.0 - std::pow(b, h)) * g + 1.0;
  } else {
    K = 1.0 - (1.0 - std::pow(b, -h)) * g;
  }
  double m = (g + 1.0) * K;
  // Clamping e is not enough to hold this part still, since m does not depend on e and would go on
  // stretching it.
  if (!s.modifyLower && c <= 0.0) {
    l = 1.0;
    m = 1.0;
  }
  Vector q = p;
  // Scales the point's real distance from the pivot, not the bounded c, so a point at the pivot
  // stays put.
  SetAxisComponent(q, s.axis, (AxisComponent(p, s.axis) - pivot) * m + pivot);
  for (std::int32_t k = 0; k < 3; ++k) {
    if (k == s.axis) continue;
    if (k == 0) q.x = p.x * l;
    if (k == 1) q.y = p.y * l;
    if (k == 2) q.z = p.z * l;
  }
  return Blend(p, q, s.weight);
}

}  // namespace QEL
