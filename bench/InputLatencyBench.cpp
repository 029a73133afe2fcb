// The time from queued input to its effect while a view takes 500 ms over every frame: on the
// virtual screen a view window repaints at once on every move and wheel step, and each of its
// paints advances the screen's clock by 500 ms. A user who scrolls ten steps while moving the
// pointer and then clicks leaves those twenty events and the click in the queue; measured is the
// clock from queueing the click to the view receiving it. Reported in milliseconds of the
// screen's clock and as a ratio to the delay of one lone wheel step, measured in the same run.
#include <benchmark/benchmark.h>

#include "platform/win32/ui/User.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

constexpr DWORD kFrameMilliseconds = 500;
constexpr int kSteps = 10;

DWORD g_clickSeen = 0;
bool g_clickArrived = false;

LRESULT SlowView(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      VirtualScreen::AdvanceClock(kFrameMilliseconds);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return 0;
    case WM_LBUTTONDOWN:
      g_clickSeen = VirtualScreen::Clock();
      g_clickArrived = true;
      return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND MakeView() {
  VirtualScreen::Reset();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = SlowView;
  windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(u"BenchSlowView");
  WNDCLASSEXW existing;
  if (!GetClassInfoExW(nullptr, windowClass.lpszClassName, &existing)) RegisterClassExW(&windowClass);
  HWND view = CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                              nullptr, nullptr, nullptr);
  SetFocus(view);
  VirtualScreen::Pump();
  return view;
}

// The screen's clock from queueing the last event to the end of the pump.
DWORD LoneStepDelay() {
  MakeView();
  VirtualScreen::MouseMove(400, 300);
  VirtualScreen::Pump();
  const DWORD queued = VirtualScreen::Clock();
  VirtualScreen::MouseWheel(-120);
  VirtualScreen::Pump();
  return VirtualScreen::Clock() - queued;
}

DWORD ClickDelayAfterScrolling() {
  MakeView();
  VirtualScreen::MouseMove(400, 300);
  VirtualScreen::Pump();
  for (int step = 0; step < kSteps; ++step) {
    VirtualScreen::MouseMove(400 + step * 5, 300);
    VirtualScreen::MouseWheel(-120);
  }
  const DWORD queued = VirtualScreen::Clock();
  g_clickArrived = false;
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  return g_clickArrived ? g_clickSeen - queued : 0;
}

void QueuedClickAfterScrolling(benchmark::State& state) {
  const double baseline = LoneStepDelay();
  double delay = 0.0;
  for (auto _ : state) delay = ClickDelayAfterScrolling();
  state.counters["click_delay_ms"] = delay;
  state.counters["delay_vs_one_step"] = baseline > 0.0 ? delay / baseline : 0.0;
  VirtualScreen::Reset();
}

BENCHMARK(QueuedClickAfterScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
