// The tools' per-event work against plain baselines timed in the same iteration:
// - hit_test_ratio: HitTestHandles over the rotate gizmo's handles (three rings, the outline
//   and the view ring, each segment tested at its ends and along it, as the handles ask),
//   against the view's HitTestSegment over the same segments once each;
// - move_ratio/<selected>: one free move drag step of the move tool with that many selected
//   top-level nodes in a scene of 10,000, against Node::Translate on the same nodes and one
//   ClassLibrary::Update; move_us_per_node the tool's time per moved node;
// - mesh_move_ratio: one move drag step in mesh element mode over an editable mesh of 251,001
//   vertices, all selected with weight 1, against a plain loop adding the same node-frame
//   step to the same positions followed by the same refresh called directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchDocument.h"
#include "library/core/Matrix.h"
#include "library/data/CustomDataView.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
#include "library/nodes/NodeRoot.h"
#include "library/tools/Tool.h"
#include "library/tools/ToolMove.h"
#include "library/tools/ToolRotate.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace {

using namespace QEL;

// Also the largest selection MoveStepOfSelectedNodes is run with. Select indexes the cubes without
// a bounds check, so an Arg above this number would read past the end of the vector.
constexpr std::int32_t kSceneNodes = 10000;

// The steady clock never runs backwards, so the sums built from these differences cannot shrink
// when the system time is adjusted.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Handed to StartBenchProgram. The scene creates its objects by class id, so each id used with
// CreateObjectOfClass or FindTool in this file has its entry here.
void RegisterClasses() {
  RegisterClass(u"Node", u"Node", ClassId::Node, -1, Node::Create, Node::BuildAttributeTemplate);
  RegisterClass(u"NodeGroup", u"Group", ClassId::NodeGroup, -1, NodeGroup::NewObject, nullptr);
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterSurfaceBaseClasses();
  RegisterClass(u"NodeSurfacePolyCube", u"Poly Cube", NodeSurfacePolyCube::kClassId, 0x1211, NodeSurfacePolyCube::New,
                NodeSurfacePolyCube::RegisterTemplate);
  RegisterClass(u"NodeSurfacePolyEdit", u"Poly Edit", NodeSurfacePolyEdit::kClassId, 0x121F, NodeSurfacePolyEdit::New,
                NodeSurfacePolyEdit::BuildAttributeTemplate);
  RegisterClass(u"Tool", u"Tool", Tool::kClassId, -1, Tool::New, Tool::RegisterTemplate);
  RegisterClass(u"ToolMove", u"Tool Move", ToolMove::kClassId, 0x2020, ToolMove::New, ToolMove::RegisterTemplate);
  RegisterClass(u"ToolRotate", u"Tool Rotate", ToolRotate::kClassId, 0x2030, ToolRotate::New,
                ToolRotate::RegisterTemplate);
}

// Code that asks the document for its tool manager gets the member below. As a member of the
// derived class it is destroyed before the BenchDocument base.
class ToolDocument : public BenchDocument {
 public:
  ManagerTool* GetToolManager() override { return &tools; }
  ManagerTool tools;
};

// A document of cubes under the root, a Front view of 400 x 400 over it, and the tools.
struct Scene {
  // The program is given its document first, before any object is created. With count 0 the scene
  // holds the root alone, which is how MeshMoveStep uses it before adding its own node.
  explicit Scene(std::int32_t count) {
    BenchProgram& program = StartBenchProgram(RegisterClasses);
    program.document = &document;
    // The scene owns this record and deletes it in the destructor.
    record = static_cast<CustomDataView*>(CustomDataView::Create());
    record->InitDefaultAttributes();
    record->GetAttributes()->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kFront);
    view.SetDocument(&document);
    view.SetViewRecord(record);
    view.SetRect(0, 0, 400, 400);
    root = Node::FromObject(CreateObjectOfClass(&document, nullptr, ClassId::NodeRoot));
    document.GetClassLibrary()->AddObject(root, nullptr);
    document.GetAttributes()->SetInt32(Document::kRootObjectId, root->GetObjectId());
    for (std::int32_t i = 0; i < count; ++i) {
      Node* node = Node::FromObject(CreateObjectOfClass(&document, nullptr, NodeSurfacePolyCube::kClassId));
      document.GetClassLibrary()->AddObject(node, nullptr);
      Node::AddChild(root, node, nullptr);
      // The vector keeps creation order, so nodes[i] is the cube made in step i and Select(count)
      // takes the first count of them.
      nodes.push_back(node);
    }
    // The tools are objects of the document too: made before the update, so that the
    // first timed step does not sort the scene for them.
    document.tools.CreateTools(&document);
    document.GetClassLibrary()->SetOrderDirty();
    // This first update covers every new cube and runs untimed, which keeps its cost out of the
    // measured steps.
    document.GetClassLibrary()->Update();
  }
  // The tools are collected while the document still exists, and the program lets go of its
  // document before the member is destroyed, which happens after this body.
  ~Scene() {
    document.tools.CollectTools(nullptr);
    StartBenchProgram(RegisterClasses).document = nullptr;
    delete record;
  }
  // Replaces the selection instead of adding to it. The count must not exceed the number of cubes.
  void Select(std::int32_t count) {
    ClassLibrary& library = *document.GetClassLibrary();
    library.DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
    for (std::int32_t i = 0; i < count; ++i) library.AddToSelection(ClassLibrary::kSelectionNodes, nodes[i], nullptr);
    // The centre is written directly as a point (w = 1) at the origin, the same for every
    // selection size.
    document.GetAttributes()->SetVector(Tool::kSelectionCentreId, Vector{0, 0, 0, 1});
  }

  ToolDocument document;
  CustomDataView* record = nullptr;
  ControlView3D view;
  Node* root = nullptr;
  std::vector<Node*> nodes;
};

