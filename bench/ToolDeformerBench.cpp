// The deformer and face tools' steps on an editable 256 x 256 quad grid (66,049 points, all
// selected with weight 1) against plain loops over the same data, timed in the same run:
// - bend_ratio: one Bend amount step with its refresh, against the same Bend formula over a
//   std::vector of the positions followed by one ComputeNormals and one UpdateMesh(false);
// - smooth_ratio: one Smooth step with the neighbour lists of its drag start, against a
//   compressed adjacency built in std::vectors from the same edges and one pass of the same
//   weights (smooth_ratio_with_refresh adds to it the ComputeNormals and UpdateMesh(false)
//   that every step of the tool includes);
// - extrude_ratio: one extrude press (kernel, copy into the edit mesh, refresh), against
//   ExtrudeFaces followed by one ComputeNormals on the same mesh;
// - <step>_growth: the time per point at 256 x 256 over the time per point at 64 x 64 (the
//   128 x 128 figure is reported beside it) for the Bend step, the Smooth step, the extrude
//   press and one bevel step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchDocument.h"
#include "library/data/CustomDataView.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/NodeRoot.h"
#include "library/tools/Tool.h"
#include "library/tools/ToolSurfaceDeformerAxis.h"
#include "library/tools/ToolSurfaceDeformerSmooth.h"
#include "library/tools/ToolSurfaceFaceTools.h"
#include "library/view/ControlView3D.h"

namespace {

using namespace QEL;

// Returns seconds as a double; the callers scale it to milliseconds or nanoseconds only when they
// fill the counters.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The hexadecimal ids of the bend, smooth, extrude and bevel tools are repeated as literals in the
// calls of Scene::Use, so a change here has to be made there too. The deformer base is registered
// ahead of Bend and Smooth, which bring no template of their own.
void RegisterClasses() {
  RegisterClass(u"Node", u"Node", ClassId::Node, -1, Node::Create, Node::BuildAttributeTemplate);
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeSurfacePolyEdit", u"Poly Edit", NodeSurfacePolyEdit::kClassId, 0x121F, NodeSurfacePolyEdit::New,
                NodeSurfacePolyEdit::BuildAttributeTemplate);
  RegisterClass(u"Tool", u"Tool", Tool::kClassId, -1, Tool::New, Tool::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformer", u"Tool Surface Deformer", 0x4400, -1, ToolSurfaceDeformer::New,
                ToolSurfaceDeformer::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformerBend", u"Bend", 0x4410, 0x2080, ToolSurfaceDeformerBend::New, nullptr);
  RegisterClass(u"ToolSurfaceDeformerSmooth", u"Smooth", 0x4480, 0x2087, ToolSurfaceDeformerSmooth::New, nullptr);
  RegisterClass(u"ToolSurfaceExtrude", u"Extrude", 0x4390, 0x2060, ToolSurfaceExtrude::New,
                ToolSurfaceExtrude::RegisterTemplate);
  RegisterClass(u"ToolSurfaceBevel", u"Bevel", 0x43B0, 0x2062, ToolSurfaceBevel::New, ToolSurfaceBevel::RegisterTemplate);
}

// Lets code that only has the document reach the tools that the scene creates and collects.
class ToolDocument : public BenchDocument {
 public:
  ManagerTool* GetToolManager() override { return &tools; }
  ManagerTool tools;
};

// Vertices are stored row by row, with point (i, j) at j * side + i. The caller receives a heap
// object, which Scene passes to SetGeometry.
CustomDataSurfacePoly* Grid(int k) {
  auto* mesh = new CustomDataSurfacePoly;
  const int side = k + 1;
  SurfaceChannel* positions = mesh->CreateChannel(0, side * side, k * k);
  mesh->GetVertices().Resize(side * side);
  mesh->GetFaces().Resize(k * k);
  for (int j = 0; j < side; ++j) {
    // A spacing of 0.01 makes the 256 grid 2.56 units wide, so the bend angles stay small.
    for (int i = 0; i < side; ++i) positions->values[j * side + i] = Vector{i * 0.01, j * 0.01, 0.0, 1.0};
  }
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) {
      const int a = j * side + i;
      // The corners run around the cell. For k = 256 the first one is 0, 1, 258, 257, and the next
      // cell shares 1 and 258 with it.
      positions->corners[j * k + i] = CornerQuad{{a, a + 1, a + side + 1, a + side}};
    }
  }
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->ComputeNormals(60.0);
  return mesh;
}

