#pragma once
// Count copies along every fragment of a profile curve, evenly spaced in the
// curve's parameter between a start and an end percentage, optionally jittered along the
// curve and turned to follow its direction about an up axis.
#include <cstdint>

#include "library/nodes/compounds/NodeCompoundArray.h"

namespace QEL {

class NodeCompoundArrayCurve : public NodeCompoundArray {
 public:
  static constexpr std::int32_t kClassId = 0x1B14;
  static constexpr std::int32_t kProfileCurveId = 32;

  static constexpr std::int32_t kCountId = 0x4030;
  static constexpr std::int32_t kOffsetStartId = 0x4040;
  static constexpr std::int32_t kOffsetEndId = 0x4050;
  static constexpr std::int32_t kAlignId = 0x4060;
  // Stored and shown; regeneration does not read it.
  static constexpr std::int32_t kSharedGeometryId = 0x4070;
  static constexpr std::int32_t kOrientationEnableId = 0x4100;
  static constexpr std::int32_t kOrientationLimitId = 0x4110;
  static constexpr std::int32_t kOrientationOffsetId = 0x4120;
  // 0 the fragment's average normal, 1 X, 2 Y, 3 Z.
  static constexpr std::int32_t kOrientationAxisId = 0x4130;
  static constexpr std::int32_t kRandomizeTimeId = 0x4200;
  static constexpr std::int32_t kRandomizePositionId = 0x4210;
  static constexpr std::int32_t kNoiseId = 0x42A0;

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
