#pragma once
// Turns the time stamps of a display server's events into the program's own clock. Events
// are read only when the program looks at its queue, which may be long after they were
// made; the smallest gap seen between reading an event and its stamp is the offset of the
// two clocks, so an event read late still keeps the moment it was made.
#include "platform/win32/Types.h"

namespace WindowLayer {

class EventClock {
 public:
  // The program's time at which an event stamped so was made, read at the time now; a stamp
  // of 0 is an event without a time and counts as made now.
  DWORD Local(DWORD stamp, DWORD now);

 private:
  LONG offset = 0;
  bool known = false;
};

}  // namespace WindowLayer
