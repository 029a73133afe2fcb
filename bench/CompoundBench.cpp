// Regeneration of the compounds against the plain duplicates they are made of, each ratio
// against a baseline timed in the same run over the same source and making the same output:
// - a cubic array of 20 x 20 x 20 copies of a 1,000-face box, against 8,000 instances of that
//   source made by hand: one instance of it and 8,000 Duplicate calls of that instance, as
//   the array's copies are instances sharing the source's mesh (cubic_ratio);
// - circular arrays of 1,000, 3,000 and 9,000 copies of the same 1,000-face box (its
//   10,000,000 copied faces allow an array at most 9,861 copies of it) against as many
//   instances made by hand (circular_ratio), and the time per copy of each over that of the
//   smallest (circular_growth, 1.0 = linear);
// - one evaluation of a scene of 100 instance compounds of a 10,000-face box, against 100
//   Duplicate calls (instance_ratio);
// - the volume test of a 100 x 100 x 100 grid inside a closed 10,000-face box, against as
//   many direct RayCast calls on its mesh as the test cast rays (volume_ratio, rays).
// Each also reports its absolute times and the peak memory of the process so far. The array
// rows keep the heap and start each side from a merged one (ConsolidateHeap).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchDocument.h"
#include "library/core/ClassIds.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshAccelerator.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/NodeRoot.h"
#include "library/nodes/compounds/MeshVolumeTest.h"
#include "library/nodes/compounds/NodeCompoundArrayCircular.h"
#include "library/nodes/compounds/NodeCompoundArrayCubic.h"
#include "library/nodes/compounds/NodeCompoundInstance.h"
#include "library/nodes/generators/NodeSurfacePolyInstance.h"

namespace {

using namespace QEL;

// While alive, memory that is freed stays with the process (mesh arrays come from the heap
// and the heap is not handed back), as it does once earlier rows have grown the heap. Without
// it a row run alone gives its baseline, which holds all its duplicates at once, freshly
// mapped pages every round, while the regeneration, which frees each old copy before making
// its new one, reuses its own.
class KeptHeap {
 public:
  KeptHeap() {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKept);
  }
  ~KeptHeap() {
    mallopt(M_MMAP_THRESHOLD, kDefault);
    mallopt(M_TRIM_THRESHOLD, kDefault);
  }
  KeptHeap(const KeptHeap&) = delete;
  KeptHeap& operator=(const KeptHeap&) = delete;

 private:
  static constexpr int kLargestHeapBlock = 32 << 20;
  static constexpr int kKept = 1 << 30;
  static constexpr int kDefault = 128 << 10;
};

