// What the profiler costs the pixel paths: Bitmap::SetPixel over a 2048 x 2048 image, which
// times every pixel on one counter, with the program's profiler present against the same
// loop without one (profiler_ratio, 1.0 = free), on the calling thread alone and in row bands
// on the job scheduler's workers, as environments convert their images.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "library/core/JobScheduler.h"
#include "library/core/Profiler.h"
#include "library/core/ProgramServices.h"
#include "library/image/Bitmap.h"

namespace {

using namespace QEL;

// Side of the square image in pixels. One fill is 2048 * 2048 = 4,194,304 SetPixel calls.
constexpr std::int32_t kSide = 2048;

// Attaches itself as the program's services while it lives and puts the previous ones back at the
// end. Copying is deleted because a copy's destructor would attach them a second time. Both
// pointers start null, so RunPixels decides what the library finds.
struct Services final : ProgramServices {
  Services() : previous(AttachServices(this)) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
  ~Services() { AttachServices(previous); }
  JobScheduler* GetJobScheduler() const override { return scheduler; }
  Profiler* GetProfiler() const override { return profiler; }

  JobScheduler* scheduler = nullptr;
  Profiler* profiler = nullptr;
  const ProgramServices* previous;
};

// Has the signature RunRowBands calls, so the same loop serves both arms. Rows are half-open, from
// firstRow up to but not including endRow.
void SetRows(void* parameters, std::int32_t firstRow, std::int32_t endRow, std::int32_t width) {
  auto* target = static_cast<Bitmap*>(parameters);
  for (std::int32_t y = firstRow; y < endRow; ++y) {
    for (std::int32_t x = 0; x < width; ++x) target->SetPixel(PointInt{x, y}, Color{x / 2048.0, y / 2048.0, 0.5, 1});
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A null scheduler selects a single call over all rows on the calling thread.
void Fill(Bitmap& target, JobScheduler* scheduler) {
  if (scheduler) {
    scheduler->RunRowBands(kSide, kSide, SetRows, &target);
  } else {
    SetRows(&target, 0, kSide, kSide);
  }
}

// Locals go in reverse order: the bitmap, then the scheduler, then the profiler, and last the
// services that point at them.
void RunPixels(benchmark::State& state, bool banded) {
  Services services;
  Profiler profiler;
  std::unique_ptr<JobScheduler> scheduler(banded ? new JobScheduler : nullptr);
  services.scheduler = scheduler.get();
  std::unique_ptr<Bitmap> target(Bitmap::CreateNew(RGBA8, kSide, kSide));
  // An untimed fill, so that the first touch of the new bitmap's memory is not charged to the
  // profiled arm, which runs first.
  Fill(*target, services.scheduler);
  double profiled = 0.0, plain = 0.0;
  for (auto _ : state) {
    services.profiler = &profiler;
    auto start = std::chrono::steady_clock::now();
    Fill(*target, services.scheduler);
    profiled += Seconds(start);
    services.profiler = nullptr;
    start = std::chrono::steady_clock::now();
    Fill(*target, services.scheduler);
    plain += Seconds(start);
  }
  state.counters["workers"] = scheduler ? scheduler->GetRunningWorkerCount() : 0;
  state.counters["profiled_ms"] = 1e3 * profiled / state.iterations();
  state.counters["plain_ms"] = 1e3 * plain / state.iterations();
  // The iteration count cancels out: 0.6 s against 0.5 s gives 1.2.
  state.counters["profiler_ratio"] = profiled / plain;
}

void BM_SetPixelOnOneThread(benchmark::State& state) { RunPixels(state, false); }
void BM_SetPixelOnTheScheduler(benchmark::State& state) { RunPixels(state, true); }

}  // namespace

// Real time counts the whole pass, including work on other threads. Each iteration holds both
// fills, so the time per arm is found in the counters.
BENCHMARK(BM_SetPixelOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SetPixelOnTheScheduler)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

BENCHMARK_MAIN();
