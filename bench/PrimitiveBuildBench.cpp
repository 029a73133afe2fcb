// The torus, tube, oil tank, ring wave and teapot at their largest counts: BuildGeometry
// against the finishing chain alone (weld where the class welds, edges, links, hard edges,
// normals) run on a copy of the same mesh built without its final weld (build_ratio); and
// the torus's time per face at 25, 50 and 100 segments each way over that of the smallest
// (torus_growth, 1.0 = linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "BenchDocument.h"
#include "library/core/ClassIds.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"
#include "library/nodes/generators/NodeSurfacePolyOilTank.h"
#include "library/nodes/generators/NodeSurfacePolyRingWave.h"
#include "library/nodes/generators/NodeSurfacePolyTeapot.h"
#include "library/nodes/generators/NodeSurfacePolyTorus.h"
#include "library/nodes/generators/NodeSurfacePolyTube.h"

namespace {

using namespace QEL;

// Measures what building primitive meshes costs relative to their finishing steps, and how a torus
// build scales with its face count. Each benchmark call makes a Scene, which starts the bench
// program with the class registrations and points it at the scene's own document, then creates a
// node, sets its attributes and builds through Built. BM_PrimitiveBuild picks its class from
// kPrimitives by index and times the build and the finishing chain in turn. BM_TorusGrowth runs at
// three sizes and shares the smallest size's figure through a global, so the smallest must run
// first.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RegisterClasses() {
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeSurfacePolyTorus", u"Poly Torus", NodeSurfacePolyTorus::kClassId, 0x1219,
                NodeSurfacePolyTorus::New, NodeSurfacePolyTorus::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyTube", u"Poly Tube", NodeSurfacePolyTube::kClassId, 0x1215,
                NodeSurfacePolyTube::New, NodeSurfacePolyTube::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyOilTank", u"Poly Oil Tank", NodeSurfacePolyOilTank::kClassId, 0x1217,
                NodeSurfacePolyOilTank::New, NodeSurfacePolyOilTank::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyRingWave", u"Poly Ring Wave", NodeSurfacePolyRingWave::kClassId, 0x121B,
                NodeSurfacePolyRingWave::New, NodeSurfacePolyRingWave::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyTeapot", u"Poly Teapot", NodeSurfacePolyTeapot::kClassId, 0x121E,
                NodeSurfacePolyTeapot::New, NodeSurfacePolyTeapot::RegisterTemplate);
}

// One benchmark case: the class to create, its weld switch and the function that sets its
// attributes before the first build.
struct Primitive {
  std::int32_t classId;
  // The "Weld Seams" switch; -1 for a class whose finishing does not weld.
  std::int32_t weldId;
  void (*setup)(DataContainer& values);
};

// The position here is the benchmark's argument, so a new entry also needs a wider DenseRange
// below; 0 is the torus and 4 the teapot.
const Primitive kPrimitives[] = {
    {NodeSurfacePolyTorus::kClassId, NodeSurfacePolyTorus::kWeldSeamsId,
     [](DataContainer& v) {
       v.SetInt32(NodeSurfacePolyTorus::kMajorSegmentsId, 100);
       v.SetInt32(NodeSurfacePolyTorus::kMinorSegmentsId, 100);
     }},
    {NodeSurfacePolyTube::kClassId, NodeSurfacePolyTube::kWeldSeamsId,
     [](DataContainer& v) {
       for (std::int32_t id : {NodeSurfacePolyTube::kRadiusSegmentsId, NodeSurfacePolyTube::kHeightSegmentsId,
                               NodeSurfacePolyTube::kCapSegmentsId})
         v.SetInt32(id, 100);
     }},
    {NodeSurfacePolyOilTank::kClassId, NodeSurfacePolyOilTank::kWeldSeamsId,
     [](DataContainer& v) {
       for (std::int32_t id : {NodeSurfacePolyOilTank::kRotationSegmentsId, NodeSurfacePolyOilTank::kHeightSegmentsId,
                               NodeSurfacePolyOilTank::kCapSegmentsId})
         v.SetInt32(id, 100);
     }},
    {NodeSurfacePolyRingWave::kClassId, NodeSurfacePolyRingWave::kWeldSeamsId,
     [](DataContainer& v) {
       v.SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
       v.SetInt32(NodeSurfacePolyRingWave::kRotationSegmentsId, 720);
       v.SetInt32(NodeSurfacePolyRingWave::kRingSegmentsId, 100);
       v.SetInt32(NodeSurfacePolyRingWave::kHeightSegmentsId, 100);
       // Two more components, one per wall, beside the two of a new ring.
       const DataContainer* model = v.GetArrayItem(NodeSurfacePolyRingWave::kComponentsId, 0)->GetContainer();
       for (std::int32_t wall : {0, 1}) {
         DataContainer* added = model->Clone();
         added->SetInt32(NodeSurfacePolyRingWave::kTypeId, wall);
         added->SetInt32(NodeSurfacePolyRingWave::kFormId, 1 + wall);
         // The count is read again on each pass, so the clones are appended: with two components
         // present they land at indexes 2 and 3.
         v.SetArrayItemContainer(NodeSurfacePolyRingWave::kComponentsId,
                                 v.GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), added);
       }
     }},
    {NodeSurfacePolyTeapot::kClassId, -1, [](DataContainer&) {}},
};

