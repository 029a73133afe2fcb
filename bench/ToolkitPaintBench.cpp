// A full repaint of a 1920 x 1080 toolkit window of 400 controls through the window's paint and
// the drawing context, as a ratio to the same drawing made straight on the drawing layer's
// memory DC (same background fill, same copy to the window, both buffers kept between paints)
// in the same run, the two taking turns over the same iterations; and a mouse move
// across the controls (hit tests and tool-tip timing, nothing to repaint) as a share of one
// full repaint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "HashedSchemeServices.h"
#include "library/core/Color.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

using namespace QEL;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kColumns = 20;
constexpr int kRows = 20;
constexpr int kIconSizeClass = 3;  // 18 pixels
constexpr int kIconEdge = 18;

const char* const kDiamond[11] = {".....X.....", "....X.X....", "...X...X...", "..X..X..X..", ".X..XXX..X.",
                                  "X..XXXXX..X", ".X..XXX..X.", "..X..X..X..", "...X...X...", "....X.X....",
                                  ".....X....."};

struct BenchServices final : HashedSchemeServices {
  BenchServices() : icon(32 * 32 * 5) {
    for (std::size_t i = 0; i < icon.size(); ++i) icon[i] = static_cast<std::uint8_t>(i * 7);
  }
  const std::uint8_t* GetIconPixels(std::int32_t, std::int32_t) const override { return icon.data(); }
  std::vector<std::uint8_t> icon;
};

struct PanelControl : Control {
  using Control::Control;
  void Paint(DrawContext& context) override {
    const RectInt rect = GetRect();
    DrawFrame(context, rect, kFrameDouble, false, false);
    context.DrawSymbol(PointInt{rect.left + 2, rect.top + 2}, 0, false, false);
    context.DrawSymbol(PointInt{rect.left + 20, rect.top + 2}, 12, false, false);
    context.DrawIcon(rect.left + 40, rect.top + 2, 5, kIconSizeClass, 0, 0x303030);
    context.DrawText(RectInt{rect.left + 2, rect.top + 24, rect.right - 2, rect.bottom - 2}, 0, u"Position");
  }
};

struct Scene {
  Scene() : application(u"ToolkitPaintBench") {
    VirtualScreen::Reset();
    AttachWindowServices(&services);
    window = new Window;
    window->SetHasTitleBar(false);
    window->SetHasMenuRow(false);
    window->CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, kWidth, kHeight}, 0);
    window->Show(true);
    const int w = kWidth / kColumns;
    const int h = kHeight / kRows;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        auto* control = new PanelControl(window);
        control->Create(column * w, row * h, w - 1, h - 1, 1);
        control->SetToolTip(u"A control");
        window->AddControl(control);
      }
    }
    VirtualScreen::Pump();
  }
  ~Scene() {
    delete window;
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
  }
  CWinApp application;
  BenchServices services;
  Window* window = nullptr;
};

// The same drawing straight on the drawing layer: a memory DC and a bitmap of the window's
// size made once and kept, as the window keeps its back buffer; the fills, pixels, icon copies
// and texts the toolkit's paint makes, then the same copy to the window.
class DirectPainter {
 public:
  DirectPainter(HWND handle, const BenchServices& services) : handle(handle), services(services) {
    CDC screen;
    screen.Attach(GetDC(handle));
    memory.CreateCompatibleDC(&screen);
    buffer.CreateCompatibleBitmap(&screen, kWidth, kHeight);
    previous = memory.SelectObject(&buffer);
    ReleaseDC(handle, screen.Detach());
    services.GetSchemeColor(0x1100, background);
  }
  ~DirectPainter() { memory.SelectObject(previous); }
  DirectPainter(const DirectPainter&) = delete;
  DirectPainter& operator=(const DirectPainter&) = delete;