// A document with the edited grid, everything selected, in face mode, and a Front view.
struct Scene {
  // If the node yields no edit mesh, the constructor stops early with mesh null and original
  // empty. Each benchmark therefore checks mesh before it uses a tool or calls Restore.
  explicit Scene(int k) {
    BenchProgram& program = StartBenchProgram(RegisterClasses);
    program.document = &document;
    record = static_cast<CustomDataView*>(CustomDataView::Create());
    record->InitDefaultAttributes();
    record->GetAttributes()->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kFront);
    view.SetDocument(&document);
    view.SetViewRecord(record);
    view.SetRect(0, 0, 400, 400);
    root = Node::FromObject(CreateObjectOfClass(&document, nullptr, ClassId::NodeRoot));
    document.GetClassLibrary()->AddObject(root, nullptr);
    document.GetAttributes()->SetInt32(Document::kRootObjectId, root->GetObjectId());
    DataContainer& values = *document.GetAttributes();
    values.SetInt32(Tool::kEditModeId, Tool::kEditMesh);
    values.SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 3);
    node = NodeSurfacePolyEdit::FromObject(CreateObjectOfClass(&document, nullptr, NodeSurfacePolyEdit::kClassId));
    document.GetClassLibrary()->AddObject(node, nullptr);
    Node::AddChild(root, node, nullptr);
    node->SetGeometry(Grid(k));
    node->EvaluateGeometry(false);
    document.GetClassLibrary()->SetOrderDirty();
    document.GetClassLibrary()->Update();
    document.GetClassLibrary()->AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
    document.tools.CreateTools(&document);
    // Editing has to begin before the edit mesh is asked for.
    node->BeginEdit();
    mesh = node->GetEditMesh();
    if (!mesh) return;
    for (std::int32_t i = 0; i < mesh->GetFaces().GetCount(); ++i) mesh->GetFaces()[i].flags |= MeshFlags::kSelected;
    node->UpdateSelection();
    // Written after UpdateSelection, so that 1 is the value that stands whatever that call leaves
    // in the weights. The centre, normal and counts follow once flags and weights are final.
    for (std::int32_t i = 0; i < mesh->GetVertices().GetCount(); ++i) mesh->GetVertices()[i].weight = 1.0f;
    node->UpdateSelectionCenter();
    node->UpdateSelectionNormal();
    node->UpdateSelectionCounts();
    // Cloned only after the selection is complete, so the copy that Restore goes back to is the
    // selected grid and not the bare one.
    original.reset(static_cast<CustomDataSurfacePoly*>(mesh->Clone()));
  }
  // Editing ends only if it produced a mesh. The tools go while the document is alive, and the
  // program drops its pointer before the members are destroyed.
  ~Scene() {
    if (mesh) node->EndEdit();
    document.tools.CollectTools(nullptr);
    StartBenchProgram(RegisterClasses).document = nullptr;
    delete record;
  }
  // Makes the tool current and casts it without a check, so T must be the class registered under
  // classId or a base of it. Bend and Smooth are both used through ToolSurfaceDeformer.
  template <typename T>
  T* Use(std::int32_t classId) {
    Tool* tool = document.tools.FindTool(classId);
    document.tools.SetCurrentTool(tool, false);
    return static_cast<T*>(tool);
  }
  // Copies into the existing mesh object, so the mesh pointer stays valid. The weights are set
  // again here, so the result does not rest on CopyFrom carrying them.
  void Restore() {
    mesh->CopyFrom(*original);
    for (std::int32_t i = 0; i < mesh->GetVertices().GetCount(); ++i) mesh->GetVertices()[i].weight = 1.0f;
  }
  std::int32_t Points() const { return mesh ? mesh->GetChannel(0)->values.GetCount() : 0; }

  ToolDocument document;
  CustomDataView* record = nullptr;
  ControlView3D view;
  Node* root = nullptr;
  NodeSurfacePolyEdit* node = nullptr;
  CustomDataSurfacePoly* mesh = nullptr;
  std::unique_ptr<CustomDataSurfacePoly> original;
};

