/*
 * Shears points sideways in proportion to their place along a chosen axis. The base class takes
 * its identity and panel from the constant description, while this class adds the ratio and
 * direction. CreateSnapshot prepares both rotation matrices once, and DeformPoint then uses them
 * for each point without changing the snapshot.
 */
#include "library/nodes/modifiers/NodeModifierSkew.h"

#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"

namespace QEL {

namespace {

using Row = NodeModifierAxis::PanelRow;

// The kEnd row closes the table, so new rows belong above it.
constexpr Row kPanel[] = {
    {Row::kCombo, NodeModifierAxis::kAxisId},
    {Row::kEdit, NodeModifierAxis::kWeightId},
    {Row::kEdit, NodeModifierSkew::kRatioId},
    {Row::kEdit, NodeModifierSkew::kDirectionId},
    {Row::kSection, NodeModifierAxis::kBoundsSectionId},
    {Row::kCheckBox, NodeModifierAxis::kBoundingId},
    {Row::kEdit, NodeModifierAxis::kUpperBoundId},
    {Row::kEdit, NodeModifierAxis::kLowerBoundId},
    {Row::kEnd, 0},
};

constexpr NodeModifierAxis::Description kDescription{
    NodeModifierSkew::kClassId, u"NodeModifierSkew", u"Skew", 113, u"NodeModifierSkew", NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId, kPanel};

}  // namespace

NodeModifierSkew::NodeModifierSkew() : NodeModifierAxis(kDescription) {}

BaseClass* NodeModifierSkew::NewObject() { return new (std::nothrow) NodeModifierSkew; }

NodeModifierSkew* NodeModifierSkew::Create(Document* document) {
  return static_cast<NodeModifierSkew*>(CreateObjectOfExactClass(document, kClassId));
}

bool NodeModifierSkew::BuildAttributeTemplate() {
  auto* attributes = new (std::nothrow) AttributeTemplate(u"Skew", kClassId);
  if (!attributes) return false;
  AddAxisAttributes(*attributes);
  attributes->AddAnimatedFloat(u"Ratio", kRatioId, 0.0, -100.0, 100.0, 0.01, 0.01);
  attributes->AddAnimatedFloat(u"Direction", kDirectionId, 0.0, -360.0, 360.0, 0.1, 0.1);
  AddBoundAttributes(*attributes);
  return RegisterTemplate(attributes);
}

// The axis values are read first because SetAxisRotation needs the axis as well as the direction
// to fill the two matrices.
ModifierSnapshot* NodeModifierSkew::CreateSnapshot(Node*) {
  auto* snapshot = new (std::nothrow) Snapshot;
  if (!snapshot) return nullptr;
  ReadAxisValues(*snapshot);
  snapshot->ratio = ReadFloat(kRatioId);
  snapshot->direction = ReadFloat(kDirectionId);
  SetAxisRotation(snapshot->axis, snapshot->direction, snapshot->directionMatrix, snapshot->directionInverse);
  return snapshot;
}

// Turns the point back by Direction, shifts it along a fixed coordinate and turns it forward
// again, so the shift itself points in the chosen direction. With ratio 0.5, a point 2 units along
// the axis and within the bounds moves by 1. A null snapshot, an invalid axis or a ratio near zero
// returns the point as it came.
Vector NodeModifierSkew::DeformPoint(ModifierSnapshot* base, const Vector& p) {
  if (!base) return p;
  const auto& s = *static_cast<const Snapshot*>(base);
  if (std::fabs(s.ratio) < 1e-7 || !IsValidAxis(s.axis)) return p;
  // Taken from the unturned point, which is enough because a turn about the axis does not change
  // the place along it.
  const double c = Bounded(s, AxisComponent(p, s.axis));
  Vector turned;
  Matrix::TransformVector(turned, s.directionInverse, p);
  // The X axis shifts along Y, since a shift along X would stretch the mesh instead of skewing it.
  if (s.axis == 0) {
    turned.y += s.ratio * c;
  } else {
    turned.x += s.ratio * c;
  }
  Vector q;
  Matrix::TransformVector(q, s.directionMatrix, turned);
  // The weight mixes the original point with the fully skewed one.
  return Blend(p, q, s.weight);
}

}  // namespace QEL
