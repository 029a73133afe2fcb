#pragma once
// Copies on rings and layers around one axis: Count per ring, Ring Count rings whose
// radius grows by Ring Offset, Layer Count layers stacked along the axis; each copy can turn
// about the axis to face along its angle, and angle, ring and layer can be jittered.
#include <cstdint>

#include "library/nodes/compounds/NodeCompoundArray.h"

namespace QEL {

class NodeCompoundArrayCircular : public NodeCompoundArray {
 public:
  static constexpr std::int32_t kClassId = 0x1B16;
  static constexpr std::int32_t kAxisId = 0x4000;
  static constexpr std::int32_t kCountId = 0x4010;
  static constexpr std::int32_t kRadiusId = 0x4020;
  static constexpr std::int32_t kRingCountId = 0x4030;
  static constexpr std::int32_t kRingOffsetId = 0x4040;
  static constexpr std::int32_t kLayerCountId = 0x4050;
  static constexpr std::int32_t kLayerOffsetId = 0x4060;
  // Stored and shown; regeneration does not read it.
  static constexpr std::int32_t kSharedGeometryId = 0x4070;
  // Shown read-only in the panel: the copies one array makes at most (kMaximumCopies).
  static constexpr std::int32_t kCopyLimitId = 0x4080;
  static constexpr std::int32_t kOrientationAdjustId = 0x4200;
  static constexpr std::int32_t kOrientationOffsetId = 0x4210;
  static constexpr std::int32_t kRandomizeTimeId = 0x4300;
  static constexpr std::int32_t kRandomizeAngleId = 0x4310;
  static constexpr std::int32_t kRandomizeRingId = 0x4320;
  static constexpr std::int32_t kRandomizeLayerId = 0x4330;
  // The "Noise" values inside the class container; this class keeps them apart from the
  // other arrays' id.
  static constexpr std::int32_t kNoiseId = 0x43A0;

  static BaseClass* NewObject();
  static Node* Create(Document* document);
  // Builds and registers the class template (the class's template callback).
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  SourceDefinitionList* GetSourceDefinitions() override;
  void Regenerate(bool rebuild) override;

  // The array's attribute panel; the caller owns the builder, null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
};

}  // namespace QEL
