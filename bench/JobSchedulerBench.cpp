// Speed-up of CPU-bound row work through the job scheduler over the same work on one
// thread and against plain threads waiting in a pool of their own, measured in the same run, and the cost of submitting
// and waiting for an empty job against a plain hand-off between two threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "library/core/JobScheduler.h"
#include "library/core/ThreadStart.h"
#include "platform/win32/Kernel.h"

namespace {

constexpr std::int32_t kSize = 4096;

struct Image {
  std::vector<float> pixels = std::vector<float>(static_cast<std::size_t>(kSize) * kSize, 0.5f);
};

// Enough arithmetic per pixel that the rows are bound by the processor, not by memory.
void ProcessRow(float* row) {
  for (std::int32_t x = 0; x < kSize; ++x) {
    float v = row[x];
    for (int i = 0; i < 24; ++i) v = std::sqrt(v * 0.75f + 0.5f);
    row[x] = v;
  }
}

void RowPart(QEL::JobContext*, void* data, std::int32_t part, std::int32_t) {
  ProcessRow(static_cast<Image*>(data)->pixels.data() + static_cast<std::size_t>(part) * kSize);
}

void BandRows(void* parameters, std::int32_t first, std::int32_t end, std::int32_t) {
  for (std::int32_t y = first; y < end; ++y)
    ProcessRow(static_cast<Image*>(parameters)->pixels.data() + static_cast<std::size_t>(y) * kSize);
}

QEL::JobScheduler& Scheduler() {
  static QEL::JobScheduler scheduler;
  return scheduler;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The same rows on as many plain threads, each taking one row at a time from a shared
// counter. The threads are made once and wait between runs, as the workers do, and are
// made the way the workers are: pinned to the same processors, or left free to move, which
// shows what pinning costs while other processes load some of the processors.
class PlainThreads {
 public:
  PlainThreads(std::int32_t count, bool pinned) {
    for (std::int32_t i = 0; i < count; ++i)
      if (HANDLE thread = QEL::CreateWorkerThread(Main, this, pinned ? i : -1)) threads.push_back(thread);
  }
  ~PlainThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    started.notify_all();
    for (HANDLE thread : threads) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
  }
  void Run(Image& rows) {
    std::unique_lock<std::mutex> lock(mutex);
    image = &rows;
    next = 0;
    running = static_cast<std::int32_t>(threads.size());
    ++generation;
    started.notify_all();
    finished.wait(lock, [this] { return running == 0; });
  }

 private:
  static void Main(void* self) { static_cast<PlainThreads*>(self)->Serve(); }
  void Serve() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      started.wait(lock, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
      Image* rows = image;
      lock.unlock();
      for (std::int32_t y = next++; y < kSize; y = next++)
        ProcessRow(rows->pixels.data() + static_cast<std::size_t>(y) * kSize);
      lock.lock();
      if (--running == 0) finished.notify_one();
    }
  }

  std::vector<HANDLE> threads;
  std::mutex mutex;
  std::condition_variable started, finished;
  std::uint64_t generation = 0;
  std::int32_t running = 0;
  bool stopping = false;
  Image* image = nullptr;
  std::atomic<std::int32_t> next{0};
};

PlainThreads& PinnedThreads() {
  static PlainThreads threads(Scheduler().GetRunningWorkerCount(), true);
  return threads;
}

PlainThreads& FreeThreads() {
  static PlainThreads threads(Scheduler().GetRunningWorkerCount(), false);
  return threads;
}

enum class Runner { kJob, kBands, kPlainThreads };

void RunRows(Image& image, Runner runner) {
  QEL::JobScheduler& scheduler = Scheduler();
  if (runner == Runner::kPlainThreads) {
    PinnedThreads().Run(image);
  } else if (runner == Runner::kBands) {
    scheduler.RunRowBands(kSize, kSize, BandRows, &image);
  } else {
    scheduler.EnterBatch();
    scheduler.AddJob(u"Rows", QEL::JobScheduler::kAddBack, RowPart, &image, kSize, nullptr, nullptr);
    scheduler.WaitAll();
  }
}

