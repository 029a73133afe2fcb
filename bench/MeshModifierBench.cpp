// The modifiers that rebuild or move a whole mesh:
// - the displacement and the noise along vertex normals on grids of 128^2, 256^2 and 512^2
//   quads: time per vertex against that on the 128^2 grid measured in the same iteration.
//   Normals found by a scan of the faces per vertex make the ratio grow with the grid; built
//   once per evaluation it stays near 1;
// - the subdivide modifier with Iterations 2 on a 256^2 grid against OpenSubdiv refining the
//   same quads uniformly to level 2 and interpolating the positions (subdivide_vs_osd).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "BenchDocument.h"
#include "OsdRefiner.h"
#include "library/data/CustomData.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/NodeRoot.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/nodes/modifiers/NodeModifierDisplace.h"
#include "library/nodes/modifiers/NodeModifierNoise.h"
#include "library/nodes/modifiers/NodeModifierSubdivide.h"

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

void RegisterClasses() {
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterClass(u"NodeModifier", u"Modifier", NodeModifier::kClassId, -1, NodeModifier::NewObject,
                NodeModifier::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierNoise", u"Noise", NodeModifierNoise::kClassId, -1, NodeModifierNoise::NewObject,
                NodeModifierNoise::BuildAttributeTemplate);
  RegisterClass(u"NodeModifierSubdivide", u"Subdivide", NodeModifierSubdivide::kClassId, -1,
                NodeModifierSubdivide::NewObject, NodeModifierSubdivide::BuildAttributeTemplate);
}

// A document with a surface and one modifier of the class on it, as the stack runs it.
struct ModifiedSurface {
  explicit ModifiedSurface(std::int32_t classId) : program(StartBenchProgram(RegisterClasses)) {
    program.document = &document;
    surface = Node::FromObject(CreateObjectOfClass(&document, nullptr, NodeSurfacePoly::kClassId));
    modifier = static_cast<NodeModifier*>(CreateObjectOfClass(&document, nullptr, classId));
    if (!surface || !modifier) return;
    document.GetClassLibrary()->AddObject(surface, nullptr);
    document.GetClassLibrary()->AddObject(modifier, nullptr);
    Node::AddTag(surface, modifier, nullptr);
  }
  ~ModifiedSurface() { program.document = nullptr; }
  // Seconds of the modifier's own step on a clone of the mesh, the clone not timed; the
  // result's vertex count into vertices.
  double Run(const CustomDataSurfacePoly& mesh, std::int32_t* vertices = nullptr) {
    CustomData* geometry = mesh.Clone();
    const auto start = std::chrono::steady_clock::now();
    modifier->DeformSurface(surface, geometry);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto* result = static_cast<CustomDataSurfacePoly*>(geometry);
    if (vertices) *vertices = result->GetChannel(0)->values.GetCount();
    benchmark::DoNotOptimize(result->GetChannel(0)->values[0]);
    delete geometry;
    return seconds;
  }

  BenchProgram& program;
  BenchDocument document;
  Node* surface = nullptr;
  NodeModifier* modifier = nullptr;
};

void BM_NoiseAlongNormals(benchmark::State& state) {
  ModifiedSurface scene(NodeModifierNoise::kClassId);
  if (!scene.modifier) {
    state.SkipWithError("no noise modifier");
    return;
  }
  DataContainer* noise = scene.modifier->GetLevel3Attributes();
  noise->SetInt32(NodeModifierNoise::kNoiseTypeId, NodeModifierNoise::kAlongNormal);
  noise->SetFloat64(NodeModifierNoise::kStrengthId, 0.1);
  const auto side = static_cast<std::int32_t>(state.range(0));
  const std::unique_ptr<CustomDataSurfacePoly> grid = MakeGrid(side);
  const std::unique_ptr<CustomDataSurfacePoly> smallest = MakeGrid(128);
  const double vertices = grid->GetChannel(0)->values.GetCount();
  const double smallestVertices = smallest->GetChannel(0)->values.GetCount();
  scene.Run(*grid);
  scene.Run(*smallest);
  double own = 0.0, baseline = 0.0;
  for (auto _ : state) {
    const double seconds = scene.Run(*grid);
    own += seconds / vertices;
    baseline += scene.Run(*smallest) / smallestVertices;
    state.SetIterationTime(seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ns_per_vertex"] = own * 1e9 / n;
  state.counters["ns_per_vertex_128"] = baseline * 1e9 / n;
  state.counters["per_vertex_vs_128"] = own / baseline;
}
BENCHMARK(BM_NoiseAlongNormals)->Arg(128)->Arg(256)->Arg(512)->MinTime(2.0)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void BM_SubdivideTwiceAgainstOpenSubdiv(benchmark::State& state) {
  ModifiedSurface scene(NodeModifierSubdivide::kClassId);
  if (!scene.modifier) {
    state.SkipWithError("no subdivide modifier");
    return;
  }
  scene.modifier->GetLevel3Attributes()->SetInt32(NodeModifierSubdivide::kIterationsId, 2);
  const std::unique_ptr<CustomDataSurfacePoly> grid = MakeGrid(256);
  const QEL::SurfaceChannel* positions = grid->GetChannel(0);
  double ours = 0.0, theirs = 0.0;
  std::int32_t ourVertices = 0, theirVertices = 0;
  for (auto _ : state) {
    const double seconds = scene.Run(*grid, &ourVertices);
    ours += seconds;
    state.SetIterationTime(seconds);

    std::vector<int> counts, indices;
    const auto start = std::chrono::steady_clock::now();
    OpenSubdiv::Far::TopologyRefiner* refiner = OsdRefiner(*grid, counts, indices);
    refiner->RefineUniform(OpenSubdiv::Far::TopologyRefiner::UniformOptions(2));
    std::vector<OsdPoint> points(refiner->GetNumVerticesTotal());
    for (int i = 0; i < positions->values.GetCount(); ++i)
      points[i] = {positions->values[i].x, positions->values[i].y, positions->values[i].z};
    OsdPoint* from = points.data();
    OpenSubdiv::Far::PrimvarRefiner primvars(*refiner);
    for (int level = 1; level <= 2; ++level) {
      OsdPoint* to = from + refiner->GetLevel(level - 1).GetNumVertices();
      primvars.Interpolate(level, from, to);
      from = to;
    }
    theirs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    theirVertices = refiner->GetLevel(2).GetNumVertices();
    benchmark::DoNotOptimize(points.data());
    delete refiner;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["subdivide_ms"] = 1000.0 * ours / n;
  state.counters["osd_ms"] = 1000.0 * theirs / n;
  state.counters["subdivide_vs_osd"] = ours / theirs;
  state.counters["vertices"] = ourVertices;
  state.counters["osd_vertices"] = theirVertices;
}
BENCHMARK(BM_SubdivideTwiceAgainstOpenSubdiv)->MinTime(2.0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
