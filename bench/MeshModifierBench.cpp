// The displacement along vertex normals on grids of 128^2, 256^2 and 512^2 quads: its time per
// vertex against that on the 128^2 grid measured in the same iteration. Normals found by a
// scan of the faces per vertex make the ratio grow with the grid; built once per evaluation it
// stays near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/nodes/modifiers/NodeModifierDisplace.h"

namespace {

using namespace QEL;

std::unique_ptr<CustomDataSurfacePoly> MakeGrid(std::int32_t side) {
  std::unique_ptr<CustomDataSurfacePoly> mesh(NodeSurfacePolyPlane::BuildPlaneGrid(4.0, 4.0, side, side, false, true));
  mesh->BuildLinkedEdges();
  mesh->ComputeNormals(0.0);
  return mesh;
}

// Seconds per vertex of one displacement of a clone, the clone not timed.
double SecondsPerVertex(const CustomDataSurfacePoly& grid, const NodeModifierDisplace::Settings& settings) {
  std::unique_ptr<CustomDataSurfacePoly> mesh(static_cast<CustomDataSurfacePoly*>(grid.Clone()));
  const auto start = std::chrono::steady_clock::now();
  NodeModifierDisplace::Displace(*mesh, settings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(mesh->GetChannel(0)->values[0]);
  return seconds / mesh->GetChannel(0)->values.GetCount();
}

void BM_DisplaceAlongNormals(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const std::unique_ptr<CustomDataSurfacePoly> grid = MakeGrid(side);
  const std::unique_ptr<CustomDataSurfacePoly> smallest = MakeGrid(128);
  NodeModifierDisplace::Settings settings;
  settings.strength = 0.1;
  settings.center = 0.5;
  SecondsPerVertex(*grid, settings);
  SecondsPerVertex(*smallest, settings);
  double own = 0.0, baseline = 0.0;
  for (auto _ : state) {
    const double perVertex = SecondsPerVertex(*grid, settings);
    own += perVertex;
    baseline += SecondsPerVertex(*smallest, settings);
    state.SetIterationTime(perVertex * grid->GetChannel(0)->values.GetCount());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ns_per_vertex"] = own * 1e9 / n;
  state.counters["ns_per_vertex_128"] = baseline * 1e9 / n;
  state.counters["per_vertex_vs_128"] = own / baseline;
}
BENCHMARK(BM_DisplaceAlongNormals)->Arg(128)->Arg(256)->Arg(512)->MinTime(2.0)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
