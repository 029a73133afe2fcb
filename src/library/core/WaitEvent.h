#pragma once
// A condition-variable-like broadcast: waiters count themselves, a notifier sets the event
// only while someone waits, and the last waiter that it woke resets it.
#include <cstdint>

#include "platform/win32/Kernel.h"

namespace QEL {

class WaitEvent {
 public:
  WaitEvent();
  WaitEvent(const WaitEvent&) = delete;
  WaitEvent& operator=(const WaitEvent&) = delete;
  ~WaitEvent();

  // The caller holds callerLock; it is left while waiting and held again on return. The
  // caller re-tests its condition after every return.
  void Wait(CRITICAL_SECTION* callerLock);
  // Wakes every thread inside Wait; nothing when none waits.
  void Notify();

 private:
  HANDLE manualResetEvent;
  std::int32_t waiters = 0;
  CRITICAL_SECTION lock;
};

}  // namespace QEL
