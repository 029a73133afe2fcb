/*
 * Checks threads, processor affinity, thread names, process handles and the random sequence
 * against what the C library and the kernel report. Several tests start RunProbe on a Probe that
 * lives on the test's own stack: the thread records its id and stack size, spins until release is
 * set, then records its CPUs and sets finished. The test acts on the thread while it is held, and
 * must see it end before the Probe goes out of scope. Affinity and names belong to the calling
 * thread, so tests that change them restore the CPUs or work on a thread of their own.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/Threads.h"
#include "support/CpuAffinity.h"

namespace {

// A failed assertion here returns from this helper only; the calling test is marked failed but
// runs on.
void Restrict(const std::vector<int>& cpus) { ASSERT_TRUE(RestrictToCpus(cpus)); }

// Shared between a test and its thread. The vector is not atomic, so it may be read only after the
// thread has been joined or has set finished.
struct Probe {
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  std::atomic<DWORD> threadId{0};
  std::atomic<std::size_t> stackSize{0};
  std::vector<int> cpus;
};

DWORD RunProbe(void* parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->threadId = GetCurrentThreadId();
  pthread_attr_t attributes;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  // From here the thread is held, which lets a test wait on it, pin it or close its handle while
  // it surely runs.
  probe->stackSize = size;
  while (!probe->release) sched_yield();
  // Read after the release, so that it shows the affinity the test set in the meantime.
  probe->cpus = CpusOf(pthread_self());
  // This is the last touch of the probe: a test that waits for it may then let the probe go.
  probe->finished = true;
  return 0;
}

}  // namespace

TEST(Threads, HandleJoinsTheThreadAndReportsItsIdAndStack) {
  Probe probe;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0x400000, RunProbe, &probe, STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  ASSERT_NE(thread, nullptr);
  // The thread is still held by release, so this wait must run out.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  probe.release = true;
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(probe.finished);
  // An ended thread's handle stays signalled, so a second wait returns at once.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_EQ(probe.threadId.load(), id);
  // The size asked for is a lower bound; the C library may give more.
  EXPECT_GE(probe.stackSize.load(), 0x400000u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ClosingTheHandleEarlyLetsTheThreadRunOn) {
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, RunProbe, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // With the handle gone the thread can't be waited on, so the loop below watches finished
  // instead; returning sooner would leave the thread with a dead probe.
  EXPECT_TRUE(CloseHandle(thread));
  probe.release = true;
  while (!probe.finished) sched_yield();
}

TEST(Threads, RefusesFlagsItCannotHonour) {
  Probe probe;
  EXPECT_EQ(CreateThread(nullptr, 0, RunProbe, &probe, 0x4 /* suspended */, nullptr), nullptr);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, &probe, 0, nullptr), nullptr);
}

TEST(Threads, PseudoHandleIsNeitherClosedNorWaited) {
  // Closing the pseudo handle reports success, yet the thread still runs to make the next call.
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_FAILED);
}

// Processor numbers index the CPUs the caller may use, not the machine's CPU numbers.
TEST(Threads, AffinityMaskBitsNameTheAllowedCpusInOrder) {
  const std::vector<int> all = CpusOf(pthread_self());
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), all.size());
  // Groups hold up to 64 processors, rounded up: 8 CPUs make one group, 100 make (100 + 63) / 64 =
  // 2, with 64 in group 0.
  EXPECT_EQ(GetActiveProcessorGroupCount(), (all.size() + 63) / 64);
  EXPECT_EQ(GetActiveProcessorCount(0), all.size() < 64 ? all.size() : 64u);
  EXPECT_EQ(GetActiveProcessorCount(GetActiveProcessorGroupCount()), 0u);
  // With fewer than three CPUs, all[1] and all.back() would be the same one or not exist.
  if (all.size() < 3) GTEST_SKIP() << "needs three CPUs";

  const std::vector<int> allowed = {all[1], all.back()};
  // The new thread inherits this narrowed set, in which bit 0 stands for all[1] and bit 1 for
  // all.back().
  Restrict(allowed);
  EXPECT_EQ(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), 2u);
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, RunProbe, &probe, 0, nullptr);
  // The full set is restored before the assertion, so that a failure does not leave later tests
  // narrowed.
  Restrict(all);
  ASSERT_NE(thread, nullptr);
  // Narrowed again because mask bits count within the caller's set.
  Restrict(allowed);
  EXPECT_EQ(SetThreadAffinityMask(thread, 0), 0u);
  EXPECT_EQ(SetThreadAffinityMask(thread, DWORD_PTR{1} << 2), 0u);  // only two CPUs
  // Bit 1 pins the thread to all.back(); the result is the mask before, 3, for both allowed CPUs.
  EXPECT_EQ(SetThreadAffinityMask(thread, 2), 3u);
  GROUP_AFFINITY previous{};
  const GROUP_AFFINITY second = {2, 0, {0, 0, 0}};
  EXPECT_TRUE(SetThreadGroupAffinity(thread, &second, &previous));
  EXPECT_EQ(previous.Mask, 2u);
  // Two CPUs fill one group only, so group 1 does not exist.
  const GROUP_AFFINITY missing = {1, 1, {0, 0, 0}};
  EXPECT_FALSE(SetThreadGroupAffinity(thread, &missing, nullptr));
  Restrict(all);
  // Each call returns the ideal processor set before it: first 0, then 1. The number 64 is
  // refused.
  EXPECT_EQ(SetThreadIdealProcessor(thread, 1), 0u);
  EXPECT_EQ(SetThreadIdealProcessor(thread, 0), 1u);
  EXPECT_EQ(SetThreadIdealProcessor(thread, 64), 0xFFFFFFFFu);
  probe.release = true;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // Only the last pin counts; setting an ideal processor has not widened it.
  EXPECT_EQ(probe.cpus, std::vector<int>{all.back()});
}