// The heap merges the small blocks freed before it only when a large block is next asked
// for: the array's one full duplicate of its source would pay for the frees of the untimed
// clean-up before it, where the baseline, which asks for small blocks only, would not. Each
// clean-up ends with the merge, so that both sides start from the same heap.
void ConsolidateHeap() {
  void* large = malloc(1 << 20);
  benchmark::DoNotOptimize(large);
  free(large);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The process's peak resident memory so far, in MiB.
double PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

CustomDataSurfacePoly* BoxMesh(int n);

// A generated box: it builds its mesh again whenever it is rebuilt.
class BoxSurface : public NodeSurfacePoly {
 public:
  static constexpr std::int32_t kClassId = 0x15F2;
  static BaseClass* Make() { return new BoxSurface; }
  std::int32_t GetClassId() const override { return kClassId; }
  CustomData* BuildGeometry(bool) override { return BoxMesh(side); }
  static inline int side = 4;
};

void RegisterCompoundClasses() {
  Noise::RegisterTemplate();
  RegisterClass(u"Node", u"Node", ClassId::Node, -1, Node::Create, Node::BuildAttributeTemplate);
  RegisterClass(u"NodeGroup", u"Group", ClassId::NodeGroup, -1, NodeGroup::NewObject, nullptr);
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterClass(u"NodeSurface", u"Surface", 0x1500, -1, NodeSurface::Create, NodeSurface::BuildAttributeTemplate);
  RegisterClass(u"NodeSurfacePoly", u"Poly Surface", NodeSurfacePoly::kClassId, -1, NodeSurfacePoly::Create,
                NodeSurfacePoly::BuildAttributeTemplate);
  RegisterClass(u"NodeSurfacePolyInstance", u"Poly Instance", NodeSurfacePolyInstance::kClassId, -1,
                NodeSurfacePolyInstance::New, NodeSurfacePolyInstance::RegisterTemplate);
  RegisterClass(u"BoxSurface", u"Box", BoxSurface::kClassId, -1, BoxSurface::Make, nullptr);
  RegisterClass(u"NodeCompoundInstance", u"Instance", NodeCompoundInstance::kClassId, 0x1281,
                NodeCompoundInstance::NewObject, NodeCompoundInstance::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundArrayCubic", u"Array Cubic", NodeCompoundArrayCubic::kClassId, 0x1288,
                NodeCompoundArrayCubic::NewObject, NodeCompoundArrayCubic::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundArrayCircular", u"Array Circular", NodeCompoundArrayCircular::kClassId, 0x1289,
                NodeCompoundArrayCircular::NewObject, NodeCompoundArrayCircular::BuildAttributeTemplate);
}

BenchProgram& Setup() { return StartBenchProgram(RegisterCompoundClasses); }

// A closed box of 6 n^2 quads, welded.
CustomDataSurfacePoly* BoxMesh(int n) {
  auto* mesh = new CustomDataSurfacePoly;
  const int perSide = (n + 1) * (n + 1);
  SurfaceChannel* positions = mesh->CreateChannel(0, 6 * perSide, 6 * n * n);
  mesh->GetVertices().Resize(6 * perSide);
  mesh->GetFaces().Resize(6 * n * n);
  int face = 0;
  for (int side = 0; side < 6; ++side) {
    const int axis = side / 2;
    const double level = side % 2 ? 1.0 : -1.0;
    for (int v = 0; v <= n; ++v) {
      for (int u = 0; u <= n; ++u) {
        const double a = -1.0 + 2.0 * u / n, b = -1.0 + 2.0 * v / n;
        Vector p{0, 0, 0, 1};
        double* c[3] = {&p.x, &p.y, &p.z};
        *c[axis] = level;
        *c[(axis + 1) % 3] = a;
        *c[(axis + 2) % 3] = b;
        positions->values[side * perSide + v * (n + 1) + u] = p;
      }
    }
    for (int v = 0; v < n; ++v) {
      for (int u = 0; u < n; ++u) {
        const int p0 = side * perSide + v * (n + 1) + u;
        const int q[4] = {p0, p0 + 1, p0 + n + 2, p0 + n + 1};
        CornerQuad& quad = positions->corners[face++];
        for (int k = 0; k < 4; ++k) quad.c[k] = side % 2 ? q[k] : q[3 - k];
      }
    }
  }
  mesh->WeldVertices(1e-9, true);
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->ComputeNormals(60.0);
  return mesh;
}

struct Scene {
  explicit Scene(int boxSide) {
    Setup().document = &document;
    root = Node::FromObject(CreateObjectOfClass(&document, nullptr, ClassId::NodeRoot));
    document.GetClassLibrary()->AddObject(root, nullptr);
    document.GetAttributes()->SetInt32(Document::kRootObjectId, root->GetObjectId());
    BoxSurface::side = boxSide;
    source = Node::FromObject(CreateObjectOfClass(&document, nullptr, BoxSurface::kClassId));
    document.GetClassLibrary()->AddObject(source, nullptr);
    // The base mesh only: each copy carries whatever meshes the source holds.
    source->SetGeometry(BoxMesh(boxSide));
  }
  ~Scene() { Setup().document = nullptr; }

  Node* AddCompound(std::int32_t classId) {
    Node* compound = Node::FromObject(CreateObjectOfClass(&document, nullptr, classId));
    document.GetClassLibrary()->AddObject(compound, nullptr);
    Node::AddChild(root, compound, nullptr);
    return compound;
  }

  // The time of count plain duplicates of the source, removed again untimed.
  double DuplicateTime(std::int32_t count) {
    std::vector<BaseClass*> copies;
    copies.reserve(count);
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < count; ++i) copies.push_back(source->Duplicate(&document, nullptr, true));
    const double time = Seconds(start);
    for (BaseClass* copy : copies) document.GetClassLibrary()->RemoveObject(copy, nullptr);
    return time;
  }

  // The time of count instances of the source made as a user makes them, one instance of the
  // source and plain duplicates of it: the copies an array makes. Removed again untimed.
  double InstanceTime(std::int32_t count) {
    std::vector<BaseClass*> copies;
    copies.reserve(count);
    const auto start = std::chrono::steady_clock::now();
    Node* instance = source->CreateInstance(source, nullptr);
    if (!instance) return 0.0;
    for (std::int32_t i = 0; i < count; ++i) copies.push_back(instance->Duplicate(&document, nullptr, true));
    const double time = Seconds(start);
    for (BaseClass* copy : copies) document.GetClassLibrary()->RemoveObject(copy, nullptr);
    document.GetClassLibrary()->RemoveObject(instance, nullptr);
    ConsolidateHeap();
    return time;
  }

  BenchDocument document;
  Node* root = nullptr;
  Node* source = nullptr;
};

