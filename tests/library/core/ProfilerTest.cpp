#include "library/core/Profiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestServices.h"
#include "library/core/Timer.h"
#include "platform/win32/Kernel.h"

namespace QEL {
namespace {

void Walk(const ProfilerCounter* counter, std::vector<const ProfilerCounter*>& order) {
  order.push_back(counter);
  for (std::int32_t i = 0; i < counter->children.GetCount(); ++i) Walk(counter->children[i], order);
}

}  // namespace

TEST(Profiler, BuildsTheCounterTree) {
  Profiler profiler;
  ASSERT_NE(profiler.GetRoot(), nullptr);
  EXPECT_EQ(profiler.GetRoot(), profiler.GetCounter(0));
  std::vector<const ProfilerCounter*> order;
  Walk(profiler.GetRoot(), order);
  EXPECT_EQ(order.size(), 108u);
  std::int32_t stored = 0;
  for (std::int32_t id = 0; id < Profiler::kCounterCount; ++id) stored += profiler.GetCounter(id) != nullptr;
  EXPECT_EQ(stored, 108);

  struct Entry {
    std::int32_t id;
    const char* name;
    std::int32_t parent;
  };
  const Entry entries[] = {{1, "Test - Combined", 0}, {2, "Test - Sample", 1}, {256, "Controls", 0},
                           {272, "Static", 256},      {273, "Draw", 272},      {280, "Mouse", 272},
                           {283, "Right Button", 280}, {370, "Rebuild", 368},   {700, "Middle Button", 696},
                           {1291, "Text", 1280},      {1546, "Draw Line (Colored)", 1536},
                           {1556, "Compute BiColor Map", 1536}};
  for (const Entry& e : entries) {
    const ProfilerCounter* counter = profiler.GetCounter(e.id);
    ASSERT_NE(counter, nullptr) << e.id;
    EXPECT_EQ(counter->name.ToUtf8(), e.name) << e.id;
    EXPECT_EQ(counter->parent, profiler.GetCounter(e.parent)) << e.id;
  }
  EXPECT_EQ(profiler.GetCounter(274), nullptr);  // only the tree group has a rebuild counter
  EXPECT_EQ(profiler.GetCounter(3), nullptr);
  // The tree group: draw, rebuild, mouse, in that order.
  const ProfilerCounter* tree = profiler.GetCounter(368);
  ASSERT_EQ(tree->children.GetCount(), 3);
  EXPECT_EQ(tree->children[1], profiler.GetCounter(370));
  EXPECT_EQ(profiler.GetCounter(256)->children[9], profiler.GetCounter(688));
}

TEST(Profiler, SelfTestLeavesAMillionSamples) {
  Profiler profiler;
  EXPECT_EQ(profiler.GetCounter(2)->GetCalls(), 1000000);
  EXPECT_EQ(profiler.GetCounter(1)->GetCalls(), 1);
  EXPECT_GE(profiler.GetCounter(1)->GetTicks(), profiler.GetCounter(2)->GetTicks());
}

// A program measures once its window shows: the million scopes wait until asked, and run once.
TEST(Profiler, TheSelfTestCanWaitAndRunsOnce) {
  Profiler profiler(false);
  EXPECT_FALSE(profiler.IsOverheadMeasured());
  EXPECT_EQ(profiler.GetCounter(2)->GetCalls(), 0);
  profiler.MeasureOverhead();
  profiler.MeasureOverhead();
  EXPECT_TRUE(profiler.IsOverheadMeasured());
  EXPECT_EQ(profiler.GetCounter(2)->GetCalls(), 1000000);
  EXPECT_EQ(profiler.GetCounter(1)->GetCalls(), 1);
}

TEST(Profiler, ScopesRecordIntoTheirCounterOnly) {
  Profiler profiler;
  TestServices services;
  services.profiler = &profiler;
  for (std::int32_t id : {4096, -1, 3, 0x7FFFFFFF, -4096}) {
    ProfilerScope scope(id);
  }
  ProfilerCounter* pixel = profiler.GetCounter(1541);
  for (int i = 0; i < 3; ++i) {
    ProfilerScope scope(1541);
    Sleep(1);
  }
  EXPECT_EQ(pixel->GetCalls(), 3);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  EXPECT_GE(pixel->GetTicks(), 3 * frequency.QuadPart / 1000);
  EXPECT_EQ(profiler.GetCounter(1542)->GetCalls(), 0);
}

TEST(Profiler, ScopesWithoutAProfilerDoNothing) {
  Profiler profiler;
  const std::int64_t before = profiler.GetCounter(2)->GetCalls();
  {
    TestServices services;
    services.profiler = &profiler;
    ProfilerScope started(2);
    services.profiler = nullptr;
    services.withProfiler = false;
    // Made while the program has no profiler: it records nowhere, also not into the one the
    // scope before it keeps.
    ProfilerScope without(2);
    ProfilerScope none(nullptr, 2);
  }
  EXPECT_EQ(profiler.GetCounter(2)->GetCalls(), before + 1);
}

// As the scheduler's workers time their pixels: scopes of one counter on many threads at
// once, nested too, lose no call; threads that ended keep their calls in the sums, and a
// later round of threads goes on adding to them.
TEST(Profiler, ScopesOnManyThreadsAtOnceCountEveryCall) {
  Profiler profiler;
  TestServices services;
  services.profiler = &profiler;
  constexpr int kThreads = 8, kScopes = 20000;
  const ProfilerCounter* pixel = profiler.GetCounter(1542);
  const ProfilerCounter* group = profiler.GetCounter(1536);
  for (int round = 1; round <= 2; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([] {
        ProfilerScope outer(1536);
        for (int i = 0; i < kScopes; ++i) {
          ProfilerScope scope(1542);
          ProfilerScope nested(1542);
        }
      });
    }
    // Read while the threads record: never more than they completed.
    EXPECT_LE(pixel->GetCalls(), 2LL * kThreads * kScopes * round);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(pixel->GetCalls(), 2LL * kThreads * kScopes * round) << round;
    EXPECT_EQ(group->GetCalls(), kThreads * round) << round;
  }
  EXPECT_GE(group->GetTicks(), pixel->GetTicks() / 2) << "each outer scope holds its inner ones";
}

