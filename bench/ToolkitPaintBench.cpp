// A full repaint of a 1920 x 1080 toolkit window of 400 controls through the window's paint and
// the drawing context, as a ratio to the same drawing made straight on the drawing layer's
// memory DC (same background fill, same copy to the window) in the same run; and a mouse move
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

// The same drawing straight on a memory DC of the window's size, copied to the window.
void PaintDirect(HWND handle, const BenchServices& services) {
  HDC screen = GetDC(handle);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP buffer = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ previous = SelectObject(memory, buffer);
  std::uint32_t background = 0;
  services.GetSchemeColor(0x1100, background);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all{0, 0, kWidth, kHeight};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  std::vector<std::uint32_t> words(kIconEdge * kIconEdge);
  const int w = kWidth / kColumns;
  const int h = kHeight / kRows;
  auto fill = [&](int x, int y, int fw, int fh, COLORREF color) {
    HBRUSH solid = CreateSolidBrush(color);
    RECT rect{x, y, x + fw, y + fh};
    FillRect(memory, &rect, solid);
    DeleteObject(solid);
  };
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int left = column * w;
      const int top = row * h;
      const int right = left + w - 1;
      const int bottom = top + h - 1;
      const int saved = SaveDC(memory);
      IntersectClipRect(memory, left, top, right, bottom);
      for (int frame = 0; frame < 2; ++frame) {
        const int l = left + frame, t = top + frame, r = right - frame, b = bottom - frame;
        fill(l, t, r - 1 - l, 1, 0x767676);
        fill(l, b - 1, r - l, 1, 0x101010);
        fill(l, t, 1, b - 1 - t, 0x767676);
        fill(r - 1, t, 1, b - t, 0x101010);
      }
      for (int symbol = 0; symbol < 2; ++symbol) {
        for (int y = 0; y < 11; ++y) {
          for (int x = 0; x < 11; ++x) {
            if (kDiamond[y][x] == 'X') SetPixelV(memory, left + 2 + symbol * 18 + x, top + 2 + y, 0xC0C0C0);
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
      HBITMAP iconBitmap = CreateBitmap(kIconEdge, kIconEdge, 1, 32, words.data());
      HDC iconDc = CreateCompatibleDC(memory);
      HGDIOBJ iconPrevious = SelectObject(iconDc, iconBitmap);
      BitBlt(memory, left + 40, top + 2, kIconEdge, kIconEdge, iconDc, 0, 0, SRCCOPY);
      SelectObject(iconDc, iconPrevious);
      DeleteDC(iconDc);
      DeleteObject(iconBitmap);
      RECT text{left + 2, top + 24, right - 2, bottom - 2};
      DrawTextW(memory, u"Position", 8, &text, DT_SINGLELINE);
      RestoreDC(memory, saved);
    }
  }
  BitBlt(screen, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(buffer);
  DeleteDC(memory);
  ReleaseDC(handle, screen);
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FullRepaint(benchmark::State& state) {
  Scene scene;
  const HWND handle = scene.window->GetNativeWindow()->m_hWnd;
  constexpr int kDirectPaints = 5;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDirectPaints; ++i) PaintDirect(handle, scene.services);
  const double direct = Seconds(start) / kDirectPaints;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) scene.window->Redraw(u"bench", Window::kRedrawAll);
  const double toolkit = Seconds(start) / static_cast<double>(state.iterations());
  state.counters["toolkit_vs_direct"] = toolkit / direct;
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

BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(MouseMoves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
