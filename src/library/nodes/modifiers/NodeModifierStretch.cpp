/*
 * Lengthens or shortens points along an axis while the cross section narrows or widens between the
 * bounds. CreateSnapshot condenses Ratio and Multiplier into one axial factor and one bulge
 * coefficient, and DeformPoint applies both to each point and blends by weight.
 */
#include "library/nodes/modifiers/NodeModifierStretch.h"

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
    {Row::kEdit, NodeModifierStretch::kRatioId},
    {Row::kEdit, NodeModifierStretch::kMultiplierId},
    {Row::kSection, NodeModifierAxis::kBoundsSectionId},
    {Row::kCheckBox, NodeModifierAxis::kBoundingId},
    {Row::kEdit, NodeModifierAxis::kUpperBoundId},
    {Row::kEdit, NodeModifierAxis::kLowerBoundId},
    {Row::kEnd, 0},
};

constexpr NodeModifierAxis::Description kDescription{
    NodeModifierStretch::kClassId, u"NodeModifierStretch", u"Stretch", 115, u"NodeModifierStretch", NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId, kPanel};

}  // namespace

NodeModifierStretch::NodeModifierStretch() : NodeModifierAxis(kDescription) {}

BaseClass* NodeModifierStretch::NewObject() { return new (std::nothrow) NodeModifierStretch; }

NodeModifierStretch* NodeModifierStretch::Create(Document* document) {
  return static_cast<NodeModifierStretch*>(CreateObjectOfExactClass(document, kClassId));
}

bool NodeModifierStretch::BuildAttributeTemplate() {
  auto* attributes = new (std::nothrow) AttributeTemplate(u"Stretch", kClassId);
  if (!attributes) return false;
  AddAxisAttributes(*attributes);
  attributes->AddAnimatedFloat(u"Ratio", kRatioId, 0.0, -100.0, 100.0, 0.01, 0.01);
  attributes->AddAnimatedFloat(u"Multiplier", kMultiplierId, 0.0, -10.0, 10.0, 0.01, 0.01);
  AddBoundAttributes(*attributes);
  return RegisterTemplate(attributes);
}

// The factors are worked out here because they are the same for all points of a run.
ModifierSnapshot* NodeModifierStretch::CreateSnapshot(Node*) {
  auto* snapshot = new (std::nothrow) Snapshot;
  if (!snapshot) return nullptr;
  ReadAxisValues(*snapshot);
  const double a = ReadFloat(kRatioId);
  const double mu = ReadFloat(kMultiplierId);
  snapshot->ratio = a;
  snapshot->multiplier = mu;
  // The factor 4 offsets the peak of t - t * t, which is 1/4. Ratio 1 with multiplier 0 gives
  // axial 2 and bulge -2, so the section is 0.5 half way.
  if (a >= 0.0) {
    snapshot->axial = a + 1.0;
    snapshot->bulge = mu >= 0.0 ? -4.0 * (1.0 - 1.0 / ((mu + 1.0) * a + 1.0))
                                : -4.0 * (1.0 - 1.0 / (a + 1.0)) * (1.0 / (1.0 - 0.5 * mu));
  } else {
    // A negative ratio shortens without reaching zero: ratio -1 with multiplier 0 gives axial 0.5
    // and bulge 4, which doubles the section half way.
    snapshot->axial = 1.0 / (1.0 - a);
    snapshot->bulge = mu >= 0.0 ? -4.0 * a * (mu + 1.0) : -4.0 * a * (1.0 / (1.0 - mu));
  }
  return snapshot;
}

Vector NodeModifierStretch::DeformPoint(ModifierSnapshot* base, const Vector& p) {
  if (!base) return p;
  const auto& s = *static_cast<const Snapshot*>(base);
  // A ratio this close to zero would leave the shape practically unchanged, so the point is
  // returned exactly as it came.
  if (std::fabs(s.ratio) < 1e-7 || !IsValidAxis(s.axis)) return p;
  // Equal bounds give the bulge no scale along the axis.
  if (s.upper == s.lower) return p;
  const double c = Bounded(s, AxisComponent(p, s.axis));
  const double t = (c - s.lower) / (s.upper - s.lower);
  // Equals 1 + bulge * (t - t * t), hence exactly 1 at t = 0 and t = 1.
  const double scale = 1.0 - (t * t * s.bulge - s.bulge * t);
  Vector q{p.x * scale, p.y * scale, p.z * scale, p.w};
  // Overwrites the axis coordinate, which the line above scaled too. It starts from p, as starting
  // from q would apply the section scale along the axis as well.
  SetAxisComponent(q, s.axis, AxisComponent(p, s.axis) * s.axial);
  return Blend(p, q, s.weight);
}

}  // namespace QEL
