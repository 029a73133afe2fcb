/*
 * Sets up the twist's attributes and panel, and turns points about the chosen axis. CreateSnapshot
 * copies the angles and the axis values into a Snapshot; DeformPoint derives a point's angle from
 * its place between the bounds and rotates the two coordinates across the axis. It writes to a
 * copy of the point and hands both to Blend together with the weight.
 */
#include "library/nodes/modifiers/NodeModifierTwist.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"

namespace QEL {

namespace {

using Row = NodeModifierAxis::PanelRow;

constexpr Row kPanel[] = {
    {Row::kCombo, NodeModifierAxis::kAxisId},
    {Row::kEdit, NodeModifierAxis::kWeightId},
    {Row::kEdit, NodeModifierTwist::kStartAngleId},
    {Row::kEdit, NodeModifierTwist::kEndAngleId},
    {Row::kSection, NodeModifierAxis::kBoundsSectionId},
    {Row::kCheckBox, NodeModifierAxis::kBoundingId},
    {Row::kEdit, NodeModifierAxis::kUpperBoundId},
    {Row::kEdit, NodeModifierAxis::kLowerBoundId},
    {Row::kEnd, 0},
};

constexpr NodeModifierAxis::Description kDescription{
    NodeModifierTwist::kClassId, u"NodeModifierTwist", u"Twist", 117, u"NodeModifierTwist", NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId, kPanel};

}  // namespace

NodeModifierTwist::NodeModifierTwist() : NodeModifierAxis(kDescription) {}

BaseClass* NodeModifierTwist::NewObject() { return new (std::nothrow) NodeModifierTwist; }

NodeModifierTwist* NodeModifierTwist::Create(Document* document) {
  return static_cast<NodeModifierTwist*>(CreateObjectOfExactClass(document, kClassId));
}

bool NodeModifierTwist::BuildAttributeTemplate() {
  auto* attributes = new (std::nothrow) AttributeTemplate(u"Twist", kClassId);
  if (!attributes) return false;
  AddAxisAttributes(*attributes);
  attributes->AddAnimatedFloat(u"Start Angle", kStartAngleId, 0.0, -3600.0, 3600.0, 0.1, 0.1);
  attributes->AddAnimatedFloat(u"End Angle", kEndAngleId, 0.0, -3600.0, 3600.0, 0.1, 0.1);
  AddBoundAttributes(*attributes);
  return RegisterTemplate(attributes);
}

ModifierSnapshot* NodeModifierTwist::CreateSnapshot(Node*) {
  auto* snapshot = new (std::nothrow) Snapshot;
  if (!snapshot) return nullptr;
  ReadAxisValues(*snapshot);
  snapshot->startAngle = ReadFloat(kStartAngleId);
  snapshot->endAngle = ReadFloat(kEndAngleId);
  return snapshot;
}

Vector NodeModifierTwist::DeformPoint(ModifierSnapshot* base, const Vector& p) {
  if (!base) return p;
  const auto& s = *static_cast<const Snapshot*>(base);
  // Equal bounds give the angle no scale along the axis.
  if (!IsValidAxis(s.axis) || s.upper == s.lower) return p;
  const double c = Bounded(s, AxisComponent(p, s.axis));
  // t is 0 at the lower bound and 1 at the upper. With bounds -1 and 1, Start Angle 0 and End
  // Angle 90, a point at c = 0 has t = 0.5, phi = 45 and alpha = -pi / 4.
  const double t = (c - s.lower) / (s.upper - s.lower);
  const double phi = (1.0 - t) * s.endAngle + t * s.startAngle;
  const double alpha = -phi * std::numbers::pi / 180.0;
  const double cosA = std::cos(alpha);
  const double sinA = std::sin(alpha);
  Vector q = p;
  if (s.axis == 0) {
    // Both sums read p, not q, because q.y is already rotated when q.z is computed. A positive
    // alpha turns y towards z here, x towards z for axis 1 and x towards y in the last branch.
    q.y = p.y * cosA - p.z * sinA;
    q.z = p.z * cosA + p.y * sinA;
  } else if (s.axis == 1) {
    q.x = p.x * cosA - p.z * sinA;
    q.z = p.z * cosA + p.x * sinA;
  } else {
    q.x = p.x * cosA - p.y * sinA;
    q.y = p.x * sinA + p.y * cosA;
  }
  return Blend(p, q, s.weight);
}

}  // namespace QEL
