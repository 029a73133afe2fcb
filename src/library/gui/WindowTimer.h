#pragma once
// A window's timer record: the window keeps one per timer it runs (its hover timer among
// them) and its host keeps a list of them, matched by timer id.
#include <cstdint>

namespace QEL {

class Window;
struct WindowTimer;

// Null in a record: the timer goes to the window's OnTimer.
using WindowTimerCallback = void (*)(Window* window, WindowTimer* entry, std::int32_t fireCount);

struct WindowTimer {
  static constexpr std::int32_t kRepeating = 1;
  static constexpr std::int32_t kNotRunning = -1;

  WindowTimerCallback callback = nullptr;
  // kRepeating, or any other value for a timer that is delivered once.
  std::int32_t mode = kRepeating;
  std::int32_t timerId = kNotRunning;
  std::int32_t fireCount = 0;
};

}  // namespace QEL
