// Builds of the surface generators, each against a baseline timed in the same iteration:
// - every primitive at its template's largest counts: BuildGeometry against the finishing
//   chain alone (weld, edges, links, hard edges, normals) on a copy of the same unfinished
//   mesh, the copy made inside the timing as the build makes its mesh (build_ratio);
// - the sphere at 25, 50 and 100 segments each way: time per face over the smallest
//   size's (build_growth, 1.0 = linear);
// - one ClassLibrary::Update of 1,000 cubes whose width changed, against 1,000 direct
//   BuildGeometry calls with their finishing, each mesh kept until the next round as a
//   node keeps its own (update_ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "BenchDocument.h"
#include "library/core/ClassIds.h"
#include "library/core/Vector.h"
#include "library/data/ClassRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeRoot.h"
#include "library/nodes/generators/NodeSurfacePolyCapsule.h"
#include "library/nodes/generators/NodeSurfacePolyCone.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
#include "library/nodes/generators/NodeSurfacePolyCylinder.h"
#include "library/nodes/generators/NodeSurfacePolyDisc.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/nodes/generators/NodeSurfacePolySphere.h"

namespace {

using namespace QEL;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// NewScene passes this to StartBenchProgram. The runs create their nodes by class id, so a
// primitive added to the table below needs its registration here as well.
void RegisterClasses() {
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterClass(u"NodeSurfacePolyCube", u"Poly Cube", NodeSurfacePolyCube::kClassId, 0x1211, NodeSurfacePolyCube::New,
                NodeSurfacePolyCube::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyPlane", u"Poly Plane", NodeSurfacePolyPlane::kClassId, 0x1210,
                NodeSurfacePolyPlane::New, NodeSurfacePolyPlane::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolySphere", u"Poly Sphere", NodeSurfacePolySphere::kClassId, 0x1218,
                NodeSurfacePolySphere::New, NodeSurfacePolySphere::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyCylinder", u"Poly Cylinder", NodeSurfacePolyCylinder::kClassId, 0x1214,
                NodeSurfacePolyCylinder::New, NodeSurfacePolyCylinder::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyCone", u"Poly Cone", NodeSurfacePolyCone::kClassId, 0x1213,
                NodeSurfacePolyCone::New, NodeSurfacePolyCone::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyDisc", u"Poly Disc", NodeSurfacePolyDisc::kClassId, 0x121A,
                NodeSurfacePolyDisc::New, NodeSurfacePolyDisc::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyCapsule", u"Poly Capsule", NodeSurfacePolyCapsule::kClassId, 0x1216,
                NodeSurfacePolyCapsule::New, NodeSurfacePolyCapsule::RegisterTemplate);
}

// The unfinished mesh the class's build hands to its finishing, assembled from the class's
// own part builders, and whether that finishing welds.
struct Unfinished {
  std::unique_ptr<CustomDataSurfacePoly> mesh;
  // Entries that give only a mesh keep this default; the plane alone sets it to false, and
  // FinishCopy then skips the weld.
  bool weld = true;
};

void Append(CustomDataSurfacePoly& mesh, CustomDataSurfacePoly* part) { mesh.AppendMesh(part, true); }

// The table fills these fields by position, so their order here has to match the rows in
// Primitives().
struct Primitive {
  const char* name;
  std::int32_t classId;
  // Sets the largest counts.
  std::function<void(DataContainer&)> largest;
  // The builders in the table ignore their argument and repeat the counts as literals. A change to
  // the counts in largest therefore has to be made here too, or the face counts stop matching.
  std::function<Unfinished(const DataContainer&)> unfinished;
};

// The position in this list is the benchmark's argument, so the range registered at the end of the
// file has to grow with it. The list is built on the first call and kept for the whole program.
const std::vector<Primitive>& Primitives() {
  static const std::vector<Primitive> all = {
      {"cube", NodeSurfacePolyCube::kClassId,
       [](DataContainer& v) {
         for (std::int32_t id : {0x5030, 0x5040, 0x5050}) v.SetInt32(id, 100);
       },
       [](const DataContainer&) {
         Unfinished u{std::make_unique<CustomDataSurfacePoly>()};
         const double w = 2;
         // Each row is a corner (fourth component 1) and the two edge vectors leaving it (fourth
         // component 0). The cross product of the first edge with the second points out of the
         // cube: in the first row x by -z gives +y, the side at y = 1. Swapping the two edges
         // would turn that side inside out.
         const Vector faces[6][3] = {{{-1, 1, 1, 1}, {w, 0, 0, 0}, {0, 0, -w, 0}},  {{-1, -1, -1, 1}, {w, 0, 0, 0}, {0, 0, w, 0}},
                                     {{-1, 1, 1, 1}, {0, 0, -w, 0}, {0, -w, 0, 0}}, {{1, 1, -1, 1}, {0, 0, w, 0}, {0, -w, 0, 0}},
                                     {{-1, 1, -1, 1}, {w, 0, 0, 0}, {0, -w, 0, 0}}, {{1, 1, 1, 1}, {-w, 0, 0, 0}, {0, -w, 0, 0}}};
         std::int32_t group = 1;
         // The six patches make 6 x 100 x 100 = 60,000 faces, numbered as groups 1 to 6.
         // Neighbouring patches have equal positions along the cube's edges, which is the work
         // left for the weld.
         for (const auto& face : faces)
           NodeSurfaceGenerator::AppendPart(
               *u.mesh, NodeSurfaceGenerator::BuildPatch(face[0], face[1], face[2], 100, 100, false), group++);
         return u;
       }},
      {"plane", NodeSurfacePolyPlane::kClassId,
       [](DataContainer& v) {
         v.SetInt32(0x5020, 100);
         v.SetInt32(0x5030, 100);
       },
       [](const DataContainer&) {
         // A single grid with the same 100 x 100 counts that were set on the node. The second
         // value, false, takes the weld out of the baseline.
         return Unfinished{std::unique_ptr<CustomDataSurfacePoly>(
                               NodeSurfacePolyPlane::BuildPlaneGrid(2, 2, 100, 100, false, true)),
                           false};
       }},
      {"sphere", NodeSurfacePolySphere::kClassId,
       [](DataContainer& v) {
         v.SetInt32(0x5010, 100);
         v.SetInt32(0x5020, 100);
       },
       [](const DataContainer&) {
         return Unfinished{std::unique_ptr<CustomDataSurfacePoly>(
             NodeSurfacePolySphere::BuildSphereBody(1, 0, 360, 100, 100, false, false))};
       }},
      {"cylinder", NodeSurfacePolyCylinder::kClassId,
       [](DataContainer& v) {
         for (std::int32_t id : {0x5030, 0x5040, 0x5050}) v.SetInt32(id, 100);
       },
       [](const DataContainer&) {
         Unfinished u{std::unique_ptr<CustomDataSurfacePoly>(
             NodeSurfacePolyCylinder::BuildCylinderBody(1, 1, 2, 0, 360, 100, 100, false, true, false))};
         // Both ends are closed, so the baseline has three parts: the body and two caps that
         // differ in their second argument and last flag.
         Append(*u.mesh, NodeSurfacePolyCylinder::BuildCylinderCap(1, 1, 0, 360, 100, 100, true));
         Append(*u.mesh, NodeSurfacePolyCylinder::BuildCylinderCap(1, -1, 0, 360, 100, 100, false));
         return u;
       }},
      {"cone", NodeSurfacePolyCone::kClassId,
       [](DataContainer& v) {
         for (std::int32_t id : {0x5020, 0x5030, 0x5040}) v.SetInt32(id, 100);
       },
       [](const DataContainer&) {
         Unfinished u{std::unique_ptr<CustomDataSurfacePoly>(
             NodeSurfacePolyCone::BuildConeBody(1, 2, 0, 360, 100, 100, false, true, false))};
         // One cap is enough here, where the cylinder needs two.
         Append(*u.mesh, NodeSurfacePolyCone::BuildConeCap(1, 2, 0, 360, 100, 100, false, true));
         return u;
       }},
      {"disc", NodeSurfacePolyDisc::kClassId,
       [](DataContainer& v) {
         v.SetInt32(0x5020, 100);
         v.SetInt32(0x5030, 100);
       },
       [](const DataContainer&) {
         return Unfinished{
             std::unique_ptr<CustomDataSurfacePoly>(NodeSurfacePolyDisc::BuildDisc(0, 1, 0, 360, 100, 100))};
       }},
      {"capsule", NodeSurfacePolyCapsule::kClassId,
       [](DataContainer& v) {
         for (std::int32_t id : {0x5020, 0x5030, 0x5040}) v.SetInt32(id, 100);
       },
       [](const DataContainer&) {
         return Unfinished{std::unique_ptr<CustomDataSurfacePoly>(
             NodeSurfacePolyCapsule::BuildCapsuleBody(1, 1, 0, 360, 100, 100, 100, true, false))};
       }},
  };
  return all;
}

// The finishing chain of a generator on a copy of the mesh.
void FinishCopy(const Unfinished& unfinished, double smoothing) {
  // Clone leaves the source unfinished, so every iteration starts from the same state. The copy
  // belongs to this function and is freed on return, inside the caller's timing.
  std::unique_ptr<CustomDataSurfacePoly> copy(static_cast<CustomDataSurfacePoly*>(unfinished.mesh->Clone()));
  // The weld has to come before the edges. Until it has run, two faces that meet at a seam use
  // different vertex numbers, and their common border would become two separate edges. The hard
  // edge test then compares linked faces, and the normals come last because they depend on which
  // edges are hard.
  if (unfinished.weld) copy->WeldVertices(1e-10, true);
  copy->BuildEdges();
  copy->LinkEdgesToFaces();
  copy->FlagHardEdges(60);
  copy->ComputeNormals(smoothing);
  copy->SetDirty(true);
  // Reading a result of the chain keeps the compiler from treating the work as unused.
  benchmark::DoNotOptimize(copy->GetEdges().GetCount());
}

struct Scene {
  BenchDocument document;
};

// The document is created after StartBenchProgram has run, so that the classes are registered
// before a scene exists. A Scene made directly would skip that step.
std::unique_ptr<Scene> NewScene() {
  StartBenchProgram(RegisterClasses);
  return std::make_unique<Scene>();
}

// Sets one primitive to its largest counts, then alternates a full build with the finishing of a
// ready mesh. Because both sides run in each iteration, a slow spell of the machine weighs on
// both. The clock is read by hand, since the library's own time would cover the two together.
void BM_PrimitiveAtLargestCounts(benchmark::State& state) {
  const Primitive& primitive = Primitives()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(primitive.name);
  std::unique_ptr<Scene> scene = NewScene();
  auto* node = static_cast<NodeSurfacePoly*>(CreateObjectOfClass(&scene->document, nullptr, primitive.classId));
  scene->document.GetClassLibrary()->AddObject(node, nullptr);
  DataContainer& values = *node->GetLevel4Attributes();
  // The counts have to be in the node's attributes before the first BuildGeometry, which gets no
  // counts as arguments.
  primitive.largest(values);
  // Assembled once, ahead of the loop, so the baseline pays for copying the mesh but not for
  // generating it.
  const Unfinished unfinished = primitive.unfinished(values);
  // Taken from the node so that both sides compute their normals with the same angle.
  const double smoothing = node->GetSmoothingAngle();
  double buildTime = 0, baselineTime = 0;
  std::int64_t faces = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomData> built(node->BuildGeometry(true));
    buildTime += Seconds(start);
    faces = static_cast<CustomDataSurfacePoly*>(built.get())->GetFaces().GetCount();
    // Freed between the two timings, so dropping the built mesh is charged to neither.
    built.reset();
    start = std::chrono::steady_clock::now();
    FinishCopy(unfinished, smoothing);
    baselineTime += Seconds(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["build_ms"] = buildTime / iterations * 1e3;
  state.counters["baseline_ms"] = baselineTime / iterations * 1e3;
  // Both sums cover the same iterations, so no division by their number is needed: 300 ms against
  // 200 ms gives 1.5, meaning that generating the mesh costs half as much again as finishing it.
  state.counters["build_ratio"] = buildTime / baselineTime;
  // Guards the hand-written part lists: if a class changes what it builds, the ratio would compare
  // different meshes. Only the number of faces is compared, for the cube 60,000 on both sides.
  if (faces != unfinished.mesh->GetFaces().GetCount()) state.SkipWithError("the baseline mesh differs from the build");
}

// Carries the time per face from the run with 25 segments to the larger ones, so that run has to
// come first.
double smallestPerFace = 0;

void BM_SphereGrowth(benchmark::State& state) {
  std::unique_ptr<Scene> scene = NewScene();
  auto* node = static_cast<NodeSurfacePoly*>(
      CreateObjectOfClass(&scene->document, nullptr, NodeSurfacePolySphere::kClassId));
  scene->document.GetClassLibrary()->AddObject(node, nullptr);
  const std::int32_t segments = static_cast<std::int32_t>(state.range(0));
  node->GetLevel4Attributes()->SetInt32(NodeSurfacePolySphere::kVerticalSegmentsId, segments);
  node->GetLevel4Attributes()->SetInt32(NodeSurfacePolySphere::kHorizontalSegmentsId, segments);
  double buildTime = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CustomData> built(node->BuildGeometry(true));
    buildTime += Seconds(start);
  }
  // The square of the segment count serves as the number of faces: 625, 2,500 and 10,000 for the
  // three sizes.
  const double perFace = buildTime / static_cast<double>(state.iterations()) / (segments * segments);
  // The library may call the function several times while it looks for an iteration count; the
  // last call at 25 wins. With 1.0 us per face there and 1.2 us at 100 segments, build_growth is
  // 1.2.
  if (segments == 25) smallestPerFace = perFace;
  state.counters["build_ms"] = buildTime / static_cast<double>(state.iterations()) * 1e3;
  state.counters["build_growth"] = perFace / smallestPerFace;
}

void BM_UpdateOfThousandCubes(benchmark::State& state) {
  std::unique_ptr<Scene> scene = NewScene();
  ClassLibrary& library = *scene->document.GetClassLibrary();
  std::vector<Node*> cubes;
  for (int i = 0; i < 1000; ++i) {
    Node* cube = Node::FromObject(CreateObjectOfClass(&scene->document, nullptr, NodeSurfacePolyCube::kClassId));
    library.AddObject(cube, nullptr);
    cubes.push_back(cube);
  }
  // The first update of the new nodes stays outside the timing, so the loop measures changes to
  // cubes that have already been updated.
  library.Update();
  // The direct builds keep their meshes until the next round, as the nodes keep theirs: each
  // side frees the previous round's meshes, long out of the cache.
  std::vector<std::unique_ptr<CustomData>> direct(cubes.size());
  double width = 2.0;
  double updateTime = 0, baselineTime = 0;
  bool rebuilt = true;
  for (auto _ : state) {
    // A new width in each round, 2.5 in the first, so no round asks for the size the cubes already
    // have.
    width += 0.5;
    for (Node* cube : cubes) {
      cube->GetLevel4Attributes()->SetFloat64(NodeSurfacePolyCube::kWidthId, width);
      // Set after the new width and before the clock starts, so marking the cubes is not part of
      // the update's time.
      cube->SetChangeFlags(Node::kChangeGeometry | Node::kChangeRebuild);
    }
    auto start = std::chrono::steady_clock::now();
    library.Update();
    updateTime += Seconds(start);
    // The cube is centred, so its largest x is half the width, 1.25 in the first round. Widths are
    // multiples of 0.5 and exact in binary, so == is sound. The flag stays false once a round has
    // failed; the last cube stands for all of them.
    rebuilt = rebuilt && cubes.back()->GetBounds(Matrix::Identity()).maximum.x == width / 2;
    start = std::chrono::steady_clock::now();
    // The nodes already hold the new width, so these builds do the same work as the update. The
    // new mesh is complete before reset frees the old one; in the first round there is none to
    // free.
    for (std::size_t i = 0; i < cubes.size(); ++i) direct[i].reset(cubes[i]->BuildGeometry(true));
    baselineTime += Seconds(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  // A round covers 1,000 cubes, so the figure in milliseconds is also the microseconds for one
  // cube.
  state.counters["update_ms"] = updateTime / iterations * 1e3;
  state.counters["baseline_ms"] = baselineTime / iterations * 1e3;
  state.counters["update_ratio"] = updateTime / baselineTime;
  if (!rebuilt) state.SkipWithError("the update did not rebuild the cubes");
}

// Both ends are included: 0 to 6 are the seven rows of Primitives().
BENCHMARK(BM_PrimitiveAtLargestCounts)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
// Ascending order matters here: the run at 25 stores the value that the other two divide by.
BENCHMARK(BM_SphereGrowth)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateOfThousandCubes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
