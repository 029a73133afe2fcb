// The modifiers that rebuild or move a whole mesh:
// - the displacement and the noise along vertex normals on grids of 128^2, 256^2 and 512^2
//   quads: time per vertex against that on the 128^2 grid measured in the same iteration.
//   Normals found by a scan of the faces per vertex make the ratio grow with the grid; built
//   once per evaluation it stays near 1;
// - the subdivide modifier with Iterations 2 on a 256^2 grid (the whole mesh: positions,
//   texture values, edges linked, normals and tangents) against the subdivision kernel's
//   two passes on the same grid with the normal pass after the second, as the modifier runs
//   them: modifier_vs_kernel is the modifier's own overhead (target at most 1.2). For
//   reference only, modifier_vs_osd_positions against OpenSubdiv refining the same quads
//   uniformly to level 2 and interpolating the positions alone, which is less work;
// - the default cube subdivided to level 7 step by step (see BM_SubdivideCubeToLevel7).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "BenchDocument.h"
#include "OsdRefiner.h"
#include "library/data/CustomData.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/NodeRoot.h"
#include "library/geometry/Subdivide.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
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
  RegisterClass(u"NodeSurfacePolyCube", u"Cube", NodeSurfacePolyCube::kClassId, -1, NodeSurfacePolyCube::New,
                NodeSurfacePolyCube::RegisterTemplate);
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

void BM_SubdivideModifierTwice(benchmark::State& state) {
  ModifiedSurface scene(NodeModifierSubdivide::kClassId);
  if (!scene.modifier) {
    state.SkipWithError("no subdivide modifier");
    return;
  }
  scene.modifier->GetLevel3Attributes()->SetInt32(NodeModifierSubdivide::kIterationsId, 2);
  const std::unique_ptr<CustomDataSurfacePoly> grid = MakeGrid(256);
  const QEL::SurfaceChannel* positions = grid->GetChannel(0);
  double ours = 0.0, kernel = 0.0, theirs = 0.0;
  std::int32_t ourVertices = 0, kernelVertices = 0, theirVertices = 0;
  // The kernel's two passes as the modifier runs them, on a clone not timed.
  auto runKernel = [&] {
    std::unique_ptr<CustomDataSurfacePoly> mesh(static_cast<CustomDataSurfacePoly*>(grid->Clone()));
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomDataSurfacePoly> once(SubdivideMesh(*mesh, 1.0, false, false, true, false));
    std::unique_ptr<CustomDataSurfacePoly> twice(SubdivideMesh(*once, 1.0, false, false, true, true));
    kernel += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kernelVertices = twice->GetChannel(0)->values.GetCount();
    benchmark::DoNotOptimize(twice->GetChannel(0)->values[0]);
  };
  bool kernelFirst = false;
  for (auto _ : state) {
    // The sides take turns at going first, which finds the memory the last one gave back.
    if (kernelFirst) runKernel();
    const double seconds = scene.Run(*grid, &ourVertices);
    ours += seconds;
    state.SetIterationTime(seconds);
    if (!kernelFirst) runKernel();
    kernelFirst = !kernelFirst;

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
  state.counters["modifier_ms"] = 1000.0 * ours / n;
  state.counters["kernel_ms"] = 1000.0 * kernel / n;
  state.counters["modifier_vs_kernel"] = ours / kernel;
  state.counters["osd_positions_ms"] = 1000.0 * theirs / n;
  state.counters["modifier_vs_osd_positions"] = ours / theirs;
  state.counters["vertices"] = ourVertices;
  state.counters["kernel_vertices"] = kernelVertices;
  state.counters["osd_vertices"] = theirVertices;
}
BENCHMARK(BM_SubdivideModifierTwice)->MinTime(4.0)->UseManualTime()->Unit(benchmark::kMillisecond);

// The default cube subdivided one step at a time as the modifier steps, the normal pass
// after the last step only: Iterations 7 against Iterations 5 in time per output face
// (per_face_7_vs_5, target at most 1.2: a run's cost follows the faces it makes, not the
// number of steps that make them). For the profile, the steps of the run to 7 each in time
// per face it makes (step_ns_per_face_k) and its normal pass (normals_ns_per_face).
void BM_SubdivideCubeToLevel7(benchmark::State& state) {
  ModifiedSurface scene(NodeModifierSubdivide::kClassId);
  Node* cube = Node::FromObject(CreateObjectOfClass(&scene.document, nullptr, NodeSurfacePolyCube::kClassId));
  std::unique_ptr<CustomData> built(cube ? cube->BuildGeometry(true) : nullptr);
  if (!built) {
    state.SkipWithError("no cube");
    return;
  }
  const auto& base = *static_cast<const CustomDataSurfacePoly*>(built.get());
  constexpr std::int32_t kLevels = 7;
  double steps[kLevels + 1] = {};
  double faces[kLevels + 1] = {};
  double normals = 0.0, toFive = 0.0, toSeven = 0.0;
  // Seconds of iterations steps with the normal pass after the last, each step's into steps.
  auto run = [&](std::int32_t iterations) {
    std::unique_ptr<CustomDataSurfacePoly> mesh(static_cast<CustomDataSurfacePoly*>(base.Clone()));
    double total = 0.0;
    for (std::int32_t level = 1; level <= iterations; ++level) {
      auto start = std::chrono::steady_clock::now();
      std::unique_ptr<CustomDataSurfacePoly> next(SubdivideMesh(*mesh, 1.0, false, false, true, false));
      const double step = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      total += step;
      if (iterations == kLevels) steps[level] += step;
      faces[level] = next->GetFaces().GetCount();
      mesh = std::move(next);
    }
    const auto start = std::chrono::steady_clock::now();
    mesh->ComputeNormals(60.0);
    const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (iterations == kLevels) normals += pass;
    benchmark::DoNotOptimize(mesh->GetChannel(CustomDataSurfacePoly::SlotNormals));
    return total + pass;
  };
  for (auto _ : state) {
    toFive += run(5);
    const double seconds = run(kLevels);
    toSeven += seconds;
    state.SetIterationTime(seconds);
  }
  const double n = static_cast<double>(state.iterations());
  for (std::int32_t level = 4; level <= kLevels; ++level)
    state.counters["step_ns_per_face_" + std::to_string(level)] = steps[level] * 1e9 / n / faces[level];
  state.counters["normals_ns_per_face"] = normals * 1e9 / n / faces[kLevels];
  state.counters["level5_ms"] = toFive * 1e3 / n;
  state.counters["level7_ms"] = toSeven * 1e3 / n;
  state.counters["per_face_7_vs_5"] = (toSeven / faces[7]) / (toFive / faces[5]);
}
BENCHMARK(BM_SubdivideCubeToLevel7)->MinTime(2.0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
