// The main frame's first layout at 1920 x 1080 on the virtual screen: one drag step of the
// quad's vertical bar (layout, the cells' new rectangles, their back buffers and synchronous
// repaints) as a ratio to one plain repaint of the four views and the quad's splitter window;
// and a whole rebuild of the layout (old tree down, new tree made, laid out and painted) as a
// ratio to one plain repaint of every window of the layout, both measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "library/gui/CWinFrameGroup.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/FrameQuad.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

using namespace QEL;

struct BenchServices final : WindowServices {
  CWnd* GetMainFrameWindow() const override { return frame; }
  ManagerWindow* GetWindowRegistry() const override { return registry; }
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override {
    colorRef = static_cast<std::uint32_t>(key * 2654435761u) & 0xFFFFFF;
    return true;
  }
  CWnd* frame = nullptr;
  ManagerWindow* registry = nullptr;
};

struct Scene {
  Scene() {
    VirtualScreen::Reset();
    services.registry = &registry;
    AttachWindowServices(&services);
    frame = new CQELWinMainFrame;
    services.frame = frame;
    frame->CreateFrame(u"Vantor");
    frame->ShowWindow(SW_SHOW);
    frame->GetRootFrame()->SetRect(RectInt{0, 0, 1920, 1080});
    VirtualScreen::Pump();
  }
  ~Scene() {
    frame->DestroyWindow();
    VirtualScreen::Pump();
    AttachWindowServices(nullptr);
    VirtualScreen::Reset();
  }
  FrameQuad* Quad() const { return dynamic_cast<FrameQuad*>(frame->GetViewAreaFrame()); }
  // Every window and splitter window repainted at once, without any layout.
  void RepaintViews() const {
    FrameQuad* quad = Quad();
    for (std::int32_t i = 0; i < 4; ++i) quad->GetCell(i).frame->GetNativeWindow()->RedrawWindow();
    quad->GetNativeWindow()->RedrawWindow();
  }
  void RepaintAll() const {
    for (std::int32_t i = 0; i < registry.GetWindowCount(); ++i) registry.GetWindow(i)->GetNativeWindow()->RedrawWindow();
    Repaint(frame->GetRootFrame());
  }
  static void Repaint(Frame* frame) {
    if (!frame || frame->GetKind() == Frame::kWindow) return;
    frame->GetNativeWindow()->RedrawWindow();
    if (auto* group = dynamic_cast<FrameGroup*>(frame)) {
      for (std::int32_t i = 0; i < group->GetItemCount(); ++i) Repaint(group->GetItem(i).frame);
    }
  }

  CWinApp application{u"FrameLayoutBench"};
  ManagerWindow registry;
  BenchServices services;
  CQELWinMainFrame* frame = nullptr;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SplitterDragStep(benchmark::State& state) {
  Scene scene;
  constexpr int kRepaints = 5;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepaints; ++i) scene.RepaintViews();
  const double repaint = Seconds(start) / kRepaints;
  FrameQuad* quad = scene.Quad();
  CWnd* splitter = quad->GetNativeWindow();
  const std::int32_t x = quad->GetSplitX() + 2;
  const std::int32_t y = quad->GetSplitY() / 2;
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  std::int64_t steps = 0;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + (steps % 2 ? 0 : 8), y));
    ++steps;
  }
  const double step = Seconds(start) / static_cast<double>(steps);
  splitter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  state.counters["drag_step_vs_repaint"] = step / repaint;
}

void WholeLayout(benchmark::State& state) {
  Scene scene;
  constexpr int kRepaints = 3;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepaints; ++i) scene.RepaintAll();
  const double repaint = Seconds(start) / kRepaints;
  std::int64_t builds = 0;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    scene.frame->BuildLayout(0, 0, CQELWinMainFrame::kViewQuad);
    VirtualScreen::Pump();
    ++builds;
  }
  const double build = Seconds(start) / static_cast<double>(builds);
  state.counters["layout_vs_repaint"] = build / repaint;
}

BENCHMARK(SplitterDragStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(WholeLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