// Each iteration runs the rows once on this thread, once through the runner and, for the
// scheduler's runners, once on the pinned and once on the free plain threads right after,
// so that the load of other processes weighs on all alike; the reported time is the
// runner's, the counters compare: vs_plain_threads against the threads on the workers'
// processors, vs_free_threads against those free to move.
void RowJobSpeedUp(benchmark::State& state, Runner runner) {
  Image image;
  QEL::JobScheduler& scheduler = Scheduler();
  double serial = 0.0, parallel = 0.0, plain = 0.0, free = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (std::int32_t y = 0; y < kSize; ++y) ProcessRow(image.pixels.data() + static_cast<std::size_t>(y) * kSize);
    serial += Seconds(start);
    start = std::chrono::steady_clock::now();
    RunRows(image, runner);
    const double elapsed = Seconds(start);
    parallel += elapsed;
    state.SetIterationTime(elapsed);
    if (runner != Runner::kPlainThreads) {
      start = std::chrono::steady_clock::now();
      RunRows(image, Runner::kPlainThreads);
      plain += Seconds(start);
      start = std::chrono::steady_clock::now();
      FreeThreads().Run(image);
      free += Seconds(start);
    }
  }
  benchmark::DoNotOptimize(image.pixels.data());
  const double speedUp = serial / parallel;
  state.counters["cpus"] = scheduler.GetRunningWorkerCount();
  state.counters["speed_up"] = speedUp;
  state.counters["efficiency"] = speedUp / scheduler.GetRunningWorkerCount();
  if (runner != Runner::kPlainThreads) {
    state.counters["plain_efficiency"] = serial / plain / scheduler.GetRunningWorkerCount();
    state.counters["vs_plain_threads"] = plain / parallel;
    state.counters["vs_free_threads"] = free / parallel;
  }
}

void BM_RowJob4096Parts(benchmark::State& state) { RowJobSpeedUp(state, Runner::kJob); }
void BM_RowBands128(benchmark::State& state) { RowJobSpeedUp(state, Runner::kBands); }
void BM_PlainThreadsReference(benchmark::State& state) { RowJobSpeedUp(state, Runner::kPlainThreads); }

// The least a hand-off of work to another thread and back costs: a waiting thread woken
// through a condition variable, which answers through another.
class PlainHandOff {
 public:
  PlainHandOff() : thread([this] { Serve(); }) {}
  ~PlainHandOff() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    requested.notify_one();
    thread.join();
  }
  void RunOne() {
    std::unique_lock<std::mutex> lock(mutex);
    ++requests;
    requested.notify_one();
    answered.wait(lock, [this] { return answers == requests; });
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      requested.wait(lock, [this] { return stopping || answers != requests; });
      if (stopping) return;
      answers = requests;
      answered.notify_one();
    }
  }

  std::mutex mutex;
  std::condition_variable requested, answered;
  std::uint64_t requests = 0, answers = 0;
  bool stopping = false;
  std::thread thread;
};

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double Mean(const std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// Each iteration submits and waits for a run of empty jobs, one after the other as quick
// batches come, then hands as many requests to the plain thread and back; the reported time
// is that of the run of jobs, the counters give single hand-offs of both in microseconds and the
// ratio of their means.
void BM_EmptyJobSubmitAndWait(benchmark::State& state) {
  constexpr int kRun = 256;
  QEL::JobScheduler& scheduler = Scheduler();
  PlainHandOff handOff;
  std::vector<double> job, plain;
  for (auto _ : state) {
    double jobs = 0.0;
    for (int i = 0; i < kRun; ++i) {
      const auto start = std::chrono::steady_clock::now();
      scheduler.EnterBatch();
      scheduler.AddJob(u"Empty", QEL::JobScheduler::kAddBack, nullptr, nullptr, 1, nullptr, nullptr);
      scheduler.WaitAll();
      const double elapsed = Seconds(start);
      jobs += elapsed;
      job.push_back(elapsed * 1e6);
    }
    state.SetIterationTime(jobs);
    for (int i = 0; i < kRun; ++i) {
      const auto start = std::chrono::steady_clock::now();
      handOff.RunOne();
      plain.push_back(Seconds(start) * 1e6);
    }
  }
  state.counters["job_mean_us"] = Mean(job);
  state.counters["job_median_us"] = Percentile(job, 0.5);
  state.counters["job_p99_us"] = Percentile(job, 0.99);
  state.counters["plain_mean_us"] = Mean(plain);
  state.counters["plain_median_us"] = Percentile(plain, 0.5);
  state.counters["plain_p99_us"] = Percentile(plain, 0.99);
  state.counters["job_vs_plain_mean"] = Mean(job) / Mean(plain);
}

}  // namespace

BENCHMARK(BM_RowJob4096Parts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RowBands128)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainThreadsReference)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EmptyJobSubmitAndWait)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
