/*
 * Defines the taper's attributes and panel, and computes the tapered place of a point.
 * CreateSnapshot reads the attributes into a Snapshot, and DeformPoint takes its settings from
 * that snapshot, so the point code itself makes no attribute lookups. The ids used by the
 * template, the panel rows and CreateSnapshot have to agree: an attribute added in one place needs
 * adding in the others.
 */
#include "library/nodes/modifiers/NodeModifierTaper.h"

#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"

namespace QEL {

namespace {

using Row = NodeModifierAxis::PanelRow;

constexpr Row kPanel[] = {
    {Row::kCombo, NodeModifierAxis::kAxisId},
    {Row::kEdit, NodeModifierAxis::kWeightId},
    {Row::kEdit, NodeModifierTaper::kRatioId},
    {Row::kEdit, NodeModifierTaper::kCurvatureId},
    {Row::kCheckBox, NodeModifierTaper::kApplyXId},
    {Row::kCheckBox, NodeModifierTaper::kApplyYId},
    {Row::kCheckBox, NodeModifierTaper::kApplyZId},
    {Row::kCheckBox, NodeModifierTaper::kSymmetryId},
    {Row::kSection, NodeModifierAxis::kBoundsSectionId},
    {Row::kCheckBox, NodeModifierAxis::kBoundingId},
    {Row::kEdit, NodeModifierAxis::kUpperBoundId},
    {Row::kEdit, NodeModifierAxis::kLowerBoundId},
    {Row::kEnd, 0},
};

constexpr NodeModifierAxis::Description kDescription{
    NodeModifierTaper::kClassId, u"NodeModifierTaper", u"Taper", 116, u"NodeModifierTaper", NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId, kPanel};

}  // namespace

NodeModifierTaper::NodeModifierTaper() : NodeModifierAxis(kDescription) {}

BaseClass* NodeModifierTaper::NewObject() { return new (std::nothrow) NodeModifierTaper; }

NodeModifierTaper* NodeModifierTaper::Create(Document* document) {
  return static_cast<NodeModifierTaper*>(CreateObjectOfExactClass(document, kClassId));
}

bool NodeModifierTaper::BuildAttributeTemplate() {
  auto* attributes = new (std::nothrow) AttributeTemplate(u"Taper", kClassId);
  if (!attributes) return false;
  AddAxisAttributes(*attributes);
  attributes->AddAnimatedFloat(u"Ratio", kRatioId, 0.0, -100.0, 100.0, 0.01, 0.01);
  // DeformPoint raises to Curvature plus 1, so these limits stand for exponents from 0.1 to 1.9.
  // At -1 or below, a place of 0 on the axis would no longer give a power of 0.
  attributes->AddAnimatedFloat(u"Curvature", kCurvatureId, 0.0, -0.9, 0.9, 0.01, 0.01);
  attributes->AddAnimatedBool(u"Apply X", kApplyXId, true);
  attributes->AddAnimatedBool(u"Apply Y", kApplyYId, true);
  attributes->AddAnimatedBool(u"Apply Z", kApplyZId, true);
  attributes->AddAnimatedBool(u"Symmetry", kSymmetryId, false);
  AddBoundAttributes(*attributes);
  return RegisterTemplate(attributes);
}

ModifierSnapshot* NodeModifierTaper::CreateSnapshot(Node*) {
  auto* snapshot = new (std::nothrow) Snapshot;
  if (!snapshot) return nullptr;
  ReadAxisValues(*snapshot);
  snapshot->ratio = ReadFloat(kRatioId);
  snapshot->curvature = ReadFloat(kCurvatureId);
  snapshot->apply[0] = ReadBool(kApplyXId);
  snapshot->apply[1] = ReadBool(kApplyYId);
  snapshot->apply[2] = ReadBool(kApplyZId);
  snapshot->symmetry = ReadBool(kSymmetryId);
  return snapshot;
}

Vector NodeModifierTaper::DeformPoint(ModifierSnapshot* base, const Vector& p) {
  if (!base) return p;
  // The cast checks nothing: the snapshot has to be one made by this class's CreateSnapshot.
  const auto& s = *static_cast<const Snapshot*>(base);
  if (std::fabs(s.ratio) < 1e-7 || !IsValidAxis(s.axis)) return p;
  const double c = Bounded(s, AxisComponent(p, s.axis));
  // pow of a negative base with a fractional exponent is NaN, so the magnitude is raised and the
  // sign put back. With Ratio 1, Curvature 1 and c = -0.5, e is -0.25 and the scale 0.75; Symmetry
  // turns e to 0.25 and the scale to 1.25.
  double e = c >= 0.0 ? std::pow(c, s.curvature + 1.0) : -std::pow(-c, s.curvature + 1.0);
  if (s.symmetry && e < 0.0) e = -e;
  const double scale = s.ratio * e + 1.0;
  Vector q = p;
  // The coordinate along the axis keeps its value even with its Apply flag on; with axis 1, x and
  // z are the ones that can change.
  if (s.axis != 0 && s.apply[0]) q.x = p.x * scale;
  if (s.axis != 1 && s.apply[1]) q.y = p.y * scale;
  if (s.axis != 2 && s.apply[2]) q.z = p.z * scale;
  return Blend(p, q, s.weight);
}

}  // namespace QEL
