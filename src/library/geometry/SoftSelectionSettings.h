#pragma once
// The soft-selection settings all tools share while a mesh or curve is edited: one
// container made from a template without a class of its own. The tools' template callback
// builds it; the editable nodes read it.
#include <cstdint>

namespace QEL {

class AttributeTemplate;
class DataContainer;

class SoftSelectionSettings {
 public:
  static constexpr std::int32_t kEnabledId = 0x2100;
  static constexpr std::int32_t kShowWeightsId = 0x2110;
  static constexpr std::int32_t kDistanceId = 0x2120;
  static constexpr std::int32_t kFalloffId = 0x2130;
  static constexpr std::int32_t kRadiusId = 0x2140;

  // Builds the template and a container of its defaults, replacing any made before; false
  // when memory runs out, leaving none.
  static bool Build();
  static void Release();
  // Null before Build.
  static DataContainer* Get();
  static const AttributeTemplate* GetTemplate();
};

}  // namespace QEL
