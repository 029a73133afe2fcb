// The tree control over trees of expanded items ten levels deep: flattening the rows as time
// per row of a 100,000-item tree against 6,250-item trees, and a full repaint of a window
// showing a 100,000-item tree against one showing a 1,000-item tree, each pair in the same
// run. Both ratios stay near 1 when the work follows the rows and the visible rows only. The
// small trees are sixteen, rebuilt in turn, so that both sides reach the same amount of
// memory and the ratio shows the work per row rather than what the caches hold.
#include <benchmark/benchmark.h>

#include <chrono>

#include "HashedSchemeServices.h"
#include "library/gui/ControlTree.h"
#include "library/gui/Window.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

using namespace QEL;

constexpr int kDepth = 10;

// Item i sits at depth i mod 10 under the latest item one level up.
void Fill(ControlTree& tree, int count) {
  tree.Clear();
  TreeItem* parents[kDepth + 1] = {tree.GetRoot()};
  for (int i = 0; i < count; ++i) {
    const int depth = i % kDepth;
    auto* item = new TreeItem(u"Node Object", 1, false, true);
    parents[depth]->AddChild(item);
    parents[depth + 1] = item;
  }
  tree.RebuildRows();
}

struct Scene {
  Scene() : application(u"TreeBench") {
    VirtualScreen::Reset();
    AttachWindowServices(&services);
    window = new Window;
    window->CreateTopLevel(Window::kPlaceAsGiven, u"Objects", RectInt{20, 20, 420, 720}, 7, false, false);
    window->Show(true);
    tree = new ControlTree(window, ControlTree::kLayoutIcons, true);
    tree->Create(0, 40, 400, 660, 0);
    window->AddControl(tree);
    tree->AddColumn(new ColumnInfo(u"Objects", 250));
    tree->AddColumn(new ColumnInfo(u"Modifiers", 100));
  }
  ~Scene() {
    delete window;
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
  }
  CWinApp application;
  HashedSchemeServices services;
  Window* window = nullptr;
  ControlTree* tree = nullptr;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RebuildRows(benchmark::State& state) {
  Scene scene;
  constexpr int kSmallTrees = 16;
  constexpr int kSmallItems = 100000 / kSmallTrees;
  ControlTree* small[kSmallTrees];
  for (ControlTree*& tree : small) {
    tree = new ControlTree(scene.window, ControlTree::kLayoutIcons, true);
    tree->Create(0, 40, 400, 660, 0);
    scene.window->AddControl(tree);
    Fill(*tree, kSmallItems);
  }
  constexpr int kRounds = 8;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (ControlTree* tree : small) tree->RebuildRows();
  }
  const double smallPerRow = Seconds(start) / (kRounds * kSmallTrees) / kSmallItems;
  for (ControlTree* tree : small) scene.window->RemoveControl(tree);
  Fill(*scene.tree, 100000);
  start = std::chrono::steady_clock::now();
  for (auto _ : state) scene.tree->RebuildRows();
  const double largePerRow = Seconds(start) / static_cast<double>(state.iterations()) / scene.tree->GetRowCount();
  state.counters["per_row_100000_vs_6250"] = largePerRow / smallPerRow;
}

double PaintSeconds(Window& window, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) window.Redraw(u"bench", Window::kRedrawAll);
  return Seconds(start) / rounds;
}

void FullPaint(benchmark::State& state) {
  Scene scene;
  Fill(*scene.tree, 1000);
  scene.tree->ScrollVertical(ControlTree::kRowPitch * 500, false);
  const double small = PaintSeconds(*scene.window, 20);
  Fill(*scene.tree, 100000);
  scene.tree->ScrollVertical(ControlTree::kRowPitch * 50000, false);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) scene.window->Redraw(u"bench", Window::kRedrawAll);
  const double large = Seconds(start) / static_cast<double>(state.iterations());
  state.counters["paint_100000_vs_1000"] = large / small;
}

BENCHMARK(RebuildRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(FullPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
