// Speed-up of CPU-bound row work through the job scheduler over the same work on one
// thread, measured in the same run, and the cost of submitting and waiting for an empty job.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "library/core/JobScheduler.h"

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

// The same rows on as many plain threads, taking rows from a shared counter: what the
// machine gives at the moment, so that the scheduler's figure can be told from the load of
// other processes.
void RunOnPlainThreads(Image& image, unsigned count) {
  std::atomic<std::int32_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i)
    threads.emplace_back([&] {
      for (std::int32_t y = next++; y < kSize; y = next++)
        ProcessRow(image.pixels.data() + static_cast<std::size_t>(y) * kSize);
    });
  for (std::thread& thread : threads) thread.join();
}

enum class Runner { kJob, kBands, kPlainThreads };

// Each iteration runs the rows once on this thread and once in parallel; the reported time
// is the parallel one, the counters compare the two.
void RowJobSpeedUp(benchmark::State& state, Runner runner) {
  Image image;
  QEL::JobScheduler& scheduler = Scheduler();
  double serial = 0.0, parallel = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (std::int32_t y = 0; y < kSize; ++y) ProcessRow(image.pixels.data() + static_cast<std::size_t>(y) * kSize);
    serial += Seconds(start);
    start = std::chrono::steady_clock::now();
    if (runner == Runner::kPlainThreads) {
      RunOnPlainThreads(image, static_cast<unsigned>(scheduler.GetRunningWorkerCount()));
    } else if (runner == Runner::kBands) {
      scheduler.RunRowBands(kSize, kSize, BandRows, &image);
    } else {
      scheduler.EnterBatch();
      scheduler.AddJob(u"Rows", QEL::JobScheduler::kAddBack, RowPart, &image, kSize, nullptr, nullptr);
      scheduler.WaitAll();
    }
    const double elapsed = Seconds(start);
    parallel += elapsed;
    state.SetIterationTime(elapsed);
  }
  benchmark::DoNotOptimize(image.pixels.data());
  const double speedUp = serial / parallel;
  state.counters["cpus"] = scheduler.GetRunningWorkerCount();
  state.counters["speed_up"] = speedUp;
  state.counters["efficiency"] = speedUp / scheduler.GetRunningWorkerCount();
}

void BM_RowJob4096Parts(benchmark::State& state) { RowJobSpeedUp(state, Runner::kJob); }
void BM_RowBands128(benchmark::State& state) { RowJobSpeedUp(state, Runner::kBands); }
void BM_PlainThreadsReference(benchmark::State& state) { RowJobSpeedUp(state, Runner::kPlainThreads); }

void BM_EmptyJobSubmitAndWait(benchmark::State& state) {
  QEL::JobScheduler& scheduler = Scheduler();
  for (auto _ : state) {
    scheduler.EnterBatch();
    scheduler.AddJob(u"Empty", QEL::JobScheduler::kAddBack, nullptr, nullptr, 1, nullptr, nullptr);
    scheduler.WaitAll();
  }
}

}  // namespace

BENCHMARK(BM_RowJob4096Parts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RowBands128)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainThreadsReference)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EmptyJobSubmitAndWait)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
