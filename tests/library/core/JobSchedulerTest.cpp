/*
 * Drives the scheduler the way its callers do: EnterBatch, some AddJob calls, then WaitAll, after
 * which the test thread reads what the jobs left behind. Job functions get their state through a
 * void pointer and may run on several workers at once, so they write under a mutex or to atomics.
 * The tests check the order and number of part calls, the exclusion between batches of different
 * threads, and the start, pinning and joining of workers. Limits on CPUs or address space are set
 * before a scheduler is constructed, because its constructor starts the workers.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/core/JobScheduler.h"
#include "support/CpuAffinity.h"

namespace QEL {
namespace {

// Linux lists one entry per thread of the process in this folder; the dot entries are skipped. The
// result is 0 if the folder cannot be opened.
int CountThreads() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

// A joined thread can stay listed for a moment while the kernel releases it.
int SettledThreadCount(int expected) {
  int count = CountThreads();
  // Polls for about five seconds at most, 500 times 10 ms, and returns the last count even if it
  // never matched, so that the caller's comparison reports the real number.
  for (int i = 0; i < 500 && count != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = CountThreads();
  }
  return count;
}

// Shared by the workers while a batch runs, hence the mutex. The tests read the fields without it,
// which relies on WaitAll having returned after the last part and the last done call.
struct Recorder {
  std::mutex mutex;
  std::vector<std::pair<int, int>> parts;  // (job, part) in the order they ran
  std::map<int, int> doneCalls;
  // How many parts of the job were already recorded when its done function ran. A value below the
  // job's part count means that done came too early.
  std::map<int, int> partsSeenByDone;
};

// Passed by address as both the part data and the done data, so a tag has to stay at its place
// until WaitAll returns.
struct JobTag {
  Recorder* recorder;
  int job;
};

void RecordPart(JobContext*, void* data, std::int32_t part, std::int32_t) {
  auto* tag = static_cast<JobTag*>(data);
  std::lock_guard<std::mutex> lock(tag->recorder->mutex);
  tag->recorder->parts.emplace_back(tag->job, part);
}

void RecordDone(JobContext*, void* doneData) {
  auto* tag = static_cast<JobTag*>(doneData);
  std::lock_guard<std::mutex> lock(tag->recorder->mutex);
  ++tag->recorder->doneCalls[tag->job];
  int seen = 0;
  for (const auto& entry : tag->recorder->parts) seen += entry.first == tag->job;
  tag->recorder->partsSeenByDone[tag->job] = seen;
}

}  // namespace

// The expected number comes from the affinity of the calling thread, not from the CPUs in the
// machine, so the test also holds where the process may use just some of them.
TEST(JobScheduler, StartsOneWorkerPerAllowedCpu) {
  JobScheduler scheduler;
  EXPECT_EQ(scheduler.GetWorkerCount(), static_cast<int>(CpusOf(pthread_self()).size()));
  EXPECT_EQ(scheduler.GetRunningWorkerCount(), scheduler.GetWorkerCount());
}

// Parts of one job are spread over the workers in no fixed way, so the order is checked per
// worker: the part numbers that one worker saw must fall strictly. The tally in runs then shows
// that no part was lost or taken twice.
TEST(JobScheduler, EachWorkerTakesTheLargeJobsPartsDownwardsOnce) {
  JobScheduler scheduler;
  struct Seen {
    std::mutex mutex;
    std::map<int, std::vector<int>> byWorker;
  } seen;
  auto work = [](JobContext* context, void* data, std::int32_t part, std::int32_t) {
    auto* s = static_cast<Seen*>(data);
    // Even workers with different indices need the lock, as a first access through operator[]
    // inserts into the shared map.
    std::lock_guard<std::mutex> lock(s->mutex);
    s->byWorker[context->workerIndex].push_back(part);
  };
  for (int parts : {4096, 1000, 7}) {
    seen.byWorker.clear();
    scheduler.EnterBatch();
    ASSERT_TRUE(scheduler.AddJob(u"Test", JobScheduler::kAddBack, work, &seen, parts, nullptr, nullptr));
    scheduler.WaitAll();
    std::vector<int> runs(static_cast<std::size_t>(parts));
    for (const auto& [worker, order] : seen.byWorker) {
      for (std::size_t i = 0; i < order.size(); ++i) {
        ++runs[static_cast<std::size_t>(order[i])];
        if (i > 0) {
          EXPECT_LT(order[i], order[i - 1]) << parts << " parts, worker " << worker;
        }
      }
    }
    for (int part = 0; part < parts; ++part) EXPECT_EQ(runs[static_cast<std::size_t>(part)], 1) << part;
  }
}

TEST(JobScheduler, EveryPartRunsOnceAndDoneOncePerJobAfterItsParts) {
  JobScheduler scheduler;
  Recorder recorder;
  std::vector<JobTag> tags;
  // The tags are complete before the first address is handed out below; a later push_back could
  // move the vector's storage and leave queued jobs with dangling pointers.
  for (int job = 0; job < 50; ++job) tags.push_back({&recorder, job});
  scheduler.EnterBatch();
  for (JobTag& tag : tags)
    ASSERT_TRUE(scheduler.AddJob(u"Test", JobScheduler::kAddBack, RecordPart, &tag, 8, RecordDone, &tag));
  scheduler.WaitAll();

  std::map<std::pair<int, int>, int> runs;
  for (const auto& entry : recorder.parts) ++runs[entry];
  // 50 jobs of 8 parts give 400 distinct (job, part) pairs. Fewer keys would mean a part that
  // never ran; a count above 1 would mean one that ran twice.
  ASSERT_EQ(runs.size(), 400u);
  for (const auto& entry : runs) EXPECT_EQ(entry.second, 1) << entry.first.first << "/" << entry.first.second;
  for (int job = 0; job < 50; ++job) {
    EXPECT_EQ(recorder.doneCalls[job], 1) << job;
    EXPECT_EQ(recorder.partsSeenByDone[job], 8) << job;
  }
}

TEST(JobScheduler, OneWorkerRunsPartsDownwardsAndHonoursTheQueueMode) {
  const std::vector<int> cpus = CpusOf(pthread_self());
  // Has to exist before the scheduler, which takes its worker count from the allowed CPUs. With a
  // single worker the order of parts across jobs is fixed and can be compared exactly.
  CpuRestriction restriction({cpus.back()});
  JobScheduler scheduler;
  ASSERT_EQ(scheduler.GetRunningWorkerCount(), 1);

  // The blocker holds the one worker while the other jobs are queued.
  struct Blocker {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
  } blocker;
  auto block = [](JobContext*, void* data, std::int32_t, std::int32_t) {
    auto* b = static_cast<Blocker*>(data);
    b->started = true;
    while (!b->release) sched_yield();
  };
  Recorder recorder;
  JobTag four{&recorder, 4}, back1{&recorder, 11}, back2{&recorder, 12}, front{&recorder, 0};
  scheduler.EnterBatch();
  ASSERT_TRUE(scheduler.AddJob(u"Blocker", JobScheduler::kAddBack, block, &blocker, 1, nullptr, nullptr));
  while (!blocker.started) sched_yield();
  // The worker is now inside the blocker, so the next four jobs stay queued until release is set.
  // Without the wait above, the worker could start on some of them before the front job arrives,
  // and the expected order would depend on timing.
  ASSERT_TRUE(scheduler.AddJob(u"Test", JobScheduler::kAddBack, RecordPart, &four, 4, RecordDone, &four));
  ASSERT_TRUE(scheduler.AddJob(u"Test", JobScheduler::kAddBack, RecordPart, &back1, 1, RecordDone, &back1));
  ASSERT_TRUE(scheduler.AddJob(u"Test", JobScheduler::kAddBack, RecordPart, &back2, 1, RecordDone, &back2));
  ASSERT_TRUE(scheduler.AddJob(u"Test", JobScheduler::kAddFront, RecordPart, &front, 1, RecordDone, &front));
  blocker.release = true;
  scheduler.WaitAll();

  // The job added last with kAddFront comes first. Job 4 follows with its parts from 3 down to 0,
  // and then 11 and 12 in the order they were added.
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {4, 3}, {4, 2}, {4, 1}, {4, 0}, {11, 0}, {12, 0}};
  EXPECT_EQ(recorder.parts, expected);
  EXPECT_EQ(recorder.doneCalls[4], 1);
  EXPECT_EQ(recorder.partsSeenByDone[4], 4);
}

TEST(JobScheduler, WaitAllWithNothingQueuedReturnsAndLeavesTheBatchLock) {
  JobScheduler scheduler;
  scheduler.EnterBatch();
  scheduler.WaitAll();
  std::atomic<bool> entered{false};
  // A second thread is needed, since the first could enter again a batch it still holds. If
  // WaitAll had kept the lock, the join below would never return, so a failure here shows up as a
  // hang.
  std::thread other([&] {
    scheduler.EnterBatch();
    entered = true;
    scheduler.WaitAll();
  });
  other.join();
  EXPECT_TRUE(entered);
}

TEST(JobScheduler, JobsWithoutPartsAreRefusedAndDoNotHoldTheBatch) {
  JobScheduler scheduler;
  Recorder recorder;
  JobTag tag{&recorder, 1};
  scheduler.EnterBatch();
  for (int parts : {0, -1, -100})
    EXPECT_FALSE(scheduler.AddJob(u"Test", JobScheduler::kAddBack, RecordPart, &tag, parts, RecordDone, &tag));
  // A job without a work function is accepted as long as it has parts: nothing is recorded for
  // them, yet done still runs. The single done call counted below also proves that the three
  // refused jobs did not call theirs.
  EXPECT_TRUE(scheduler.AddJob(u"Test", JobScheduler::kAddBack, nullptr, nullptr, 3, RecordDone, &tag));
  scheduler.WaitAll();
  EXPECT_TRUE(recorder.parts.empty());
  EXPECT_EQ(recorder.doneCalls[1], 1);
}

TEST(JobScheduler, BatchesFromTwoThreadsRunOneAfterTheOther) {
  JobScheduler scheduler;
  std::atomic<int> inBatch{0};
  std::atomic<bool> overlapped{false};
  struct Shared {
    std::atomic<int>* inBatch;
    std::atomic<bool>* overlapped;
  } shared{&inBatch, &overlapped};
  auto work = [](JobContext*, void* data, std::int32_t, std::int32_t) {
    auto* s = static_cast<Shared*>(data);
    // Each submitter raises the counter after entering its batch and lowers it before leaving, so
    // a job that reads anything but 1 ran while the other thread was inside too.
    if (s->inBatch->load() != 1) *s->overlapped = true;
  };
  auto submit = [&] {
    for (int round = 0; round < 50; ++round) {
      // Entered twice, so that the first WaitAll still holds the batch while the count drops.
      scheduler.EnterBatch();
      scheduler.EnterBatch();
      ++inBatch;
      for (int job = 0; job < 4; ++job)
        scheduler.AddJob(u"Test", JobScheduler::kAddBack, work, &shared, 4, nullptr, nullptr);
      scheduler.WaitAll();
      // Lowered between the two WaitAll calls on purpose. After the second one the other thread
      // may enter and raise the counter to 2 before this line runs, and its jobs would report an
      // overlap that never took place.
      --inBatch;
      scheduler.WaitAll();
    }
  };
  std::thread a(submit), b(submit);
  a.join();
  b.join();
  EXPECT_FALSE(overlapped);
}

TEST(JobScheduler, WorkersArePinnedInOrderNamedAndFlushDenormals) {
  const std::vector<int> all = CpusOf(pthread_self());
  if (all.size() < 4) GTEST_SKIP() << "needs four CPUs";
  // Leaves out the first CPU, so worker 0 must land on all[1]. A scheduler that pinned by worker
  // index instead of by the allowed list would fail the comparison below.
  const std::vector<int> allowed = {all[1], all[2], all.back()};
  std::unique_ptr<JobScheduler> scheduler;
  {
    // Lasts just for the construction. The workers must hold their own pinning, since the jobs run
    // after the restriction has gone out of scope.
    CpuRestriction restriction(allowed);
    scheduler = std::make_unique<JobScheduler>();
  }
  ASSERT_EQ(scheduler->GetRunningWorkerCount(), 3);

  struct Seen {
    std::atomic<int> arrived{0};
    std::mutex mutex;
    std::map<int, std::vector<int>> cpus;
    std::map<int, std::string> names;
    std::map<int, unsigned> controlBits;
  } seen;
  // Every part waits for all three, so each worker runs exactly one.
  auto work = [](JobContext* context, void* data, std::int32_t, std::int32_t parts) {
    auto* s = static_cast<Seen*>(data);
    ++s->arrived;
    while (s->arrived < parts) sched_yield();
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard<std::mutex> lock(s->mutex);
    s->cpus[context->workerIndex] = CpusOf(pthread_self());
    s->names[context->workerIndex] = name;
    // In the x86 MXCSR register 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero. The mask
    // drops the other bits, such as the exception flags that earlier arithmetic may have set.
    s->controlBits[context->workerIndex] = __builtin_ia32_stmxcsr() & 0x8040u;
  };
  scheduler->EnterBatch();
  ASSERT_TRUE(scheduler->AddJob(u"Test", JobScheduler::kAddBack, work, &seen, 3, nullptr, nullptr));
  scheduler->WaitAll();
  ASSERT_EQ(seen.cpus.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen.cpus[i], std::vector<int>{allowed[static_cast<std::size_t>(i)]}) << i;
    EXPECT_EQ(seen.names[i], "Scheduler Threa") << i;  // Linux keeps 15 bytes of a name
    EXPECT_EQ(seen.controlBits[i], 0x8040u) << i;
  }
}

TEST(JobScheduler, DestructionJoinsEveryWorker) {
  // A first thread starts whatever helper threads the runtime keeps (a sanitizer's), so that
  // the count sees only the scheduler's.
  std::thread([] {}).join();
  // Waits for the thread joined above to disappear from the listing, ideally leaving just the main
  // thread. If helper threads remain, the wait runs out and their number becomes part of the
  // baseline.
  const int before = SettledThreadCount(1);
  auto scheduler = std::make_unique<JobScheduler>();
  EXPECT_EQ(SettledThreadCount(before + scheduler->GetRunningWorkerCount()),
            before + scheduler->GetRunningWorkerCount());
  scheduler->EnterBatch();
  // Gives the workers a batch to go through, so that the teardown is tested on a scheduler that
  // has been used.
  scheduler->AddJob(u"Test", JobScheduler::kAddBack, nullptr, nullptr, 64, nullptr, nullptr);
  scheduler->WaitAll();
  scheduler.reset();
  EXPECT_EQ(SettledThreadCount(before), before);
}

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// With too little address space for any 4 MiB stack, no worker starts; the jobs still run.
TEST(JobScheduler, WithoutWorkersTheSubmitterRunsTheJobs) {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  ASSERT_GT(pages, 0);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  // The first number in statm is the size of the address space in pages. The limit allows 1 MiB on
  // top of it, too little for a 4 MiB stack but enough for small allocations.
  tight.rlim_cur = static_cast<rlim_t>(pages) * 4096 + 0x100000;
  std::unique_ptr<JobScheduler> scheduler;
  if (setrlimit(RLIMIT_AS, &tight) == 0) {
    // With so little memory left the allocation itself may fail. The nothrow form then gives null,
    // which is checked once the limit is lifted.
    scheduler.reset(new (std::nothrow) JobScheduler);
    // Restored before any assertion, since building a failure message allocates memory too.
    setrlimit(RLIMIT_AS, &saved);
  }
  ASSERT_NE(scheduler, nullptr);
  if (scheduler->GetRunningWorkerCount() != 0) GTEST_SKIP() << "thread stacks came from the C library's cache";

  Recorder recorder;
  JobTag tag{&recorder, 7};
  scheduler->EnterBatch();
  ASSERT_TRUE(scheduler->AddJob(u"Test", JobScheduler::kAddBack, RecordPart, &tag, 3, RecordDone, &tag));
  scheduler->WaitAll();
  // The submitting thread keeps the same downward order as a worker, here 2, 1, 0.
  const std::vector<std::pair<int, int>> expected = {{7, 2}, {7, 1}, {7, 0}};
  EXPECT_EQ(recorder.parts, expected);
  EXPECT_EQ(recorder.doneCalls[7], 1);
}
#endif

TEST(JobScheduler, RowBandsCoverEveryRowOnceInAtMost128Bands) {
  struct Case {
    int height;
    int bands;
    int rowsPerBand;
  };
  // Up to 128 rows a band holds one row. Above that the band count stays at 128 and the bands
  // grow: 1000 rows get 8 per band, and 4096 rows get 33.
  const Case cases[] = {{1, 1, 1}, {64, 64, 1}, {128, 128, 1}, {129, 128, 2}, {1000, 128, 8}, {4096, 128, 33}};
  JobScheduler scheduler;
  for (const Case& c : cases) {
    EXPECT_EQ(JobScheduler::GetRowBandCount(c.height), c.bands) << c.height;
    EXPECT_EQ(JobScheduler::GetRowsPerBand(c.height), c.rowsPerBand) << c.height;
    struct Rows {
      std::vector<std::atomic<int>> hits;
      std::atomic<int> calls{0};
      std::atomic<bool> wrongWidth{false};
      // The size is fixed here because atomics can be neither copied nor moved, so the vector
      // could not grow later.
      explicit Rows(int height) : hits(static_cast<std::size_t>(height)) {}
    } rows(c.height);
    auto work = [](void* parameters, std::int32_t first, std::int32_t end, std::int32_t width) {
      auto* r = static_cast<Rows*>(parameters);
      ++r->calls;
      if (width != 3) r->wrongWidth = true;
      for (int row = first; row < end; ++row) ++r->hits[static_cast<std::size_t>(row)];
    };
    // Called without EnterBatch or WaitAll. The hits are read straight afterwards, so the call
    // must not return before the last band has finished.
    scheduler.RunRowBands(3, c.height, work, &rows);
    for (int row = 0; row < c.height; ++row)
      ASSERT_EQ(rows.hits[static_cast<std::size_t>(row)], 1) << c.height << ":" << row;
    // An upper bound, because the rows can run out before the bands do: at 33 rows per band, 125
    // bands already cover 4096 rows.
    EXPECT_LE(rows.calls, 128) << c.height;
    EXPECT_FALSE(rows.wrongWidth);
  }
  bool called = false;
  auto never = [](void* parameters, std::int32_t, std::int32_t, std::int32_t) {
    *static_cast<bool*>(parameters) = true;
  };
  // An empty width or height must not reach the callback at all.
  scheduler.RunRowBands(0, 10, never, &called);
  scheduler.RunRowBands(10, 0, never, &called);
  EXPECT_FALSE(called);
}

}  // namespace QEL
