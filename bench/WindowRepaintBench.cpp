// Full synchronous repaint of a screen-sized window tree on the virtual screen: 200 child windows, each
// filling, drawing 20 lines and 5 labels into its own back buffer and copying it to its window. Reported
// as frames per second and as a ratio to filling the whole screen once through GDI, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/win32/ui/User.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

// Builds a popup window tiled with child windows and forces all of them to repaint at once in
// every iteration. Before that, it times plain fills of the same parent window, and the frame time
// is divided by that baseline. The painting itself happens in the children's window procedure,
// which RedrawWindow reaches through WM_PAINT.
constexpr int kColumns = 20;
constexpr int kRows = 10;

LRESULT PaintChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A nonzero result tells Windows that the background is done; the back buffer covers the whole
  // client area anyway.
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HDC memory = CreateCompatibleDC(dc);
  // Made from the window's DC, not the memory DC: a new memory DC holds a monochrome bitmap, and a
  // buffer compatible with it would lose the colors.
  HBITMAP buffer = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(memory, buffer);
  HBRUSH brush = CreateSolidBrush(RGB(200, 200, 210));
  FillRect(memory, &client, brush);
  DeleteObject(brush);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(20, 40, 160));
  HGDIOBJ oldPen = SelectObject(memory, pen);
  for (int line = 0; line < 20; ++line) {
    MoveToEx(memory, 0, line * client.bottom / 20, nullptr);
    LineTo(memory, client.right, (19 - line) * client.bottom / 20);
  }
  // A pen must be out of the DC before it is deleted; the same holds for the bitmap further down.
  SelectObject(memory, oldPen);
  DeleteObject(pen);
  SetBkMode(memory, TRANSPARENT);
  static const std::u16string labels[] = {u"Position", u"Rotation", u"Scale", u"Visible", u"Layer"};
  // The labels start at y 4, 22, 40, 58 and 76, which keeps them inside the 108 pixels.
  for (int label = 0; label < 5; ++label)
    TextOutW(memory, 4, 4 + label * 18, reinterpret_cast<LPCWSTR>(labels[label].c_str()),
             static_cast<int>(labels[label].size()));
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(buffer);
  DeleteDC(memory);
  EndPaint(window, &paint);
  return 0;
}

HWND MakeTree() {
  VirtualScreen::Reset();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = PaintChild;
  windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(u"BenchPanel");
  WNDCLASSEXW existing;
  // Window classes outlast a single run, and registering a name twice fails, so a repeated call
  // reuses the existing class.
  if (!GetClassInfoExW(nullptr, windowClass.lpszClassName, &existing)) RegisterClassExW(&windowClass);
  // The screen-sized parent is covered by its children and draws nothing of its own.
  WNDCLASSEXW screenClass{};
  screenClass.cbSize = sizeof(screenClass);
  screenClass.lpfnWndProc = DefWindowProcW;
  screenClass.lpszClassName = reinterpret_cast<LPCWSTR>(u"BenchScreen");
  if (!GetClassInfoExW(nullptr, screenClass.lpszClassName, &existing)) RegisterClassExW(&screenClass);
  // A popup without border or caption has a client area of the full 1920 x 1080.
  HWND top = CreateWindowExW(0, screenClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr,
                             nullptr, nullptr, nullptr);
  // Both divisions come out even, 96 x 108 pixels per child, so the children cover the parent
  // without a gap. Other counts can leave a strip at the edge.
  int width = 1920 / kColumns, height = 1080 / kRows;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_CHILD | WS_VISIBLE, column * width, row * height,
                      width, height, top, nullptr, nullptr, nullptr);
  VirtualScreen::Pump();
  return top;
}

double SecondsPerScreenFill(HWND top) {
  constexpr int kFills = 20;
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  RECT client;
  GetClientRect(top, &client);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFills; ++i) {
    // The DC is fetched and released for every fill, so that cost is part of the baseline.
    HDC dc = GetDC(top);
    FillRect(dc, &client, brush);
    ReleaseDC(top, dc);
  }
  DeleteObject(brush);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFills;
}

void FullRepaint(benchmark::State& state) {
  HWND top = MakeTree();
  double baseline = SecondsPerScreenFill(top);
  auto start = std::chrono::steady_clock::now();
  // RDW_UPDATENOW paints before the call returns, so the loop measures finished frames;
  // RDW_ALLCHILDREN carries the repaint to the children.
  for (auto _ : state) RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  double perFrame =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
  // kIsRate divides the iteration count by the elapsed time, which is wall time because of
  // UseRealTime.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frame_vs_screen_fill"] = perFrame / baseline;
  VirtualScreen::Reset();
}

BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