// An ended thread's C-library id is 0, which would otherwise make these act on the caller.
TEST(Threads, AnEndedThreadIsNeitherPinnedNorNamed) {
  const std::vector<int> all = CpusOf(pthread_self());
  Probe probe;
  // Released beforehand, so the thread runs straight to its end.
  probe.release = true;
  HANDLE thread = CreateThread(nullptr, 0, RunProbe, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  EXPECT_EQ(SetThreadAffinityMask(thread, 1), 0u);
  EXPECT_NE(SetThreadDescription(thread, u"Ended"), S_OK);
  // Had the calls fallen on the caller, its CPU set would now be narrowed to the first one and its
  // name changed.
  EXPECT_EQ(CpusOf(pthread_self()), all);
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  EXPECT_STRNE(name, "Ended");
  CloseHandle(thread);
}

TEST(Threads, NamesAreCutToFifteenBytesAtACharacterBoundary) {
  struct Case {
    const char16_t* name;
    const char* kept;
  };
  // Linux keeps 16 bytes with the terminator, so 15 are left for the name: the first case loses
  // its last four, the second fits exactly.
  const Case cases[] = {
      {u"Scheduler Thread 12", "Scheduler Threa"},
      {u"Material Thread", "Material Thread"},
      {u"Fourteen chars\u00e9x", "Fourteen chars"},  // the two-byte character would cross byte 15
      {u"", ""},
  };
  for (const Case& c : cases) {
    // A short-lived thread takes the name, so the test's own thread keeps its own.
    std::thread worker([&] {
      ASSERT_EQ(SetThreadDescription(GetCurrentThread(), c.name), S_OK);
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      EXPECT_STREQ(name, c.kept);
    });
    worker.join();
  }
  EXPECT_EQ(SetThreadDescription(GetCurrentThread(), nullptr), E_INVALIDARG);
}

// A process is found while it exists; once it has ended (a child not yet reaped) its handle is
// signalled, and once it is gone no handle is had.
TEST(Processes, AHandleFollowsTheProcessUntilItIsGone) {
  HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
  CloseHandle(self);

  // The pipe holds the child in read, so it is surely alive until the parent writes a byte.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    char go = 0;
    if (read(ready[0], &go, 1) != 1) _exit(1);
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(3);
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  ASSERT_EQ(write(ready[1], "g", 1), 1);
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(process, &code));
  // The child has ended but is not reaped yet; its handle must already be signalled and its code
  // no longer STILL_ACTIVE.
  EXPECT_NE(code, STILL_ACTIVE);
  CloseHandle(process);
  // Reaping removes the last trace of the process, after which its id can't be opened.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child)), nullptr);
  close(ready[0]);
  close(ready[1]);
}

TEST(Threads, RandFollowsTheWindowsSequencePerThread) {
  auto firstThree = [] {
    std::vector<int> values;
    for (int i = 0; i < 3; ++i) values.push_back(CrtRand());
    return values;
  };
  const std::vector<int> expected = {41, 18467, 6334};
  std::vector<int> fresh, afterOther;
  // Draws happen on new threads, because the test's own thread may have drawn numbers before.
  std::thread a([&] {
    fresh = firstThree();
    std::thread b([&] { EXPECT_EQ(firstThree(), expected); });  // its own generator, seeded with 1
    b.join();
    afterOther = firstThree();
  });
  a.join();
  EXPECT_EQ(fresh, expected);
  // These are the fourth to sixth numbers of seed 1, so the draws of the inner thread did not
  // advance this one's generator.
  EXPECT_EQ(afterOther, (std::vector<int>{26500, 19169, 15724}));
  std::thread c([&] {
    CrtSrand(1);
    EXPECT_EQ(firstThree(), expected);
    CrtSrand(0);
    // The Windows generator steps by state * 214013 + 2531011 and returns the bits from 16 up, so
    // seed 0 gives 2531011 >> 16 = 38.
    EXPECT_EQ(CrtRand(), 38);
  });
  c.join();
}
