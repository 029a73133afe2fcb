#pragma once
// The bend deformer: bends the points about its axis so that a length Radius along the axis
// turns by Angle degrees, towards +Y for the X axis and towards +X otherwise; Direction turns
// that plane about the axis. Beyond the bounds, the part outside continues straight along
// the tangent at the arc's end.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/nodes/modifiers/NodeModifierAxis.h"

namespace QEL {

class NodeModifierBend : public NodeModifierAxis {
 public:
  static constexpr std::int32_t kClassId = 0x1810;
  static constexpr std::int32_t kAngleId = 0x4020;
  static constexpr std::int32_t kDirectionId = 0x4030;
  static constexpr std::int32_t kRadiusId = 0x4040;

  struct Snapshot : AxisSnapshot {
    double angle = 0.0;
    double direction = 0.0;
    double radius = 1.0;
    // The rotation about the axis by Direction and its inverse.
    Matrix directionMatrix;
    Matrix directionInverse;
  };

  NodeModifierBend();

  // The registered factory; null when out of memory.
  static BaseClass* NewObject();
  // Builds and registers the "Bend" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // A new initialised bend of the document, not yet in its store; null when the class is
  // not registered or the bend cannot be made.
  static NodeModifierBend* Create(Document* document);

  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& point) override;
};

}  // namespace QEL
