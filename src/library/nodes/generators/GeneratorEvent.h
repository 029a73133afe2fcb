#pragma once
// The "Generator" entry of the program's event log for one build: added when the build
// starts, timed until Stop (or the end of the scope) with the high-resolution counter.
// Nothing is logged while the program has no event log.
#include <cstdint>

#include "library/core/ManagerEvent.h"
#include "library/core/String.h"

namespace QEL {

class GeneratorEvent {
 public:
  // source: "Surface Poly Cube", "Curve Circle"; description: the node's name.
  GeneratorEvent(String source, String description);
  GeneratorEvent(const GeneratorEvent&) = delete;
  GeneratorEvent& operator=(const GeneratorEvent&) = delete;
  ~GeneratorEvent();

  // Writes the duration; later calls and the destructor then do nothing.
  void Stop();

 private:
  // Set while the timer writes into a logged event; declared first, the timer's start sets it.
  bool running = false;
  EventTimer timer;
};

}  // namespace QEL
