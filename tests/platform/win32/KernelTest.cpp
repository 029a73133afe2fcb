/*
 * Checks that the Windows-style locks, events, atomic operations and clocks keep the Windows rules
 * for return values and wake-ups. Locks and events are tried from other threads where one thread
 * alone could not show the behaviour.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win32/Kernel.h"

TEST(Kernel, CriticalSectionIsRecursive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  // A second thread is needed because the owner could always enter again. It succeeds only if the
  // two leaves above undid both enters.
  std::thread other([&] {
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
  });
  other.join();
  DeleteCriticalSection(&section);
}

TEST(Kernel, AutoResetEventReleasesOneWait) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // The successful wait consumed the signal, so the next one runs into its 10 ms limit.
  EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Kernel, ManualResetEventStaysSignalledUntilReset) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::thread a([&] { WaitForSingleObject(event, INFINITE); ++woken; });
  std::thread b([&] { WaitForSingleObject(event, INFINITE); ++woken; });
  // The threads may not be waiting yet, but the event stays set, so a late one passes straight
  // through and both joins return.
  SetEvent(event);
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Kernel, InterlockedOperationsReturnWindowsValues) {
  // The value goes 5, 6, 5, 9, 11, 1. Increment and decrement return the new value, the other
  // operations the old one.
  volatile LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 2), 9);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 11);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 11), 11);
  EXPECT_EQ(value, 1);
}

TEST(Kernel, PerformanceCounterIsMonotonic) {
  LARGE_INTEGER frequency, first, second;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_GT(frequency.QuadPart, 0);
  QueryPerformanceCounter(&first);
  Sleep(2);
  QueryPerformanceCounter(&second);
  // A thousandth of the frequency is one millisecond in ticks, half of the requested sleep, which
  // leaves room for rounding.
  EXPECT_GE(second.QuadPart - first.QuadPart, frequency.QuadPart / 1000);
}

TEST(Kernel, LocalTimeFieldsAreInRange) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
  EXPECT_TRUE(now.wMonth >= 1 && now.wMonth <= 12);
  EXPECT_TRUE(now.wDay >= 1 && now.wDay <= 31);
  EXPECT_LT(now.wHour, 24);
  EXPECT_LT(now.wMilliseconds, 1000);
}

// Fails when the tests themselves are run under a debugger.
TEST(Kernel, NoDebuggerUnderTest) { EXPECT_FALSE(IsDebuggerPresent()); }
