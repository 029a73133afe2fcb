// The segment and triangle hit tests of a Camera view against the projections they are
// built on, over the same points in the same run:
//   segment_vs_projection   HitTestSegment against two WorldToPixel calls per segment;
//   triangle_vs_projection  HitTestTriangle against three WorldToPixel calls per triangle;
//   *_tests_per_s           hit tests per second.
// The tests add only their plane arithmetic to the projections, so both ratios should stay
// under 1.5. The shapes lie around the picked pixel, so that most tests run to the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "library/view/PickRequest.h"
#include "library/view/ViewGeometry.h"

namespace {

using QEL::PickRequest;
using QEL::Vector;
using QEL::ViewGeometry;

constexpr std::size_t kShapes = 4096;

ViewGeometry CameraView() {
  ViewGeometry g;
  g.kind = ViewGeometry::kCamera;
  g.width = 1280;
  g.height = 720;
  g.SetAspectScales(16.0 / 9.0);
  g.hasViewNode = true;
  g.nodePosition = Vector{0.0, 1.0, -10.0, 1.0};
  g.nodeDirection = Vector{0.0, 0.0, 1.0, 0.0};
  g.nodeUp = Vector{0.0, 1.0, 0.0, 0.0};
  g.fov = 45.0;
  g.viewAngle = 90.0;
  g.SetMatricesFromRays();
  return g;
}

// Corners scattered over a box of a few units around the point the camera looks at.
std::vector<Vector> Corners(std::size_t count) {
  std::mt19937 random(20261219);
  std::uniform_real_distribution<double> spread(-2.0, 2.0);
  std::vector<Vector> corners(count);
  for (Vector& c : corners) c = Vector{spread(random), 1.0 + spread(random), spread(random), 1.0};
  return corners;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void HitTestsAgainstProjections(benchmark::State& state) {
  const ViewGeometry g = CameraView();
  const std::vector<Vector> corners = Corners(kShapes * 3);
  PickRequest request;
  request.pixel[0] = 640;
  request.pixel[1] = 360;
  request.radius = 40.0;
  double segmentTime = 0.0, segmentBase = 0.0, triangleTime = 0.0, triangleBase = 0.0;
  std::int64_t hits = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kShapes; ++i) {
      hits += g.HitTestSegment(request, corners[3 * i], corners[3 * i + 1], 1.0) ? 1 : 0;
    }
    segmentTime += Seconds(start);

    start = std::chrono::steady_clock::now();
    double sum = 0.0;
    for (std::size_t i = 0; i < kShapes; ++i) {
      sum += g.WorldToPixel(corners[3 * i]).x + g.WorldToPixel(corners[3 * i + 1]).y;
    }
    benchmark::DoNotOptimize(sum);
    segmentBase += Seconds(start);

    start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kShapes; ++i) {
      hits += g.HitTestTriangle(request, corners[3 * i], corners[3 * i + 1], corners[3 * i + 2], 1.0) ? 1 : 0;
    }
    triangleTime += Seconds(start);

    start = std::chrono::steady_clock::now();
    sum = 0.0;
    for (std::size_t i = 0; i < kShapes; ++i) {
      sum += g.WorldToPixel(corners[3 * i]).x + g.WorldToPixel(corners[3 * i + 1]).y +
             g.WorldToPixel(corners[3 * i + 2]).x;
    }
    benchmark::DoNotOptimize(sum);
    triangleBase += Seconds(start);
  }
  benchmark::DoNotOptimize(hits);
  const double tests = static_cast<double>(state.iterations()) * kShapes;
  state.counters["segment_vs_projection"] = segmentTime / segmentBase;
  state.counters["triangle_vs_projection"] = triangleTime / triangleBase;
  state.counters["segment_tests_per_s"] = tests / segmentTime;
  state.counters["triangle_tests_per_s"] = tests / triangleTime;
  state.counters["hit_share"] = static_cast<double>(hits) / (2.0 * tests);
}
BENCHMARK(HitTestsAgainstProjections)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
