/*
 * Adds the smallest signed difference between reading time and stamp so far to each nonzero stamp.
 */
#include "platform/win32/ui/EventClock.h"

namespace WindowLayer {

DWORD EventClock::Local(DWORD stamp, DWORD now) {
  if (stamp == 0) return now;
  const auto gap = static_cast<LONG>(now - stamp);
  if (!known || gap < offset) {
    offset = gap;
    known = true;
  }
  return stamp + static_cast<DWORD>(offset);
}

}  // namespace WindowLayer
