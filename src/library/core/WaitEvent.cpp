#include "library/core/WaitEvent.h"

namespace QEL {

WaitEvent::WaitEvent() : manualResetEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  InitializeCriticalSection(&lock);
}

WaitEvent::~WaitEvent() {
  CloseHandle(manualResetEvent);
  DeleteCriticalSection(&lock);
}

void WaitEvent::Wait(CRITICAL_SECTION* callerLock) {
  EnterCriticalSection(&lock);
  ++waiters;
  LeaveCriticalSection(&lock);
  LeaveCriticalSection(callerLock);
  WaitForSingleObject(manualResetEvent, INFINITE);
  // Reset under the own lock, so that a notification meant for a newer waiter is never lost.
  EnterCriticalSection(&lock);
  if (waiters-- == 1) ResetEvent(manualResetEvent);
  LeaveCriticalSection(&lock);
  EnterCriticalSection(callerLock);
}

void WaitEvent::Notify() {
  EnterCriticalSection(&lock);
  if (waiters > 0) SetEvent(manualResetEvent);
  LeaveCriticalSection(&lock);
}

}  // namespace QEL