  void Paint() {
    CDC screen;
    screen.Attach(GetDC(handle));
    memory.FillSolidRect(0, 0, kWidth, kHeight, background);
    const int w = kWidth / kColumns;
    const int h = kHeight / kRows;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) PaintControl(column * w, row * h, w, h);
    }
    screen.BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY);
    ReleaseDC(handle, screen.Detach());
  }

 private:
  void PaintControl(int left, int top, int w, int h) {
    const int right = left + w - 1;
    const int bottom = top + h - 1;
    const int saved = memory.SaveDC();
    memory.IntersectClipRect(left, top, right, bottom);
    for (int frame = 0; frame < 2; ++frame) {
      const int l = left + frame, t = top + frame, r = right - frame, b = bottom - frame;
      memory.FillSolidRect(l, t, r - 1 - l, 1, 0x767676);
      memory.FillSolidRect(l, b - 1, r - l, 1, 0x101010);
      memory.FillSolidRect(l, t, 1, b - 1 - t, 0x767676);
      memory.FillSolidRect(r - 1, t, 1, b - t, 0x101010);
    }
    // Symbols are pixel patterns and icons are copied through a bitmap of their own, as the
    // toolkit's context draws them.
    for (int symbol = 0; symbol < 2; ++symbol) {
      for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
          if (kDiamond[y][x] == 'X') memory.SetPixelV(left + 2 + symbol * 18 + x, top + 2 + y, 0xC0C0C0);
        }
      }
    }
    const std::uint8_t* pixels = services.icon.data();
    for (int y = 0; y < kIconEdge; ++y) {
      for (int x = 0; x < kIconEdge; ++x) {
        const std::uint8_t* p = pixels + y * 160 + x * 5;
        const std::uint32_t a = p[3];
        auto mix = [&](std::uint32_t c) { return (c * a + 0x30 * (256 - a)) >> 8; };
        words[y * kIconEdge + x] = mix(p[0]) | mix(p[1]) << 8 | mix(p[2]) << 16 | a << 24;
      }
    }
    CBitmap icon;
    if (icon.CreateBitmap(kIconEdge, kIconEdge, 1, 32, words.data())) {
      CDC source;
      if (source.CreateCompatibleDC(&memory)) {
        CBitmap* before = source.SelectObject(&icon);
        memory.BitBlt(left + 40, top + 2, kIconEdge, kIconEdge, &source, 0, 0, SRCCOPY);
        source.SelectObject(before);
      }
    }
    RECT text{left + 2, top + 24, right - 2, bottom - 2};
    memory.DrawText(u"Position", 8, &text, DT_SINGLELINE);
    memory.RestoreDC(saved);
  }

  HWND handle;
  const BenchServices& services;
  CDC memory;
  CBitmap buffer;
  CBitmap* previous = nullptr;
  std::uint32_t background = 0;
  std::vector<std::uint32_t> words = std::vector<std::uint32_t>(kIconEdge * kIconEdge);
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both sides paint once untimed, then take turns in every iteration, so that each meets the
// same caches and the same load of the machine.
void FullRepaint(benchmark::State& state) {
  Scene scene;
  DirectPainter direct(scene.window->GetNativeWindow()->m_hWnd, scene.services);
  direct.Paint();
  scene.window->Redraw(u"bench", Window::kRedrawAll);
  double directSeconds = 0, toolkitSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    direct.Paint();
    directSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    scene.window->Redraw(u"bench", Window::kRedrawAll);
    const double toolkit = Seconds(start);
    toolkitSeconds += toolkit;
    state.SetIterationTime(toolkit);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["toolkit_ms"] = 1e3 * toolkitSeconds / n;
  state.counters["direct_ms"] = 1e3 * directSeconds / n;
  state.counters["toolkit_vs_direct"] = toolkitSeconds / directSeconds;
}

void MouseMoves(benchmark::State& state) {
  Scene scene;
  constexpr int kRepaints = 3;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepaints; ++i) scene.window->Redraw(u"bench", Window::kRedrawAll);
  const double repaint = Seconds(start) / kRepaints;
  constexpr int kMoves = 10000;
  std::int64_t moves = 0;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) {
      scene.window->OnMouseMove(0, PointInt{(i * 37) % kWidth, (i * 53) % kHeight});
    }
    moves += kMoves;
  }
  const double move = Seconds(start) / static_cast<double>(moves);
  state.counters["move_vs_repaint"] = move / repaint;
}

BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK(MouseMoves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
