#pragma once
// The stretch deformer: scales the points along the axis (about the origin) and the cross
// section by a bulge that is 1 at both bounds and largest half way. Equal bounds leave every
// point in place.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifierAxis.h"

namespace QEL {

class NodeModifierStretch : public NodeModifierAxis {
 public:
  static constexpr std::int32_t kClassId = 0x1814;
  static constexpr std::int32_t kRatioId = 0x4020;
  static constexpr std::int32_t kMultiplierId = 0x4030;

  struct Snapshot : AxisSnapshot {
    double ratio = 0.0;
    double multiplier = 0.0;
    // Derived from Ratio and Multiplier once per snapshot.
    double axial = 1.0;
    double bulge = 0.0;
  };

  NodeModifierStretch();

  // The registered factory; null when out of memory.
  static BaseClass* NewObject();
  // Builds and registers the "Stretch" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // A new initialised stretch of the document, not yet in its store; null when the class is
  // not registered or the stretch cannot be made.
  static NodeModifierStretch* Create(Document* document);

  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& point) override;
};

}  // namespace QEL