void HitTestOverTheRotateGizmo(benchmark::State& state) {
  Scene scene(1);
  scene.Select(1);
  Tool* rotate = scene.document.tools.FindTool(ToolRotate::kClassId);
  scene.document.tools.SetCurrentTool(rotate, false);
  rotate->DrawGizmo(&scene.view);
  // The pixel lies 30 pixels off the middle of the 400 x 400 view on both axes, about 42 pixels
  // from it in a straight line.
  const PointInt pixel{230, 170};
  PickRequest request;
  request.point = scene.view.PixelToWorld(pixel.x, pixel.y);
  request.pixel[0] = pixel.x;
  request.pixel[1] = pixel.y;
  // The radius comes to 18 pick pixels, 1.5 times 12, and is worked out once before the clocks
  // start.
  request.radius = scene.view.GetPickPixelSize() * 1.5 * 12.0;
  double toolTime = 0.0, baseTime = 0.0;
  std::int64_t found = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // A hundred calls per clock reading keep the cost of reading the clock small beside the work.
    // The results are added to found so that the calls cannot be dropped as unused.
    for (int repeat = 0; repeat < 100; ++repeat) found += rotate->HitTestHandles(&scene.view, pixel);
    toolTime += Seconds(start);
    start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat < 100; ++repeat) {
      // No early exit: every handle is tested even after a hit, so the baseline's work does not
      // depend on the order of the handles. It adds 1 per hit while the tool adds its return
      // value, so found is a sink and not a meaningful count.
      for (std::int32_t i = 0; i < rotate->GetHandleCount(); ++i) {
        const GizmoHandle& handle = rotate->GetHandle(i);
        found += scene.view.HitTestSegment(request, handle.p0, handle.p1, 1.0) ? 1 : 0;
      }
    }
    baseTime += Seconds(start);
  }
  benchmark::DoNotOptimize(found);
  state.counters["handles"] = rotate->GetHandleCount();
  state.counters["hit_test_ratio"] = baseTime > 0.0 ? toolTime / baseTime : 0.0;
  // Microseconds for one hit test. A total of 0.02 s over 10 iterations is 1,000 calls, which
  // gives 20.
  state.counters["tool_us"] = toolTime * 1e6 / (100.0 * static_cast<double>(state.iterations()));
  state.counters["base_us"] = baseTime * 1e6 / (100.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(HitTestOverTheRotateGizmo)->Unit(benchmark::kMicrosecond);

// The scene is built anew on each call of this function, before the loop, so neither clock sees
// the set-up.
void MoveStepOfSelectedNodes(benchmark::State& state) {
  const std::int32_t selected = static_cast<std::int32_t>(state.range(0));
  Scene scene(kSceneNodes);
  scene.Select(selected);
  Tool* move = scene.document.tools.FindTool(ToolMove::kClassId);
  scene.document.tools.SetCurrentTool(move, false);
  move->DrawGizmo(&scene.view);
  double toolTime = 0.0, baseTime = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Each iteration passes the same arguments, with a point one pixel right of the middle of the
    // view. Nothing is put back between steps, so the nodes drift on from where both sides left
    // them.
    move->OnDrag(&scene.view, PointInt{201, 200}, 1, 0, 1, 0);
    toolTime += Seconds(start);
    start = std::chrono::steady_clock::now();
    // With w = 0 this is a displacement and not a position.
    const Vector step{-0.01, 0.0, 0.0, 0.0};
    for (std::int32_t i = 0; i < selected; ++i) {
      scene.nodes[i]->Translate(step);
      // The transform flag is raised on each node before the single Update below, so that one
      // update serves the whole selection.
      scene.nodes[i]->SetChangeFlags(Node::kChangeTransform);
    }
    scene.document.GetClassLibrary()->Update();
    baseTime += Seconds(start);
  }
  state.counters["move_ratio"] = baseTime > 0.0 ? toolTime / baseTime : 0.0;
  // Divided by nodes and by steps: 0.1 s for 1,000 nodes over 20 iterations is 5 microseconds per
  // node.
  state.counters["move_us_per_node"] = toolTime * 1e6 / (static_cast<double>(selected) * state.iterations());
  state.counters["base_us_per_node"] = baseTime * 1e6 / (static_cast<double>(selected) * state.iterations());
}
BENCHMARK(MoveStepOfSelectedNodes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A k x k grid of quads in the z = 0 plane, welded and with its edges and normals.
CustomDataSurfacePoly* Grid(int k) {
  // Allocated here and returned as a raw pointer; MeshMoveStep passes it straight to SetGeometry.
  auto* mesh = new CustomDataSurfacePoly;
  const int side = k + 1;
  // The vertex records must match the channel's values in number, and the faces its corners. For k
  // = 500 that is 501 x 501 = 251,001 points and 250,000 quads.
  SurfaceChannel* positions = mesh->CreateChannel(0, side * side, k * k);
  mesh->GetVertices().Resize(side * side);
  mesh->GetFaces().Resize(k * k);
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) positions->values[j * side + i] = Vector{double(i), double(j), 0.0, 1.0};
  }
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) {
      // The cell's first corner in row order. For k = 500, cell i = 2, j = 1 gives a = 503 and the
      // corners 503, 504, 1005, 1004. Neighbouring cells name the same indices, which is what
      // welds them.
      const int a = j * side + i;
      positions->corners[j * k + i] = CornerQuad{{a, a + 1, a + side + 1, a + side}};
    }
  }
  // The edges have to exist before they can be linked to the faces.
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->ComputeNormals(60.0);
  return mesh;
}

