#pragma once
// The squeeze deformer: stretches the points along the axis by a bulge that depends on their
// distance from the axis, and scales the cross section by a taper along the axis; without
// Modify Lower Part the part at and below the origin stays. Its bounds have ids of their
// own (0x4120, 0x4130); equal bounds with Modify Lower Part leave every point in place.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifierAxis.h"

namespace QEL {

class NodeModifierSqueeze : public NodeModifierAxis {
 public:
  static constexpr std::int32_t kClassId = 0x1813;
  static constexpr std::int32_t kBulgeRatioId = 0x4020;
  static constexpr std::int32_t kBulgeCurvatureId = 0x4030;
  static constexpr std::int32_t kBulgeRadiusId = 0x4040;
  static constexpr std::int32_t kTaperRatioId = 0x4050;
  static constexpr std::int32_t kTaperCurvatureId = 0x4060;
  static constexpr std::int32_t kModifyLowerPartId = 0x4110;
  static constexpr std::int32_t kSqueezeUpperBoundId = 0x4120;
  static constexpr std::int32_t kSqueezeLowerBoundId = 0x4130;
  static constexpr std::int32_t kBulgeSectionId = 0x4A10;
  static constexpr std::int32_t kTaperSectionId = 0x4A20;
  static constexpr std::int32_t kSqueezeBoundsSectionId = 0x4A30;

  struct Snapshot : AxisSnapshot {
    double bulgeRatio = 0.0;
    double bulgeCurvature = 0.0;
    double bulgeRadius = 1.0;
    double taperRatio = 0.0;
    double taperCurvature = 2.0;
    bool modifyLower = true;
  };

  NodeModifierSqueeze();

  // The registered factory; null when out of memory.
  static BaseClass* NewObject();
  // Builds and registers the "Squeeze" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // A new initialised squeeze of the document, not yet in its store; null when the class is
  // not registered or the squeeze cannot be made.
  static NodeModifierSqueeze* Create(Document* document);

  ModifierSnapshot* CreateSnapshot(Node* owner) override;
  Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& point) override;
};

}  // namespace QEL