// A thread that recorded into a profiler goes on after that profiler has gone, records into
// the next one and ends cleanly.
TEST(Profiler, AThreadOutlivesTheProfilerItRecordedInto) {
  auto first = std::make_unique<Profiler>();
  std::atomic<int> step{0};
  std::int64_t secondCalls = -1;
  Profiler* second = nullptr;
  std::thread worker([&] {
    ProfilerScope(first.get(), 1542);
    step = 1;
    while (step != 2) std::this_thread::yield();
    { ProfilerScope scope(second, 1542); }
    { ProfilerScope scope(second, 1542); }
    step = 3;
  });
  while (step != 1) std::this_thread::yield();
  EXPECT_EQ(first->GetCounter(1542)->GetCalls(), 1);
  first.reset();
  auto made = std::make_unique<Profiler>();
  second = made.get();
  step = 2;
  worker.join();
  secondCalls = second->GetCounter(1542)->GetCalls();
  EXPECT_EQ(secondCalls, 2);
  EXPECT_EQ(second->GetCounter(2)->GetCalls(), 1000000) << "the self test counts on the new profiler alone";
}

TEST(Timer, StopAddsTheIntervalSinceTheLastStart) {
  Timer timer;
  timer.Start();
  Sleep(5);
  timer.Stop();
  const std::int64_t first = timer.total;
  EXPECT_GT(first, 0);
  timer.Stop();  // again without a new start: the first interval once more
  EXPECT_GE(timer.total, 2 * first);
  EXPECT_NEAR(timer.GetSeconds(), 2 * first / 1e9, 0.01);
  timer.Start();
  EXPECT_EQ(timer.total, 0);
  EXPECT_GE(first, 5000000);
}

TEST(ElapsedTimer, AddsMillisecondsAcrossSecondBoundaries) {
  ElapsedTimer timer;
  timer.UpdateTo(__timeb64{50, 0, 0, 0});
  EXPECT_EQ(timer.elapsedMilliseconds, 0);  // not running
  timer.running = 1;
  timer.stamp = __timeb64{10, 900, 0, 0};
  timer.UpdateTo(__timeb64{11, 100, 0, 0});
  EXPECT_EQ(timer.elapsedMilliseconds, 200);
  timer.UpdateTo(__timeb64{13, 150, 0, 0});
  EXPECT_EQ(timer.elapsedMilliseconds, 2250);
  EXPECT_EQ(timer.stamp.millitm, 150);

  timer.Start();
  EXPECT_EQ(timer.elapsedMilliseconds, 0);
  Sleep(20);
  timer.Stop();
  EXPECT_GE(timer.elapsedMilliseconds, 19);
  EXPECT_EQ(timer.running, 0);
  const std::int64_t stopped = timer.elapsedMilliseconds;
  Sleep(5);
  timer.Update();
  EXPECT_EQ(timer.elapsedMilliseconds, stopped);
}

}  // namespace QEL