void MeshMoveStep(benchmark::State& state) {
  Scene scene(0);
  DataContainer& values = *scene.document.GetAttributes();
  values.SetInt32(Tool::kEditModeId, Tool::kEditMesh);
  values.SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 1);
  auto* node = NodeSurfacePolyEdit::FromObject(CreateObjectOfClass(&scene.document, nullptr, NodeSurfacePolyEdit::kClassId));
  scene.document.GetClassLibrary()->AddObject(node, nullptr);
  Node::AddChild(scene.root, node, nullptr);
  node->SetGeometry(Grid(500));
  node->EvaluateGeometry(false);
  // The node was added after the scene's own update, so the library is marked and updated again
  // before editing starts.
  scene.document.GetClassLibrary()->SetOrderDirty();
  scene.document.GetClassLibrary()->Update();
  ClassLibrary& library = *scene.document.GetClassLibrary();
  library.AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  node->BeginEdit();
  CustomDataSurfacePoly* mesh = node->GetEditMesh();
  if (!mesh) {
    state.SkipWithError("no edit mesh");
    return;
  }
  // Flags and weights are written straight into the records, so the selection counts are brought
  // up to date by hand afterwards.
  for (std::int32_t i = 0; i < mesh->GetVertices().GetCount(); ++i) {
    mesh->GetVertices()[i].flags |= MeshFlags::kSelected;
    mesh->GetVertices()[i].weight = 1.0f;
  }
  node->UpdateSelectionCounts();
  Tool* move = scene.document.tools.FindTool(ToolMove::kClassId);
  scene.document.tools.SetCurrentTool(move, false);
  move->DrawGizmo(&scene.view);
  SurfaceChannel* positions = mesh->GetChannel(0);
  double toolTime = 0.0, baseTime = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    move->OnDrag(&scene.view, PointInt{201, 200}, 1, 0, 1, 0);
    toolTime += Seconds(start);
    start = std::chrono::steady_clock::now();
    const Vector step{-0.01, 0.0, 0.0, 0.0};
    Vector* p = positions->values.GetItems();
    const MeshVertex* records = mesh->GetVertices().GetItems();
    for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
      // With weight 1 and p.w = 1 the factor is 1 and x drops by 0.01 per step. A point of weight
      // 0 would stay where it is.
      const double w = records[i].weight * p[i].w;
      p[i].x += step.x * w;
      p[i].y += step.y * w;
      p[i].z += step.z * w;
    }
    // The normals depend on the moved positions, so they are recomputed before the node's mesh and
    // previews are updated.
    mesh->ComputeNormals(node->GetSmoothingAngle());
    node->UpdateMesh(false);
    node->UpdateMirrorPreview();
    node->UpdateSubdivisionPreview();
    node->UpdateSelectionCounts();
    baseTime += Seconds(start);
  }
  node->EndEdit();
  state.counters["vertices"] = positions->values.GetCount();
  state.counters["mesh_move_ratio"] = baseTime > 0.0 ? toolTime / baseTime : 0.0;
  state.counters["tool_ms"] = toolTime * 1e3 / static_cast<double>(state.iterations());
  state.counters["base_ms"] = baseTime * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(MeshMoveStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
