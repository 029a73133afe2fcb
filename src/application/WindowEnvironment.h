#pragma once
// The environment window that an environment's panel button opens. Until the window itself
// is built it only remembers the environment it was last opened for.
#include <cstdint>

namespace QEL {

class WindowEnvironment {
 public:
  // Makes the environments' panel button open this window; at start-up.
  static void Install();
  static void Open(std::int32_t objectId);
  // -1 until opened.
  static std::int32_t GetOpenedObjectId();
};

}  // namespace QEL
