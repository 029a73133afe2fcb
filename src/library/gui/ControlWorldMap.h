#pragma once
// The world-map location picker of panels. Until the control itself is built, only its
// attribute template exists, so that attribute sets bound to it can be made and stored.
#include <cstdint>

namespace QEL {

class ControlWorldMap {
 public:
  static constexpr std::int32_t kClassId = 0x5020;

  // The "World Map" template; false when it cannot be built or stored.
  static bool RegisterAttributeTemplate();
};

}  // namespace QEL
