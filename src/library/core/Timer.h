#pragma once
// Stopwatches: Timer on the high-resolution performance counter for single operations,
// ElapsedTimer in milliseconds on the system clock for playback and rendering.
#include <cstdint>

#include "platform/win32/Clock.h"

namespace QEL {

class Timer {
 public:
  // total = 0, start = now.
  void Start();
  // Adds the time since the last Start; stopping twice adds it twice.
  void Stop();
  double GetSeconds() const;

  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t total = 0;
};

class ElapsedTimer {
 public:
  // Takes a stamp, clears elapsed and runs.
  void Start();
  // A last Update, then stops.
  void Stop();
  // While running, adds the milliseconds since the stamp and makes now the stamp.
  void Update();
  void UpdateTo(const __timeb64& now);

  __timeb64 stamp{};
  std::int64_t elapsedMilliseconds = 0;
  std::int32_t running = 0;
};

}  // namespace QEL
