// Builds of the surfaces made from curves, each against a baseline timed in the same
// iteration: the surface before its finishing sequence (rings, faces, texture channel, cap
// contours) against a plain loop that applies the same 4x4 matrices to the same samples and
// writes positions and quad indices into std::vectors (sweep_ratio), and the finishing
// sequence's share of the whole build (finish_share):
// - the extrude of a closed 1,024-sample profile in 512 segments;
// - the lathe of an open 1,024-sample profile at the template's largest 128 sweep segments.
// Cap types are 0, so that no triangulation enters either side. Both rows time builds after an
// untimed first round, as rebuilds find the heap.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "BenchDocument.h"
#include "library/core/Matrix.h"
#include "library/data/Link.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/NodeRoot.h"
#include "library/nodes/curves/NodeCurve.h"
#include "library/nodes/generators/NodeSurfacePolyExtrude.h"
#include "library/nodes/generators/NodeSurfacePolyLathe.h"

namespace {

using namespace QEL;

constexpr std::int32_t kSamples = 1024;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RegisterClasses() {
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterClass(u"NodeCurve", u"Curve", NodeCurve::kClassId, -1, NodeCurve::New, NodeCurve::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyExtrude", u"Poly Extrude", NodeSurfacePolyExtrude::kClassId, 0x1232,
                NodeSurfacePolyExtrude::New, NodeSurfacePolyExtrude::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyLathe", u"Poly Lathe", NodeSurfacePolyLathe::kClassId, 0x1233,
                NodeSurfacePolyLathe::New, NodeSurfacePolyLathe::RegisterTemplate);
  NodeSurfacePoly::BuildCapsTemplate();
}

struct Scene {
  BenchDocument document;
  Node* curve = nullptr;
  NodeSurfacePoly* sweep = nullptr;
};

// A curve node of one linear fragment with one sample per point: a closed circle of
// kSamples - 1 points (its samples end with a copy of the first) or an open wavy profile of
// kSamples points beside the Y axis.
std::unique_ptr<Scene> NewScene(std::int32_t sweepClassId, bool closed) {
  BenchProgram& program = StartBenchProgram(RegisterClasses);
  auto scene = std::make_unique<Scene>();
  program.document = &scene->document;
  ClassLibrary& library = *scene->document.GetClassLibrary();
  scene->curve = Node::FromObject(CreateObjectOfClass(&scene->document, nullptr, NodeCurve::kClassId));
  library.AddObject(scene->curve, nullptr);
  auto* curve = new CustomDataCurve;
  auto* fragment = new CurveFragment;
  fragment->interpolation = CurveFragment::Linear;
  fragment->subdivision = CurveFragment::ControlPoints;
  fragment->closed = closed;
  const std::int32_t points = closed ? kSamples - 1 : kSamples;
  for (std::int32_t i = 0; i < points; ++i) {
    CurveControlPoint point;
    const double t = static_cast<double>(i) / points;
    point.position = closed ? Vector{std::cos(2 * std::numbers::pi * t), 0, std::sin(2 * std::numbers::pi * t), 1}
                            : Vector{1.0 + 0.2 * std::sin(20 * t), 4 * t, 0, 1};
    fragment->points.Add(point);
  }
  fragment->RebuildSpans();
  fragment->Tessellate(CurveNodeSettings{});
  curve->GetFragments().Add(fragment);
  scene->curve->SetGeometry(curve);
  scene->curve->UpdateTransform();
  scene->curve->EvaluateGeometry(false);
  scene->sweep = static_cast<NodeSurfacePoly*>(CreateObjectOfClass(&scene->document, nullptr, sweepClassId));
  library.AddObject(scene->sweep, nullptr);
  scene->sweep->GetSourceEntry(16, 0)->GetLink(Node::kSourceLinkId)->SetTarget(&scene->document,
                                                                               scene->curve->GetObjectId());
  scene->sweep->GetCapsAttributes()->SetInt32(NodeSurfacePoly::kCapsStartTypeId, 0);
  scene->sweep->GetCapsAttributes()->SetInt32(NodeSurfacePoly::kCapsEndTypeId, 0);
  return scene;
}

// The plain loop: every matrix applied to every sample, positions and quads into vectors.
void PlainSweep(const std::vector<Matrix>& rings, const CurveFragment& fragment) {
  const std::int32_t n = fragment.samples.GetCount();
  const std::int32_t R = static_cast<std::int32_t>(rings.size());
  std::vector<Vector> positions(static_cast<std::size_t>(n) * R);
  std::vector<std::array<std::int32_t, 4>> quads(static_cast<std::size_t>(n - 1) * (R - 1));
  for (std::int32_t k = 0; k < R; ++k)
    for (std::int32_t j = 0; j < n; ++j) Matrix::TransformVector(positions[k * n + j], rings[k], fragment.samples[j].position);
  std::size_t q = 0;
  for (std::int32_t k = 0; k + 1 < R; ++k)
    for (std::int32_t j = 0; j + 1 < n; ++j) {
      const std::int32_t c = k * n + j;
      quads[q++] = {c + 1, c, c + n, c + n + 1};
    }
  benchmark::DoNotOptimize(positions.data());
  benchmark::DoNotOptimize(quads.data());
}

template <typename Surface>
void RunSweep(benchmark::State& state, Scene& scene, const std::vector<Matrix>& rings) {
  auto* sweep = static_cast<Surface*>(scene.sweep);
  const CurveFragment& fragment = *static_cast<CustomDataCurve*>(scene.curve->GetEvaluatedGeometry())->GetFragments()[0];
  // One untimed round first. The first builds of the process take their half-gigabyte of
  // mesh memory fresh from the system and fault in every page; later rebuilds, as a user's
  // are, reuse the blocks the round before freed. A run of one timed iteration (one rebuild
  // takes longer than the benchmark's minimum time) would otherwise report that first round,
  // whose page faults fall on the surface builds that meet the memory first, and a run that
  // went on to more iterations would not: the ratio jumped between about 2 and 8.
  std::unique_ptr<CustomDataSurfacePoly>(sweep->BuildSurface()).reset();
  std::unique_ptr<CustomData>(sweep->BuildGeometry(true)).reset();
  PlainSweep(rings, fragment);
  double surfaceTime = 0, wholeTime = 0, baselineTime = 0;
  std::int64_t faces = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomDataSurfacePoly> surface(sweep->BuildSurface());
    surfaceTime += Seconds(start);
    faces = surface->GetFaces().GetCount();
    surface.reset();
    start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomData> whole(sweep->BuildGeometry(true));
    wholeTime += Seconds(start);
    whole.reset();
    start = std::chrono::steady_clock::now();
    PlainSweep(rings, fragment);
    baselineTime += Seconds(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["surface_ms"] = surfaceTime / iterations * 1e3;
  state.counters["whole_ms"] = wholeTime / iterations * 1e3;
  state.counters["baseline_ms"] = baselineTime / iterations * 1e3;
  state.counters["sweep_ratio"] = surfaceTime / baselineTime;
  state.counters["finish_share"] = 1.0 - surfaceTime / wholeTime;
}

void BM_ExtrudeOfClosedProfile(benchmark::State& state) {
  std::unique_ptr<Scene> scene = NewScene(NodeSurfacePolyExtrude::kClassId, true);
  constexpr std::int32_t kSegments = 512;
  scene->sweep->GetLevel4Attributes()->SetInt32(NodeSurfacePolyExtrude::kSegmentsId, kSegments);
  std::vector<Matrix> rings(kSegments + 1);
  for (std::int32_t k = 0; k <= kSegments; ++k) {
    rings[k] = Matrix::Identity();
    rings[k].m[1][3] = static_cast<double>(k) / kSegments;
  }
  RunSweep<NodeSurfacePolyExtrude>(state, *scene, rings);
}

void BM_LatheOfOpenProfile(benchmark::State& state) {
  std::unique_ptr<Scene> scene = NewScene(NodeSurfacePolyLathe::kClassId, false);
  constexpr std::int32_t kSegments = 128;
  scene->sweep->GetLevel4Attributes()->SetInt32(NodeSurfacePolyLathe::kSweepSegmentsId, kSegments);
  std::vector<Matrix> rings(kSegments + 1);
  for (std::int32_t r = 0; r <= kSegments; ++r) rings[r].SetRotationY(360.0 * r / kSegments);
  RunSweep<NodeSurfacePolyLathe>(state, *scene, rings);
}

}  // namespace

BENCHMARK(BM_ExtrudeOfClosedProfile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LatheOfOpenProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