// The Bend of axis X without bounds, direction 0, centre at the origin.
Vector PlainBend(const Vector& p, double a) {
  // The bend is 20 * a degrees per unit of x, and theta is that angle at p.x in radians. The
  // amount must not be 0, because the radius divides by k.
  const double k = 20.0 * a;
  const double theta = p.x * k * 3.141592653589793 / 180.0;
  const double radius = 180.0 / (k * 3.141592653589793);
  const double q = p.y - radius;
  // Turns the point about a centre at height radius. For a = 0.01, k is 0.2 and the radius about
  // 286.5; the point (1, 0) gets theta = 0.0035 and lands near (1.0, 0.0017), lifted slightly
  // while keeping its length along the arc.
  return Vector{-q * std::sin(theta), q * std::cos(theta) + radius, p.z, p.w};
}

// Only ApplyAmount is timed; BendTool has read the parameters beforehand. The 0.01 must equal the
// increment BendAmountStep adds to its own amount, or the two sides bend by different angles.
double BendStep(Scene& scene, ToolSurfaceDeformer* bend) {
  const auto start = std::chrono::steady_clock::now();
  bend->ApplyAmount(&scene.view, 0.01);
  return Seconds(start);
}

// Here ReadParameters is inside the timing, unlike in BendStep, because the baseline also builds
// its adjacency anew in every iteration.
double SmoothStep(Scene& scene, ToolSurfaceDeformer* smooth) {
  const auto start = std::chrono::steady_clock::now();
  smooth->ReadParameters(&scene.view, false);
  smooth->ApplyAmount(&scene.view, 0.01);
  return Seconds(start);
}

// Each press starts from the restored grid, since otherwise it would extrude the result of the one
// before. The restore is outside the timing.
double ExtrudePress(Scene& scene, ToolSurfaceExtrude* extrude) {
  scene.Restore();
  const auto start = std::chrono::steady_clock::now();
  extrude->BeginFaceOperation(&scene.view, 0, PointInt{10, 10});
  const double took = Seconds(start);
  // Drops the undo step of the press, so that the history does not pile up over the iterations.
  // The time has already been taken.
  scene.document.GetHistory()->RemoveLatestUndo();
  return took;
}

// Steps follow one another without a restore, each adding a small amount to the same mesh.
double BevelStep(Scene&, ToolSurfaceBevel* bevel) {
  const auto start = std::chrono::steady_clock::now();
  bevel->ApplyBevel(nullptr, 0.0001);
  return Seconds(start);
}

// The axis is written before ReadParameters so that the tool reads it; 0 is the X axis that
// PlainBend computes.
ToolSurfaceDeformer* BendTool(Scene& scene) {
  auto* bend = scene.Use<ToolSurfaceDeformer>(0x4410);
  bend->GetLevel2Attributes()->SetInt32(ToolSurfaceDeformer::kAxisId, 0);
  bend->ReadParameters(&scene.view, false);
  return bend;
}

void BendAmountStep(benchmark::State& state) {
  Scene scene(256);
  if (!scene.mesh) return state.SkipWithError("no edit mesh");
  ToolSurfaceDeformer* bend = BendTool(scene);
  SurfaceChannel& positions = *scene.mesh->GetChannel(0);
  // A copy of the flat grid, taken before the first step. Every iteration bends this copy by the
  // total amount so far, so rounding does not build up from step to step.
  std::vector<Vector> plain(static_cast<std::size_t>(positions.values.GetCount()));
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = positions.values[static_cast<std::int32_t>(i)];
  std::vector<Vector> out(plain.size());
  double toolTime = 0.0, baseTime = 0.0, amount = 0.0;
  for (auto _ : state) {
    toolTime += BendStep(scene, bend);
    // Raised before the plain loop, so the first pass already has 0.01 and PlainBend never divides
    // by zero. The third pass uses 0.03, which is 0.6 degrees per unit.
    amount += 0.01;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < plain.size(); ++i) out[i] = PlainBend(plain[i], amount);
    // The bent points go back into the edit mesh, so that the normals below are computed from them
    // and the refresh does the same kind of work as the tool's.
    for (std::size_t i = 0; i < out.size(); ++i) positions.values[static_cast<std::int32_t>(i)] = out[i];
    scene.mesh->ComputeNormals(scene.node->GetSmoothingAngle());
    scene.node->UpdateMesh(false);
    baseTime += Seconds(start);
  }
  state.counters["points"] = scene.Points();
  state.counters["bend_ratio"] = baseTime > 0.0 ? toolTime / baseTime : 0.0;
  state.counters["tool_ms"] = toolTime * 1e3 / static_cast<double>(state.iterations());
  state.counters["base_ms"] = baseTime * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BendAmountStep)->Unit(benchmark::kMillisecond);

