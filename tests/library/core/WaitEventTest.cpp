#include "library/core/WaitEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace QEL {

// The condition-variable contract: waiters hold the caller's lock around their test, and one
// notification wakes every waiter, however many there are.
TEST(WaitEvent, OneNotificationWakesEveryWaiter) {
  WaitEvent event;
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  bool ready = false;
  std::atomic<int> woken{0};
  std::atomic<int> waiting{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      EnterCriticalSection(&lock);
      ++waiting;
      while (!ready) event.Wait(&lock);
      LeaveCriticalSection(&lock);
      ++woken;
    });
  while (waiting < 4) std::this_thread::yield();
  EnterCriticalSection(&lock);
  ready = true;
  LeaveCriticalSection(&lock);
  event.Notify();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(woken, 4);
  DeleteCriticalSection(&lock);
}

// A notification nobody waits for is not kept: the next waiter sleeps until the next one.
TEST(WaitEvent, NotificationWithoutWaitersIsNotStored) {
  WaitEvent event;
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  event.Notify();
  std::atomic<bool> returned{false};
  std::atomic<bool> inside{false};
  std::thread waiter([&] {
    EnterCriticalSection(&lock);
    inside = true;
    event.Wait(&lock);
    LeaveCriticalSection(&lock);
    returned = true;
  });
  while (!inside) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned);
  // The waiter has left the lock while it sleeps, so the notifier can take it.
  EnterCriticalSection(&lock);
  LeaveCriticalSection(&lock);
  while (!returned) {
    event.Notify();
    std::this_thread::yield();
  }
  waiter.join();
  DeleteCriticalSection(&lock);
}

}  // namespace QEL
