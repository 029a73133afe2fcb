#pragma once
// The taper deformer: scales the cross section by Ratio times a power of the place along the
// axis plus 1, per coordinate only where its Apply flag is on; Symmetry widens both sides of
// the origin alike.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifierAxis.h"

namespace QEL {

class NodeModifierTaper : public NodeModifierAxis {
 public:
  static constexpr std::int32_t kClassId = 0x1817;
  static constexpr std::int32_t kRatioId = 0x4020;
  static constexpr std::int32_t kCurvatureId = 0x4030;
  static constexpr std::int32_t kApplyXId = 0x4040;
  static constexpr std::int32_t kApplyYId = 0x4050;
  static constexpr std::int32_t kApplyZId = 0x4060;
  static constexpr std::int32_t kSymmetryId = 0x4070;

  struct Snapshot : AxisSnapshot {
    double ratio = 0.0;
    double curvature = 0.0;
    bool apply[3] = {true, true, true};
    bool symmetry = false;
  };

  NodeModifierTaper();

  // The registered factory; null when out of memory.
  static BaseClass* NewObject();
  // Builds and registers the "Taper" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // A new initialised taper of the document, not yet in its store; null when the class is
  // not registered or the taper cannot be made.
  static NodeModifierTaper* Create(Document* document);

  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& point) override;
};

}  // namespace QEL