void SmoothAmountStep(benchmark::State& state) {
  Scene scene(256);
  if (!scene.mesh) return state.SkipWithError("no edit mesh");
  auto* smooth = scene.Use<ToolSurfaceDeformer>(0x4480);
  // Smoothing moves points but leaves the edges alone, so this reference and the point count hold
  // for the whole loop.
  const auto& edges = scene.mesh->GetEdges();
  const std::int32_t n = scene.Points();
  SurfaceChannel& positions = *scene.mesh->GetChannel(0);
  std::vector<Vector> out(static_cast<std::size_t>(n));
  double toolTime = 0.0, baseTime = 0.0, refreshTime = 0.0;
  for (auto _ : state) {
    toolTime += SmoothStep(scene, smooth);
    const auto start = std::chrono::steady_clock::now();
    // Degrees are counted one place to the right, so that the running sum turns them into start
    // positions. Edges 0-1 and 1-2 give 0, 1, 2, 1 and then 0, 1, 3, 4: vertex 1 owns slots 1 and
    // 2.
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
      ++offsets[static_cast<std::size_t>(edges[e].vertex0) + 1];
      ++offsets[static_cast<std::size_t>(edges[e].vertex1) + 1];
    }
    for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
    // The next free slot of each vertex. It is a copy because offsets is still needed to read the
    // lists; in the same example the adjacency fills up as 1, 0, 2, 1.
    std::vector<std::int32_t> fill(offsets.begin(), offsets.end() - 1);
    std::vector<std::int32_t> adjacency(static_cast<std::size_t>(offsets.back()));
    for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
      adjacency[static_cast<std::size_t>(fill[static_cast<std::size_t>(edges[e].vertex0)]++)] = edges[e].vertex1;
      adjacency[static_cast<std::size_t>(fill[static_cast<std::size_t>(edges[e].vertex1)]++)] = edges[e].vertex0;
    }
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t begin = offsets[static_cast<std::size_t>(i)];
      const std::int32_t count = offsets[static_cast<std::size_t>(i) + 1] - begin;
      // Each neighbour weighs beta and the point keeps 1 - count * beta, so the weights add up to
      // 1 and a point amid evenly placed neighbours stays put. The 0.005 is half the 0.01 that
      // SmoothStep passes.
      const double beta = ToolSurfaceDeformerSmooth::NeighbourWeight(count) * 0.005;
      const Vector& p = positions.values[i];
      Vector s{(1.0 - count * beta) * p.x, (1.0 - count * beta) * p.y, (1.0 - count * beta) * p.z, 1.0};
      for (std::int32_t k = 0; k < count; ++k) {
        const Vector& q = positions.values[adjacency[static_cast<std::size_t>(begin + k)]];
        s.x += beta * q.x;
        s.y += beta * q.y;
        s.z += beta * q.z;
      }
      // Results go to a separate array, so every point is averaged from unsmoothed neighbours.
      // They are never copied back: only the tool moves the mesh here.
      out[static_cast<std::size_t>(i)] = s;
    }
    benchmark::DoNotOptimize(out.data());
    baseTime += Seconds(start);
    // Timed on its own so that it can be left out of one ratio and added in the other. With 30 ms
    // for the tool, 5 for the loop and 10 for the refresh, the ratios are 6 and 2.
    const auto refreshStart = std::chrono::steady_clock::now();
    scene.mesh->ComputeNormals(scene.node->GetSmoothingAngle());
    scene.node->UpdateMesh(false);
    refreshTime += Seconds(refreshStart);
  }
  state.counters["smooth_ratio"] = baseTime > 0.0 ? toolTime / baseTime : 0.0;
  state.counters["smooth_ratio_with_refresh"] = toolTime / (baseTime + refreshTime);
  state.counters["tool_ms"] = toolTime * 1e3 / static_cast<double>(state.iterations());
  state.counters["base_ms"] = baseTime * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(SmoothAmountStep)->Unit(benchmark::kMillisecond);

