#pragma once
// The date-and-time field of panels. Until the control itself is built, only its
// attribute template exists, so that attribute sets bound to it can be made and stored.
#include <cstdint>

namespace QEL {

class ControlDateTime {
 public:
  static constexpr std::int32_t kClassId = 0x5010;
  static constexpr std::int32_t kMonthId = 0x8000;
  static constexpr std::int32_t kYearId = 0x8010;
  static constexpr std::int32_t kHourId = 0x8100;
  static constexpr std::int32_t kMinutesId = 0x8110;
  static constexpr std::int32_t kSecondsId = 0x8120;

  // The "Date Time" template; false when it cannot be built or stored.
  static bool RegisterAttributeTemplate();
};

}  // namespace QEL
