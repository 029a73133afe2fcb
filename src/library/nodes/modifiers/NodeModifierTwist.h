#pragma once
// The twist deformer: turns the points about its axis by an angle that runs linearly from
// End Angle at the lower bound to Start Angle at the upper bound, and on beyond them while
// Bounding is off. Equal bounds leave every point in place.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifierAxis.h"

namespace QEL {

class NodeModifierTwist : public NodeModifierAxis {
 public:
  static constexpr std::int32_t kClassId = 0x1811;
  static constexpr std::int32_t kStartAngleId = 0x4020;
  static constexpr std::int32_t kEndAngleId = 0x4030;

  struct Snapshot : AxisSnapshot {
    double startAngle = 0.0;
    double endAngle = 0.0;
  };

  NodeModifierTwist();

  // The registered factory; null when out of memory.
  static BaseClass* NewObject();
  // Builds and registers the "Twist" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // A new initialised twist of the document, not yet in its store; null when the class is
  // not registered or the twist cannot be made.
  static NodeModifierTwist* Create(Document* document);

  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& point) override;
};

}  // namespace QEL