void ExtrudePressStep(benchmark::State& state) {
  Scene scene(256);
  if (!scene.mesh) return state.SkipWithError("no edit mesh");
  auto* extrude = scene.Use<ToolSurfaceExtrude>(0x4390);
  double toolTime = 0.0, baseTime = 0.0;
  for (auto _ : state) {
    toolTime += ExtrudePress(scene, extrude);
    // The press has just changed the edit mesh, so it is restored again for the baseline to
    // extrude the same grid.
    scene.Restore();
    const auto start = std::chrono::steady_clock::now();
    // The result is a new mesh that belongs to this loop, and it may be null. It is deleted after
    // the clock has been read.
    CustomDataSurfacePoly* result = scene.mesh->ExtrudeFaces(true, true);
    if (result) result->ComputeNormals(scene.node->GetSmoothingAngle());
    baseTime += Seconds(start);
    delete result;
  }
  state.counters["extrude_ratio"] = baseTime > 0.0 ? toolTime / baseTime : 0.0;
  state.counters["tool_ms"] = toolTime * 1e3 / static_cast<double>(state.iterations());
  state.counters["base_ms"] = baseTime * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(ExtrudePressStep)->Unit(benchmark::kMillisecond);

// Seconds per point of each step at one grid size, the best of a few repetitions.
struct PerPoint {
  double bend = 0.0, smooth = 0.0, extrude = 0.0, bevel = 0.0;
};

// Each size gets a scene of its own. Bend and Smooth work on the same mesh in turn, while the
// extrude presses restore it themselves.
PerPoint MeasureAt(int k) {
  Scene scene(k);
  // Start values larger than any real time per point, so the first measurement replaces them.
  PerPoint best{1e9, 1e9, 1e9, 1e9};
  if (!scene.mesh) return best;
  // Read before the extrude presses change the mesh, so all four steps are divided by the size of
  // the starting grid: 4,225 points for k = 64, 16,641 for 128 and 66,049 for 256.
  const double points = scene.Points();
  ToolSurfaceDeformer* bend = BendTool(scene);
  for (int r = 0; r < 5; ++r) best.bend = std::min(best.bend, BendStep(scene, bend) / points);
  auto* smooth = scene.Use<ToolSurfaceDeformer>(0x4480);
  for (int r = 0; r < 5; ++r) best.smooth = std::min(best.smooth, SmoothStep(scene, smooth) / points);
  auto* extrude = scene.Use<ToolSurfaceExtrude>(0x4390);
  for (int r = 0; r < 3; ++r) best.extrude = std::min(best.extrude, ExtrudePress(scene, extrude) / points);
  // Clears away the last extrusion, so that the bevel begins on the plain grid.
  scene.Restore();
  auto* bevel = scene.Use<ToolSurfaceBevel>(0x43B0);
  for (int r = 0; r < 5; ++r) best.bevel = std::min(best.bevel, BevelStep(scene, bevel) / points);
  return best;
}

void GrowthPerPoint(benchmark::State& state) {
  PerPoint small, middle, large;
  for (auto _ : state) {
    small = MeasureAt(64);
    middle = MeasureAt(128);
    large = MeasureAt(256);
  }
  // A growth near 1 means the cost is linear in the points. The large grid has about 15.6 times
  // the points of the small one, so a quadratic step would show a growth of about that much.
  state.counters["bend_growth"] = large.bend / small.bend;
  state.counters["bend_growth_128"] = middle.bend / small.bend;
  state.counters["smooth_growth"] = large.smooth / small.smooth;
  state.counters["smooth_growth_128"] = middle.smooth / small.smooth;
  state.counters["extrude_growth"] = large.extrude / small.extrude;
  state.counters["extrude_growth_128"] = middle.extrude / small.extrude;
  state.counters["bevel_growth"] = large.bevel / small.bevel;
  state.counters["bevel_growth_128"] = middle.bevel / small.bevel;
  state.counters["bend_ns_per_point_256"] = large.bend * 1e9;
  state.counters["bevel_ns_per_point_256"] = large.bevel * 1e9;
}
// One iteration is enough, because MeasureAt repeats each step itself and keeps the fastest; a
// further pass would only overwrite the results.
BENCHMARK(GrowthPerPoint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