struct Scene {
  Scene() {
    StartBenchProgram(RegisterClasses).document = &document;
  }
  BenchDocument document;
};

// The caller owns the returned mesh. The cast is unchecked, so it holds only for classes whose
// geometry is a CustomDataSurfacePoly.
std::unique_ptr<CustomDataSurfacePoly> Built(Node* node) {
  return std::unique_ptr<CustomDataSurfacePoly>(static_cast<CustomDataSurfacePoly*>(node->BuildGeometry(true)));
}

void BM_PrimitiveBuild(benchmark::State& state) {
  Scene scene;
  const Primitive& primitive = kPrimitives[state.range(0)];
  Node* node = Node::CreateOfClass(&scene.document, primitive.classId);
  if (!node) {
    state.SkipWithError("the class is not registered");
    return;
  }
  auto* surface = static_cast<NodeSurfacePoly*>(node);
  DataContainer& values = *node->GetLevel4Attributes();
  primitive.setup(values);
  const bool weld = primitive.weldId >= 0;
  // The switch is off just for the one untimed build that supplies the finishing chain's input,
  // and on again so that the timed builds include the weld.
  if (weld) values.SetBool(primitive.weldId, false);
  std::unique_ptr<CustomDataSurfacePoly> unfinished = Built(node);
  if (weld) values.SetBool(primitive.weldId, true);
  double buildTime = 0.0, finishTime = 0.0;
  std::int32_t faces = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomDataSurfacePoly> mesh = Built(node);
    buildTime += Seconds(start);
    faces = mesh->GetFaces().GetCount();
    start = std::chrono::steady_clock::now();
    // The chain changes the mesh in place, so each pass works on a fresh clone; cloning counts in
    // the finishing time.
    std::unique_ptr<CustomDataSurfacePoly> copy(static_cast<CustomDataSurfacePoly*>(unfinished->Clone()));
    // Welding merges vertices, so it comes before the edges are built; linking and flagging then
    // work on those edges.
    if (weld) copy->WeldVertices(1e-10, true);
    copy->BuildEdges();
    copy->LinkEdgesToFaces();
    copy->FlagHardEdges(60.0);
    copy->ComputeNormals(surface->GetSmoothingAngle());
    finishTime += Seconds(start);
    benchmark::DoNotOptimize(copy.get());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.SetLabel(node->GetClassName().ToUtf8());
  state.counters["faces"] = faces;
  state.counters["build_ms"] = buildTime / iterations * 1e3;
  state.counters["finish_ms"] = finishTime / iterations * 1e3;
  // A ratio of totals: 30 ms of building against 20 ms of finishing gives 1.5.
  state.counters["build_ratio"] = buildTime / finishTime;
  // Destroyed by hand here, while the scene's document still exists.
  node->Destroy(nullptr);
}
// The library's real time covers both halves of an iteration; the separate figures are in the
// counters.
BENCHMARK(BM_PrimitiveBuild)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);

// Nanoseconds are applied later; this holds seconds per face from the 25-segment run for the
// larger ones. It stays 0 if that run is filtered out, and the growth is then reported as 0.
double smallestPerFace = 0.0;

void BM_TorusGrowth(benchmark::State& state) {
  Scene scene;
  Node* node = Node::CreateOfClass(&scene.document, NodeSurfacePolyTorus::kClassId);
  if (!node) {
    state.SkipWithError("the class is not registered");
    return;
  }
  const auto side = static_cast<std::int32_t>(state.range(0));
  node->GetLevel4Attributes()->SetInt32(NodeSurfacePolyTorus::kMajorSegmentsId, side);
  node->GetLevel4Attributes()->SetInt32(NodeSurfacePolyTorus::kMinorSegmentsId, side);
  double time = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomDataSurfacePoly> mesh = Built(node);
    time += Seconds(start);
    benchmark::DoNotOptimize(mesh.get());
  }
  // The face count is taken as side * side, so 25 segments give 625 faces and 100 give 10000.
  const double perFace = time / static_cast<double>(state.iterations()) / (static_cast<double>(side) * side);
  if (side == 25) smallestPerFace = perFace;
  state.counters["faces"] = static_cast<double>(side) * side;
  state.counters["ns_per_face"] = perFace * 1e9;
  // If 625 faces take 1 ms (1600 ns each) and 10000 take 20 ms (2000 ns each), the growth is 1.25.
  state.counters["torus_growth"] = smallestPerFace > 0.0 ? perFace / smallestPerFace : 0.0;
  node->Destroy(nullptr);
}
BENCHMARK(BM_TorusGrowth)->Arg(25)->Arg(50)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
