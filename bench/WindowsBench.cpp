// Two measures of the application's windows, each against a plain baseline timed in the same
// run over the same nodes (groups three wide, about ten deep, a tag on every fourth node):
// - an objects-manager update (the rows recreated from the scene and laid out, then one
//   paint), against a plain walk that makes the same TreeItem and TreeListItem objects with
//   names, icons and flags (rebuild_ratio, target at most 2); rebuild_per_node_growth is the
//   time per node over that of the smallest scene (1.0 = linear);
// - a rebuild of the animation window's controller tree over the same nodes with every
//   X-Form track keyed (the rows made, flattened and the tracks collected), against a plain
//   walk that makes a TreeItem for each of the same rows (tree_ratio, target at most 2;
//   tree_per_node_growth as above);
// - fitting a view to all nodes, against a loop that reads each node's cached bounds and
//   world matrix and unites the eight transformed corners (frame_ratio, target at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "GroupTree.h"
#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "application/windows/WindowManagerNodes.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/QuickSort.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/NodeQueries.h"
#include "library/gui/TreeItem.h"
#include "library/nodes/Node.h"
#include "library/view/ControlTreeNode.h"
#include "library/view/ViewFraming.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

using QEL::DocumentScene;
using QEL::Node;

// Divisor of the growth counters. This size has to run before the larger ones, because they read
// the per-node time it leaves in a global.
constexpr std::int64_t kSmallestScene = 5000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The services the library asks for, reduced to a template registry and a current document. Member
// initialisers run before the constructor body, so templates is already set when AttachServices
// makes this object reachable.
struct Program : QEL::ProgramServices {
  Program() {
    QEL::AttachServices(this);
    QEL::RegisterCustomDataKinds(nullptr);
    QEL::RegisterAllClasses();
    QEL::AttachNodeQueries(&QEL::Node::GetObjectModelQueries());
  }
  QEL::TemplateRegistry* GetTemplateRegistry() const override { return templates; }
  QEL::Document* GetCurrentDocument() const override { return document; }
  QEL::TemplateRegistry* templates = new QEL::TemplateRegistry;
  // Not owned. BuildScene points it at the scene it returns, whose lifetime is the caller's.
  QEL::Document* document = nullptr;
};

// The static local runs the registrations once, on the first call, however many times the
// benchmarks are entered.
Program& TheProgram() {
  static Program program;
  return program;
}

// Every node gets a unit box; every fourth a tag.
std::unique_ptr<DocumentScene> BuildScene(std::int64_t nodes) {
  // Fetched first because the classes must be registered before CreateObjectOfClass is called
  // below.
  Program& program = TheProgram();
  auto document = std::make_unique<DocumentScene>(DocumentScene::kUser);
  document->InitDefaults();
  DocumentScene maker(DocumentScene::kUser);
  QEL::BaseClass* root = bench::Adopt(QEL::CreateObjectOfClass(&maker, nullptr, 0x1F00), *document);
  document->GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
  // Carries the id counter over from maker, so that ids given out by the document continue after
  // the root's.
  document->GetClassLibrary()->SetNextObjectId(maker.GetClassLibrary()->GetNextObjectId());
  bench::AddGroupTree(*document, Node::FromObject(root), nodes);
  QEL::ClassLibrary* objects = document->GetClassLibrary();
  // Taken before the loop, so that tags adopted during it cannot lengthen the walk.
  const std::int32_t count = objects->GetObjectCount();
  DocumentScene tagMaker(DocumentScene::kUser);
  // The tags are numbered from the document's next free id, which keeps them apart from the nodes'
  // ids. The counter is handed back after the loop.
  tagMaker.GetClassLibrary()->SetNextObjectId(objects->GetNextObjectId());
  for (std::int32_t i = 0; i < count; ++i) {
    Node* node = Node::FromObject(objects->GetObject(i));
    if (!node || node->IsRoot() || node->IsTag()) continue;
    QEL::DataContainer* group = node->GetNodeGroup();
    group->SetVector(Node::kBoundsMinimumId, QEL::Vector{-0.5, -0.5, -0.5, 1.0});
    group->SetVector(Node::kBoundsMaximumId, QEL::Vector{0.5, 0.5, 0.5, 1.0});
    group->SetBool(Node::kBoundsValidId, true);
    // The test is on the library index, not on a count of nodes: 0, 4 and 8 qualify, and an index
    // that falls on a skipped object gives no tag.
    if (i % 4 == 0) {
      Node* tag = Node::FromObject(bench::Adopt(QEL::CreateObjectOfClass(&tagMaker, nullptr, 0x1810), *document));
      if (tag) Node::AddTag(node, tag, nullptr);
    }
  }
  objects->SetNextObjectId(tagMaker.GetClassLibrary()->GetNextObjectId());
  program.document = document.get();
  return document;
}

