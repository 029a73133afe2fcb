/*
 * Bends points in two stages. CreateSnapshot reads the attributes once and prepares the Direction
 * rotation with its inverse; DeformPoint then works from that snapshot alone, turning the point
 * into the bend plane, wrapping it round a circle, turning it back and blending it with the
 * original.
 */
#include "library/nodes/modifiers/NodeModifierBend.h"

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
    {Row::kEdit, NodeModifierBend::kAngleId},
    {Row::kEdit, NodeModifierBend::kDirectionId},
    {Row::kEdit, NodeModifierBend::kRadiusId},
    {Row::kSection, NodeModifierAxis::kBoundsSectionId},
    {Row::kCheckBox, NodeModifierAxis::kBoundingId},
    {Row::kEdit, NodeModifierAxis::kUpperBoundId},
    {Row::kEdit, NodeModifierAxis::kLowerBoundId},
    {Row::kEnd, 0},
};

// The base class holds a reference to this, so it needs static storage.
constexpr NodeModifierAxis::Description kDescription{
    NodeModifierBend::kClassId,       u"NodeModifierBend",           u"Bend", 112, u"Modifier Bend",
    NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId, kPanel};

void SetAxisRotation(Matrix& matrix, std::int32_t axis, double degrees) {
  if (axis == 0) {
    matrix.SetRotationX(degrees);
  } else if (axis == 1) {
    matrix.SetRotationY(degrees);
  } else {
    matrix.SetRotationZ(degrees);
  }
}

}  // namespace

NodeModifierBend::NodeModifierBend() : NodeModifierAxis(kDescription) {}

BaseClass* NodeModifierBend::NewObject() { return new (std::nothrow) NodeModifierBend; }

bool NodeModifierBend::BuildAttributeTemplate() {
  auto* bend = new (std::nothrow) AttributeTemplate(u"Bend", kClassId);
  if (!bend) return false;
  AddAxisAttributes(*bend);
  bend->AddAnimatedFloat(u"Angle", kAngleId, 0.0, -360.0, 360.0, 0.1, 0.1);
  bend->AddAnimatedFloat(u"Direction", kDirectionId, 0.0, -360.0, 360.0, 0.1, 0.1);
  // The minimum of 0.01 keeps the division by the radius in DeformPoint away from zero.
  bend->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.01, 10000.0, 0.01, 0.01);
  AddBoundAttributes(*bend);
  return RegisterTemplate(bend);
}

NodeModifierBend* NodeModifierBend::Create(Document* document) {
  return static_cast<NodeModifierBend*>(CreateObjectOfExactClass(document, kClassId));
}

ModifierSnapshot* NodeModifierBend::CreateSnapshot(Node*) {
  auto* snapshot = new (std::nothrow) Snapshot;
  if (!snapshot) return nullptr;
  ReadAxisValues(*snapshot);
  snapshot->angle = ReadFloat(kAngleId);
  snapshot->direction = ReadFloat(kDirectionId);
  snapshot->radius = ReadFloat(kRadiusId);
  snapshot->directionMatrix = Matrix::Identity();
  // An invalid axis leaves the identity here, and DeformPoint returns the point unchanged for it.
  if (IsValidAxis(snapshot->axis)) SetAxisRotation(snapshot->directionMatrix, snapshot->axis, snapshot->direction);
  snapshot->directionInverse = snapshot->directionMatrix;
  snapshot->directionInverse.InvertAffine();
  return snapshot;
}

Vector NodeModifierBend::DeformPoint(ModifierSnapshot* base, const Vector& p) {
  if (!base) return p;
  const auto& s = *static_cast<const Snapshot*>(base);
  // An angle near zero means a circle of near infinite radius, and r below divides by the angle.
  if (std::fabs(s.angle) < 1e-7 || !IsValidAxis(s.axis)) return p;
  double c = AxisComponent(p, s.axis);
  // The signed length beyond the bound, 0 inside the range. With an upper bound of 1, c = 1.5
  // becomes c = 1 and d = 0.5.
  double d = 0.0;
  if (s.bounding) {
    if (c > s.upper) {
      d = c - s.upper;
      c = s.upper;
    }
    if (c < s.lower) {
      d = c - s.lower;
      c = s.lower;
    }
  }
  // Theta is the turn in radians at c, and r the radius of the circle whose arc of length c has
  // that turn. Angle 90, Radius 1 and c = 1 give theta = 1.571 and r = 0.637, and their product is
  // c again.
  const double theta = s.angle * c * std::numbers::pi / (s.radius * 180.0);
  const double r = s.radius * 180.0 / (s.angle * std::numbers::pi);
  const double cosT = std::cos(theta);
  const double sinT = std::sin(theta);
  Vector p1;
  Matrix::TransformVector(p1, s.directionInverse, p);
  // Starts as a copy because each case replaces two coordinates; the third and w carry over.
  Vector bent{p1.x, p1.y, p1.z, p1.w};
  if (s.axis == 0) {
    bent.x = cosT * d - (p1.y - r) * sinT;
    bent.y = (p1.y - r) * cosT + sinT * d + r;
  } else if (s.axis == 1) {
    // With those numbers on the Y axis, the point (0, 1, 0) lands at (0.637, 0.637, 0); an
    // overhang d = 0.5 adds 0.5 to x alone, straight along the tangent.
    bent.x = (p1.x - r) * cosT + sinT * d + r;
    bent.y = cosT * d - sinT * (p1.x - r);
  } else {
    bent.x = (p1.x - r) * cosT + sinT * d + r;
    bent.z = cosT * d - sinT * (p1.x - r);
  }
  Vector q;
  Matrix::TransformVector(q, s.directionMatrix, bent);
  return Blend(p, q, s.weight);
}

}  // namespace QEL
