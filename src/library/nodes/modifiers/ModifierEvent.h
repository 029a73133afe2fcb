#pragma once
// The "Modifier" entry of the program's event log for one run of a modifier: added when the
// work starts, timed until Stop (or the end of the scope) with the high-resolution counter.
// Nothing is logged while the program has no event log.
#include "library/core/ManagerEvent.h"
#include "library/core/String.h"

namespace QEL {

class Node;

class ModifierEvent {
 public:
  // source: "Modifier Bend", "NodeModifierTwist"; the description is the owner's name
  // (empty without owner).
  ModifierEvent(String source, const Node* owner);
  ModifierEvent(const ModifierEvent&) = delete;
  ModifierEvent& operator=(const ModifierEvent&) = delete;
  ~ModifierEvent();

  // Writes the duration; later calls and the destructor then do nothing.
  void Stop();

 private:
  // Set while the timer writes into a logged event; declared first, the timer's start sets it.
  bool running = false;
  EventTimer timer;
};

}  // namespace QEL