// The rows the manager makes, made by hand.
void PlainRows(Node* node, QEL::TreeItem* item) {
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
    Node* child = node->GetChild(i);
    auto* row = new QEL::TreeItem(child->GetName(), child->GetIconId(), child->IsSelected(), child->IsExpanded());
    for (std::int32_t t = 0; t < child->GetTagCount(); ++t) {
      Node* tag = child->GetTag(t);
      auto* cell = new QEL::TreeListItem(tag->GetName(), tag->GetIconId(), tag->IsSelected());
      cell->SetObject(tag);
      row->AddCell(cell);
    }
    row->SetObject(child);
    item->AddChild(row);
    PlainRows(child, row);
  }
}

// Outlives the single run, since each scene size is a separate call. Zero means the smallest scene
// has not been measured, and the growth counter is then left out.
double smallestRebuildPerNode = 0;

void BM_ObjectsManagerRebuild(benchmark::State& state) {
  VirtualScreen::Reset();
  const std::unique_ptr<DocumentScene> scene = BuildScene(state.range(0));
  auto* window = new QEL::WindowManagerNodes(nullptr);
  window->SetSize(400, 700);
  // Handles what creating and sizing the window have queued, so that it is not charged to the
  // first iteration.
  VirtualScreen::Pump();
  Node* root = Node::FromObject(scene->GetRootNode());
  double rebuild = 0;
  double plain = 0;
  for (auto _ : state) {
    // The two halves are timed by hand into separate sums, because the framework's own time covers
    // both together.
    auto start = std::chrono::steady_clock::now();
    window->OnMessage(QEL::MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
    VirtualScreen::Pump();
    rebuild += Seconds(start);
    start = std::chrono::steady_clock::now();
    auto rows = std::make_unique<QEL::TreeItem>(QEL::String(), -1, false, true);
    PlainRows(root, rows.get());
    // Reading the result through DoNotOptimize keeps the compiler from dropping the baseline's
    // work.
    benchmark::DoNotOptimize(rows->GetChildCount());
    // Freed before the clock is read, so the baseline pays for destroying its rows as well as for
    // making them.
    rows.reset();
    plain += Seconds(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  // Seconds per iteration and per requested node. For example, 0.5 s over 10 iterations of 5000
  // nodes is 0.05 s each, or 10 microseconds a node; 12 microseconds at 20000 nodes would then
  // give a growth of 1.2.
  const double perNode = rebuild / iterations / static_cast<double>(state.range(0));
  if (state.range(0) == kSmallestScene) smallestRebuildPerNode = perNode;
  state.counters["rebuild_ms"] = rebuild / iterations * 1e3;
  state.counters["plain_ms"] = plain / iterations * 1e3;
  // Both sums cover the same iterations, so the iteration count cancels out.
  state.counters["rebuild_ratio"] = rebuild / plain;
  if (smallestRebuildPerNode > 0) state.counters["rebuild_per_node_growth"] = perNode / smallestRebuildPerNode;
  // The window goes first, then the document pointer is cleared, and the scene itself is freed
  // only when the function returns. The pointer is therefore never left on a freed scene.
  delete window;
  TheProgram().document = nullptr;
  VirtualScreen::Reset();
}
BENCHMARK(BM_ObjectsManagerRebuild)->Arg(kSmallestScene)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// The controller tree's rows of a container, made by hand.
void PlainValueRows(QEL::DataContainer* container, QEL::TreeItem* item) {
  QEL::Array<QEL::Data*> values;
  // A missing container or a failed Collect adds no rows.
  if (!container || !container->Collect(values)) return;
  // Puts the rows in ascending order of id. The sort is part of the baseline's time.
  QEL::QuickSort(values.GetItems(), values.GetCount(),
                 [](const QEL::Data* a, const QEL::Data* b) { return a->GetId() < b->GetId(); });
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    QEL::Data* value = values[i];
    const std::int32_t kind = value->GetKind();
    if (kind == QEL::DataKindContainer && !value->IsExternal()) {
      // The row is made before the contents are known, so a container with nothing animatable in
      // it still shows as an empty row.
      auto* row = new QEL::TreeItem(QEL::String(), 182, false, false);
      item->AddChild(row);
      PlainValueRows(value->GetContainer(), row);
      continue;
    }
    if (!value->IsAnimatable()) continue;
    QEL::TreeItem* parent = item;
    std::int32_t tracks = 1;
    // A vector or colour gets a row of its own with up to 3 or 4 track rows under it, even when it
    // has no track. A single-valued kind puts its one track straight under item. A vector with
    // tracks 0 and 2 gives one parent row and two track rows.
    if (kind == QEL::DataKindVector || kind == QEL::DataKindColor) {
      parent = new QEL::TreeItem(QEL::String(), 181, false, false);
      item->AddChild(parent);
      tracks = kind == QEL::DataKindVector ? 3 : 4;
    } else if (kind < QEL::DataKindBool || kind > QEL::DataKindFloat64) {
      continue;
    }
    for (std::int32_t t = 0; t < tracks; ++t) {
      // A component without a track returns null and gets no row.
      if (QEL::AnimationTrack* track = value->GetTrack(t)) {
        parent->AddChild(new QEL::TreeItem(track->GetName(), 179, false, true));
      }
    }
  }
}

// One index runs over the tags and then the children: with 2 tags and 3 children, 0 and 1 are tags
// and 2 to 4 are children 0 to 2. Tags get full rows here and are descended into, unlike in
// PlainRows.
void PlainControllerRows(Node* node, QEL::TreeItem* item) {
  for (std::int32_t i = 0; i < node->GetTagCount() + node->GetChildCount(); ++i) {
    Node* next = i < node->GetTagCount() ? node->GetTag(i) : node->GetChild(i - node->GetTagCount());
    auto* row = new QEL::TreeItem(next->GetName(), next->GetIconId(), false, true);
    item->AddChild(row);
    PlainValueRows(next->GetAttributeTree(), row);
    PlainControllerRows(next, row);
  }
}

double smallestTreePerNode = 0;

void BM_ControllerTreeRebuild(benchmark::State& state) {
  VirtualScreen::Reset();
  const std::unique_ptr<DocumentScene> scene = BuildScene(state.range(0));
  QEL::ClassLibrary* objects = scene->GetClassLibrary();
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    Node* node = Node::FromObject(objects->GetObject(i));
    // Keyed before the loop, so the rebuilds find the tracks and the cost of making keys is not
    // timed. Nodes without X-Form attributes are passed over.
    if (node && !node->IsRoot() && node->GetXFormAttributes()) node->GetXFormAttributes()->AddKey(1, false);
  }
  auto* window = new QEL::WindowAnimation(nullptr, false);
  Node* root = Node::FromObject(scene->GetRootNode());
  double rebuild = 0;
  double plain = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Called directly with no Pump after it, so this time does not include handling screen
    // messages.
    window->RebuildTree();
    rebuild += Seconds(start);
    start = std::chrono::steady_clock::now();
    auto rows = std::make_unique<QEL::TreeItem>(QEL::String(), -1, false, true);
    PlainControllerRows(root, rows.get());
    benchmark::DoNotOptimize(rows->GetChildCount());
    rows.reset();
    plain += Seconds(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  const double perNode = rebuild / iterations / static_cast<double>(state.range(0));
  if (state.range(0) == kSmallestScene) smallestTreePerNode = perNode;
  state.counters["tree_ms"] = rebuild / iterations * 1e3;
  state.counters["plain_ms"] = plain / iterations * 1e3;
  state.counters["tree_ratio"] = rebuild / plain;
  if (smallestTreePerNode > 0) state.counters["tree_per_node_growth"] = perNode / smallestTreePerNode;
  delete window;
  TheProgram().document = nullptr;
  VirtualScreen::Reset();
}
BENCHMARK(BM_ControllerTreeRebuild)->Arg(kSmallestScene)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_FrameObjects(benchmark::State& state) {
  const std::unique_ptr<DocumentScene> scene = BuildScene(state.range(0));
  QEL::CustomDataView* view = scene->GetView(0);
  if (!view) {
    // Marks the run as failed and leaves before the loop, so no counters are reported.
    state.SkipWithError("no view");
    return;
  }
  // Set once, outside the timing, so that every iteration fits the same type of view.
  view->GetAttributes()->SetInt32(QEL::CustomDataView::kViewTypeId, QEL::CustomDataView::kFront);
  QEL::ClassLibrary* objects = scene->GetClassLibrary();
  double frame = 0;
  double plain = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(QEL::FrameViewObjects(*scene, *view, true));
    frame += Seconds(start);
    start = std::chrono::steady_clock::now();
    // Made anew in each iteration, so that no bounds carry over from the one before.
    QEL::BoundingBox united;
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      Node* node = Node::FromObject(objects->GetObject(i));
      if (!node) continue;
      // A copy, because Transform changes the box in place and the node's cached bounds must stay
      // as they are for the next iteration.
      QEL::BoundingBox box = node->GetCachedBounds();
      box.Transform(node->GetWorldMatrix());
      united.Merge(box);
    }
    benchmark::DoNotOptimize(united.maximum.x);
    plain += Seconds(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = frame / iterations * 1e3;
  state.counters["plain_ms"] = plain / iterations * 1e3;
  state.counters["frame_ratio"] = frame / plain;
  TheProgram().document = nullptr;
}
// Only one size is run, so there is no growth counter here.
BENCHMARK(BM_FrameObjects)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
