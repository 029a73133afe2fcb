// Writing and reading an attribute tree of mixed kinds, as a large scene holds it: objects
// of about a hundred values each (numbers, vectors, colours, matrices, names, animated
// values with keys, small arrays) under one root. Arguments are the attribute count; the
// per-byte read time of the larger trees over that of a tree of 62,500 attributes, read in
// the same iterations, is read_time_ratio for a first read into fresh memory and
// warm_read_time_ratio for a read into memory the heap already holds (1.0 = linear). Peak
// memory is the process's resident peak.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"

namespace {

constexpr std::int32_t kValuesPerObject = 100;
constexpr std::int64_t kBaselineAttributes = 62500;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<QEL::DataContainer> BuildTree(std::int64_t attributes) {
  QEL::AttributeTemplate schema(u"Object", 0x1500);
  schema.AddAnimatedFloat(u"Size", 0, 1.0, 0.0, 100.0, 0.1, 1.0);
  schema.AddAnimatedColor(u"Colour", 1, QEL::Color{1, 1, 1, 1});
  auto root = std::make_unique<QEL::DataContainer>(u"Root", -1);
  const std::int64_t objects = attributes / kValuesPerObject;
  for (std::int64_t o = 0; o < objects; ++o) {
    auto* object = new QEL::DataContainer(u"Object", 0x1500);
    schema.FillDefaults(*object);
    object->AddKey(0, false);
    object->AddKey(25, false);
    for (std::int32_t id = 2; id < kValuesPerObject - 1; ++id) {
      switch (id % 6) {
        case 0: object->SetInt32(id, id * 3); break;
        case 1: object->SetFloat64(id, id * 0.5); break;
        case 2: object->SetBool(id, id % 4 == 0); break;
        case 3: object->SetVector(id, QEL::Vector{1.0 * id, 2, 3, 1}); break;
        case 4: object->SetString(id, u"Attribute name"); break;
        default: {
          QEL::Matrix matrix;
          matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = matrix.m[3][3] = 1;
          object->SetMatrix(id, matrix);
        }
      }
    }
    for (std::int32_t i = 0; i < 4; ++i) object->GetOrAddArrayItem(kValuesPerObject - 1, i)->SetInt32(i);
    root->SetContainer(static_cast<std::int32_t>(o), object);
  }
  return root;
}

struct Sample {
  std::unique_ptr<QEL::DataContainer> tree;
  QEL::MemoryStream stream;
  double writeTime = 0, coldTime = 0, warmTime = 0;
};

void WriteSample(Sample& sample, bool& ok) {
  sample.stream.Clear();
  const auto start = std::chrono::steady_clock::now();
  ok = sample.tree->Write(sample.stream) && ok;
  sample.writeTime += Seconds(start);
}

double TimedRead(Sample& sample, bool& ok) {
  sample.stream.SetPosition(0);
  const auto start = std::chrono::steady_clock::now();
  QEL::DataContainer back(u"", -1);
  ok = back.Read(sample.stream) && ok;
  return Seconds(start);
}

// Cold: the heap hands its free memory back to the system first, so that the read faults
// in every page as the first open of a process does. Warm: a second read right after,
// into the memory the first one freed, as a second open would.
double ReadSample(Sample& sample, bool& ok) {
  malloc_trim(0);
  const double cold = TimedRead(sample, ok);
  sample.coldTime += cold;
  sample.warmTime += TimedRead(sample, ok);
  return cold;
}

// Each iteration writes and reads the baseline tree and the measured one, in alternating
// order, so that the load of other processes weighs on both alike; the ratios are per byte.
void BM_DataContainerWriteRead(benchmark::State& state) {
  Sample baseline, measured;
  baseline.tree = BuildTree(kBaselineAttributes);
  measured.tree = BuildTree(state.range(0));
  bool ok = true;
  bool baselineFirst = true;
  for (auto _ : state) {
    double measuredCold = 0;
    for (Sample* sample : {baselineFirst ? &baseline : &measured, baselineFirst ? &measured : &baseline}) {
      WriteSample(*sample, ok);
      const double cold = ReadSample(*sample, ok);
      if (sample == &measured) measuredCold = cold;
    }
    baselineFirst = !baselineFirst;
    state.SetIterationTime(measuredCold);
  }
  const double iterations = static_cast<double>(state.iterations());
  const auto bytesOf = [](const Sample& sample) { return static_cast<double>(sample.stream.GetSize()); };
  const double megabytes = bytesOf(measured) / (1 << 20);
  state.counters["record_MB"] = megabytes;
  state.counters["write_MB_per_s"] = megabytes * iterations / measured.writeTime;
  state.counters["read_MB_per_s"] = megabytes * iterations / measured.coldTime;
  state.counters["warm_read_MB_per_s"] = megabytes * iterations / measured.warmTime;
  const auto ratio = [&](double measuredTime, double baselineTime) {
    return (measuredTime / bytesOf(measured)) / (baselineTime / bytesOf(baseline));
  };
  state.counters["read_time_ratio"] = ratio(measured.coldTime, baseline.coldTime);
  state.counters["warm_read_time_ratio"] = ratio(measured.warmTime, baseline.warmTime);
  state.counters["peak_MB"] = PeakMegabytes();
  if (!ok) state.SkipWithError("a write or read failed");
}

BENCHMARK(BM_DataContainerWriteRead)
    ->Arg(250000)
    ->Arg(1000000)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
