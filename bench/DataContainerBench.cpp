// Writing and reading an attribute tree of mixed kinds, as a large scene holds it: objects
// of about a hundred values each (numbers, vectors, colours, matrices, names, animated
// values with keys, small arrays) under one root. Arguments are the attribute count; the
// per-byte read time of the larger trees over that of the smallest, measured in the same
// run, is read_time_ratio (1.0 = linear). Peak memory is the process's resident peak.
#include <benchmark/benchmark.h>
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

double baselineReadSecondsPerByte = 0;

void BM_DataContainerWriteRead(benchmark::State& state) {
  const std::unique_ptr<QEL::DataContainer> tree = BuildTree(state.range(0));
  double writeTime = 0, readTime = 0;
  std::int64_t bytes = 0;
  bool ok = true;
  for (auto _ : state) {
    QEL::MemoryStream stream;
    auto start = std::chrono::steady_clock::now();
    ok = tree->Write(stream) && ok;
    writeTime += Seconds(start);
    bytes = stream.GetSize();
    stream.SetPosition(0);
    start = std::chrono::steady_clock::now();
    {
      QEL::DataContainer back(u"", -1);
      ok = back.Read(stream) && ok;
      readTime += Seconds(start);
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  const double megabytes = static_cast<double>(bytes) / (1 << 20);
  state.counters["record_MB"] = megabytes;
  state.counters["write_MB_per_s"] = megabytes * iterations / writeTime;
  state.counters["read_MB_per_s"] = megabytes * iterations / readTime;
  const double perByte = readTime / iterations / static_cast<double>(bytes);
  if (state.range(0) == kBaselineAttributes) baselineReadSecondsPerByte = perByte;
  state.counters["read_time_ratio"] = perByte / baselineReadSecondsPerByte;
  state.counters["peak_MB"] = PeakMegabytes();
  if (!ok) state.SkipWithError("a write or read failed");
}

BENCHMARK(BM_DataContainerWriteRead)
    ->Arg(kBaselineAttributes)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
