#pragma once
// The skew deformer: shifts the points across the axis (along Y for the X axis, along X
// otherwise, turned about the axis by Direction) by Ratio times their place along the axis;
// outside the bounds the offset stays constant.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/nodes/modifiers/NodeModifierAxis.h"

namespace QEL {

class NodeModifierSkew : public NodeModifierAxis {
 public:
  static constexpr std::int32_t kClassId = 0x1812;
  static constexpr std::int32_t kRatioId = 0x4020;
  static constexpr std::int32_t kDirectionId = 0x4030;

  struct Snapshot : AxisSnapshot {
    double ratio = 0.0;
    double direction = 0.0;
    // The rotation about the axis by Direction and its inverse.
    Matrix directionMatrix;
    Matrix directionInverse;
  };

  NodeModifierSkew();

  // The registered factory; null when out of memory.
  static BaseClass* NewObject();
  // Builds and registers the "Skew" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // A new initialised skew of the document, not yet in its store; null when the class is
  // not registered or the skew cannot be made.
  static NodeModifierSkew* Create(Document* document);

  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& point) override;
};

}  // namespace QEL
