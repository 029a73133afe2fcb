/*
 * Checks how worker threads are started, pinned to a processor and named, and how the spin lock
 * behaves between threads. A worker runs Observe, which waits for a flag and then records its own
 * floating-point mode and processors; the test reads the record after waiting for the thread to
 * end. The lock tests let several threads raise one plain counter and look at the values of the
 * lock word.
 */
#include "library/core/ThreadStart.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

#include "library/core/SpinLockGuard.h"
#include "platform/win32/Kernel.h"
#include "support/CpuAffinity.h"

namespace QEL {
namespace {

// Only go is shared while both threads run. The other fields need no atomics because they are read
// after the thread has ended, and their starting values make a worker that recorded nothing fail.
struct Observed {
  std::atomic<bool> go{false};
  unsigned controlBits = 0;
  double denormalProduct = 1.0;
  std::vector<int> cpus;
};

void Observe(void* data) {
  auto* observed = static_cast<Observed*>(data);
  while (!observed->go) sched_yield();  // pinned only once CreateWorkerThread returns
  // Bits 15 and 6 of the SSE control register: flush results to zero and treat denormal inputs as
  // zero.
  observed->controlBits = __builtin_ia32_stmxcsr() & 0x8040u;
  // 1e-310 is below the smallest normal double, about 2.2e-308. Without volatile the compiler
  // could work out the product itself, ignoring the thread's mode.
  volatile double tiny = 1e-310;
  observed->denormalProduct = tiny * 0.5;
  observed->cpus = CpusOf(pthread_self());
}

}  // namespace

TEST(ThreadStart, NewThreadsFlushDenormalsAndArePinnedOnRequest) {
  const std::vector<int> all = CpusOf(pthread_self());
  struct Case {
    std::int32_t processor;
    std::vector<int> cpus;
  };
  // -1 leaves the thread on all processors. Other values index the allowed processors and are not
  // their numbers: with {2, 5} allowed, 1 means processor 5.
  std::vector<Case> cases = {{-1, all}, {0, {all[0]}}};
  if (all.size() > 1) cases.push_back({static_cast<std::int32_t>(all.size() - 1), {all.back()}});
  for (const Case& c : cases) {
    Observed observed;
    HANDLE thread = CreateWorkerThread(Observe, &observed, c.processor);
    ASSERT_NE(thread, nullptr);
    observed.go = true;
    // The worker writes into a local of this loop, so it must have ended before the iteration
    // does.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(observed.controlBits, 0x8040u);
    EXPECT_EQ(observed.denormalProduct, 0.0);
    EXPECT_EQ(observed.cpus, c.cpus) << c.processor;
  }
  // The creating thread keeps its own arithmetic.
  volatile double tiny = 1e-310;
  EXPECT_NE(tiny * 0.5, 0.0);
}

TEST(ThreadStart, PinningBeyondTheLastProcessorFails) {
  // Valid indices end at count - 1, so count is the first one that must be refused.
  const std::int32_t count = static_cast<std::int32_t>(CpusOf(pthread_self()).size());
  Observed observed;
  // The worker spins until go is set, so the handle refers to a running thread when pinning is
  // tried.
  HANDLE thread = CreateWorkerThread(Observe, &observed, -1);
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(PinThreadToProcessor(thread, count));
  observed.go = true;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

TEST(ThreadStart, SetThreadNameNamesTheCallingThread) {
  std::thread worker([] {
    // The name has 15 characters, the most Linux accepts besides the terminator.
    SetThreadName(GetCurrentThreadId(), "Material Thread");
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "Material Thread");
    // An id other than the caller's own must leave the caller's name alone.
    SetThreadName(GetCurrentThreadId() + 1, "Other");
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "Material Thread");
  });
  worker.join();
}

// Three threads count 20,000 each under the lock taken by acquire.
long CountUnderLock(volatile LONG* lockWord, void (*acquire)(volatile LONG*)) {
  // A plain long, so only the lock keeps increments from being lost; a gap in it gives a total
  // below 60000.
  long counter = 0;
  auto add = [&] {
    for (int i = 0; i < 20000; ++i) {
      acquire(lockWord);
      // The guard takes over the lock already acquired and frees it at the end of each pass.
      SpinLockGuard guard(lockWord);
      ++counter;
    }
  };
  std::thread a(add), b(add), c(add);
  a.join();
  b.join();
  c.join();
  return counter;
}

TEST(SpinLockGuard, GuardsACounterAcrossThreads) {
  volatile LONG lockWord = 0;
  EXPECT_EQ(CountUnderLock(&lockWord, SpinLockGuard::Acquire), 60000);
  EXPECT_EQ(lockWord, 0);
}

// The signalling form takes a word a waiter has marked (2) as free, and a held word keeps
// the waiter spinning until it is stored back to 0.
TEST(SpinLockGuard, SignallingAcquireTakesAMarkedFreeWordAndWaitsOnAHeldOne) {
  // The word is 0 when free and 1 when held; a waiter adds 2, so 3 is held with someone waiting.
  volatile LONG lockWord = 2;
  SpinLockGuard::AcquireSignalling(&lockWord);
  EXPECT_EQ(lockWord, 1);
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    SpinLockGuard::AcquireSignalling(&lockWord);
    entered = true;
    SpinLockGuard guard(&lockWord);
  });
  while (ReadAcquire(&lockWord) != 3) std::this_thread::yield();
  // The word has reached 3, so the waiter is known to be spinning and must not have got in yet.
  EXPECT_FALSE(entered);
  InterlockedExchange(&lockWord, 0);
  waiter.join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(lockWord, 0);

  EXPECT_EQ(CountUnderLock(&lockWord, SpinLockGuard::AcquireSignalling), 60000);
}

}  // namespace QEL
