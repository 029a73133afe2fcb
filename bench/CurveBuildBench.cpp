// A spiral of 1024 segments sampled 64 times per span: BuildGeometry (points, tangents,
// spans and samples, with the generator event) against Tessellate alone of a copy of the
// same fragment with the same settings, timed in the same iteration (build_ratio). The
// points and tangents the build adds must stay small beside the sampling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "BenchDocument.h"
#include "library/data/ClassRegistry.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/Node.h"
#include "library/nodes/curves/NodeCurve.h"
#include "library/nodes/curves/NodeCurveSpiral.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Handed to StartBenchProgram as a callback. The spiral's Create returns null when its class is
// not registered, which the benchmark reports as a skip.
void RegisterCurveClasses() {
  QEL::RegisterClass(u"Node", u"Node", 0x1000, -1, QEL::Node::Create, QEL::Node::BuildAttributeTemplate);
  QEL::RegisterClass(u"NodeCurve", u"Curve", QEL::NodeCurve::kClassId, -1, QEL::NodeCurve::New,
                     QEL::NodeCurve::RegisterTemplate);
  QEL::RegisterClass(u"NodeCurveSpiral", u"Spiral Curve", QEL::NodeCurveSpiral::kClassId, 0x1273,
                     QEL::NodeCurveSpiral::New, QEL::NodeCurveSpiral::RegisterTemplate);
}

void BM_SpiralBuild(benchmark::State& state) {
  BenchProgram& program = StartBenchProgram(RegisterCurveClasses);
  BenchDocument document;
  program.document = &document;
  QEL::NodeCurveSpiral* spiral = QEL::NodeCurveSpiral::Create(&document);
  if (!spiral) {
    state.SkipWithError("the spiral class is not registered");
    return;
  }
  // Both counts have to be set before GetCurveSettings and BuildGeometry are called, or the copied
  // settings and the built curve would not reflect them.
  spiral->GetLevel3Attributes()->SetInt32(QEL::NodeCurveSpiral::kSegmentsId, 1024);
  spiral->GetLevel2Attributes()->SetInt32(QEL::NodeCurve::kInterpolationCountId, 64);
  const QEL::CurveNodeSettings settings = spiral->GetCurveSettings();
  QEL::CustomData* model = spiral->BuildGeometry(true);
  QEL::CurveFragment copy;
  // The fragment is reached through the model, so it is copied out before the model is deleted.
  // The baseline then works on this copy in every iteration.
  copy.Copy(*static_cast<QEL::CustomDataCurve*>(model)->GetFragments()[0]);
  const std::int32_t samples = copy.samples.GetCount();
  delete model;

  double build = 0.0, baseline = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Each build returns a new object that the caller deletes, and the delete comes after the
    // clock is read so that teardown is not counted.
    QEL::CustomData* curve = spiral->BuildGeometry(true);
    build += Seconds(start);
    benchmark::DoNotOptimize(curve);
    delete curve;
    start = std::chrono::steady_clock::now();
    copy.Tessellate(settings);
    baseline += Seconds(start);
    benchmark::DoNotOptimize(copy.samples.GetCount());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["samples"] = samples;
  state.counters["build_ms"] = build / iterations * 1e3;
  state.counters["tessellate_ms"] = baseline / iterations * 1e3;
  // Both values are totals over the same iterations, so no division by the count is needed. A
  // ratio of 1.2 means that everything besides the sampling adds a fifth to its time.
  state.counters["build_ratio"] = build / baseline;
  spiral->Destroy(nullptr);
  // The document is a local of this function, so the program's pointer to it is cleared before the
  // document goes out of scope.
  program.document = nullptr;
}

}  // namespace

BENCHMARK(BM_SpiralBuild)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