// The source goes under the compound as its bound child; the copies of the last
// regeneration stay until the next one clears them.
void Bind(Node* compound, Node* source) {
  Node::AddChild(compound, source, nullptr);
  compound->BindSourcesToChildren();
}

void BM_CubicArray(benchmark::State& state) {
  const KeptHeap kept;
  Scene scene(13);
  Node* array = scene.AddCompound(NodeCompoundArrayCubic::kClassId);
  Bind(array, scene.source);
  DataContainer* values = array->GetAttributeGroup(0x300);
  for (std::int32_t id : {NodeCompoundArrayCubic::kWidthCountId, NodeCompoundArrayCubic::kHeightCountId,
                          NodeCompoundArrayCubic::kDepthCountId})
    values->SetInt32(id, 20);
  // One untimed round first: otherwise the first regeneration alone maps the pages that
  // every later round, and each baseline, then reuses.
  array->Regenerate(true);
  array->ClearGenerated();
  scene.InstanceTime(8000);
  double regenerate = 0.0, baseline = 0.0;
  std::int32_t copies = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    array->Regenerate(true);
    regenerate += Seconds(start);
    state.PauseTiming();
    copies = array->GetGeneratedCount();
    array->ClearGenerated();
    ConsolidateHeap();
    state.ResumeTiming();
    baseline += scene.InstanceTime(8000);
  }
  state.counters["copies"] = copies;
  state.counters["regenerate_ms"] = 1e3 * regenerate / state.iterations();
  state.counters["instances_ms"] = 1e3 * baseline / state.iterations();
  state.counters["cubic_ratio"] = regenerate / baseline;
  state.counters["peak_mib"] = PeakMemory();
}
BENCHMARK(BM_CubicArray)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CircularArray(benchmark::State& state) {
  const KeptHeap kept;
  const std::int32_t sizes[] = {1000, 3000, 9000};
  double perCopy[3] = {};
  double ratio[3] = {};
  Scene scene(13);
  Node* array = scene.AddCompound(NodeCompoundArrayCircular::kClassId);
  Bind(array, scene.source);
  DataContainer* values = array->GetAttributeGroup(0x300);
  values->SetInt32(NodeCompoundArrayCircular::kCountId, 125);
  values->SetInt32(NodeCompoundArrayCircular::kRingCountId, 8);
  for (auto _ : state) {
    for (int s = 0; s < 3; ++s) {
      values->SetInt32(NodeCompoundArrayCircular::kLayerCountId, sizes[s] / 1000);
      const auto start = std::chrono::steady_clock::now();
      array->Regenerate(true);
      const double regenerate = Seconds(start);
      if (array->GetGeneratedCount() != sizes[s]) {
        state.SkipWithError("the array made fewer copies than asked");
        return;
      }
      array->ClearGenerated();
      ConsolidateHeap();
      const double baseline = scene.InstanceTime(sizes[s]);
      perCopy[s] += regenerate / sizes[s];
      ratio[s] += regenerate / baseline;
    }
  }
  for (int s = 0; s < 3; ++s) {
    const std::string size = std::to_string(sizes[s]);
    state.counters["circular_ratio_" + size] = ratio[s] / state.iterations();
    state.counters["per_copy_us_" + size] = 1e6 * perCopy[s] / state.iterations();
    state.counters["circular_growth_" + size] = perCopy[s] / perCopy[0];
  }
  state.counters["peak_mib"] = PeakMemory();
}
BENCHMARK(BM_CircularArray)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InstanceScene(benchmark::State& state) {
  const KeptHeap kept;
  Scene scene(41);
  std::vector<Node*> instances;
  Node* holder = scene.AddCompound(ClassId::NodeGroup);
  Node::AddChild(holder, scene.source, nullptr);
  for (int i = 0; i < 100; ++i) {
    Node* instance = scene.AddCompound(NodeCompoundInstance::kClassId);
    // Each instance takes the source through its link; the source stays under the group.
    instance->GetSourceEntry(NodeCompound::kSourceObjectId, 0)->GetLink(Node::kSourceLinkId)->SetTarget(
        &scene.document, scene.source->GetObjectId());
    instances.push_back(instance);
  }
  ClassLibrary& library = *scene.document.GetClassLibrary();
  library.Update();
  scene.DuplicateTime(100);
  double evaluate = 0.0, baseline = 0.0;
  for (auto _ : state) {
    for (Node* instance : instances) instance->SetChangeFlags(BaseClass::kAllChanged);
    const auto start = std::chrono::steady_clock::now();
    library.Update();
    evaluate += Seconds(start);
    baseline += scene.DuplicateTime(100);
  }
  state.counters["objects"] = library.GetObjectCount();
  state.counters["evaluate_ms"] = 1e3 * evaluate / state.iterations();
  state.counters["duplicate_ms"] = 1e3 * baseline / state.iterations();
  state.counters["instance_ratio"] = evaluate / baseline;
  state.counters["peak_mib"] = PeakMemory();
}
BENCHMARK(BM_InstanceScene)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VolumeTest(benchmark::State& state) {
  CustomDataSurfacePoly* mesh = BoxMesh(41);
  mesh->BuildAccelerator();
  const BoundingBox bounds = mesh->GetBounds(Matrix::Identity());
  const Vector& lo = bounds.minimum;
  const Vector& hi = bounds.maximum;
  const int n = 100;
  const double sx = (hi.x - lo.x) / n, sy = (hi.y - lo.y) / n, sz = (hi.z - lo.z) / n;
  double test = 0.0, baseline = 0.0;
  std::int64_t rays = 0, inside = 0;
  const Matrix identity = Matrix::Identity();
  for (auto _ : state) {
    MeshVolumeTest column(*mesh->GetAccelerator());
    inside = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        column.CastColumn(lo.x + (i + 0.5) * sx, lo.y + (j + 0.5) * sy, lo.z, hi.z);
        for (int k = 0; k < n; ++k) inside += column.Contains(lo.z + (k + 0.5) * sz);
      }
    }
    test += Seconds(start);
    rays = column.GetRayCount();
    const std::int64_t perColumn = rays / (n * n);
    std::int64_t hits = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double x = lo.x + (i + 0.5) * sx, y = lo.y + (j + 0.5) * sy;
        for (std::int64_t r = 0; r < perColumn; ++r) {
          double best = 1e30;
          std::int32_t face = -1;
          const double z = lo.z - 0.01 + r * 0.5;
          hits += mesh->RayCast(identity, identity, Vector{x, y, z, 1}, Vector{x, y, hi.z + 0.01, 1}, &best, &face);
        }
      }
    }
    baseline += Seconds(start);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rays"] = static_cast<double>(rays);
  state.counters["cells_inside"] = static_cast<double>(inside);
  state.counters["volume_ms"] = 1e3 * test / state.iterations();
  state.counters["raycast_ms"] = 1e3 * baseline / state.iterations();
  state.counters["volume_ratio"] = test / baseline;
  state.counters["peak_mib"] = PeakMemory();
  delete mesh;
}
BENCHMARK(BM_VolumeTest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
