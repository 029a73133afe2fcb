// Opening, laying out, painting and closing a pop-up menu of 40 items with shortcut texts,
// as a ratio to drawing the same 40 rows (their fills, texts and shortcut texts) straight on a
// memory DC of the menu's size in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "library/core/Color.h"
#include "library/gui/MenuData.h"
#include "library/gui/Window.h"
#include "library/gui/WindowMenu.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

using namespace QEL;

// Times the full life of a pop-up menu against a hand-written GDI drawing of equal rows. Scene
// attaches the window services and fills one menu tree, which every WindowMenu in a benchmark call
// shares. OpenPaintClose first opens one menu to learn its size and window handle, averages
// DrawRows over that window, then times create, redraw and delete in the benchmark loop. The
// counter is the second average divided by the first, so both are measured in the same call.
constexpr int kItems = 40;

struct BenchServices final : WindowServices {
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override {
    // The product wraps modulo 2^32 and the mask keeps the low 24 bits, so a key gets the same
    // colour each time: key 1 gives 0x9E3779B1, masked to 0x3779B1.
    colorRef = static_cast<std::uint32_t>(key * 2654435761u) & 0xFFFFFF;
    return true;
  }
  String GetCommandShortcutText(std::int32_t) const override { return u"Ctrl+Shift+F5"; }
};

// Hands back the value or text it is given, so the host changes no item's state or wording.
struct Answers final : MenuHost {
  bool IsCommandEnabled(std::int32_t, bool value) override { return value; }
  bool IsCommandVisible(std::int32_t, bool value) override { return value; }
  bool IsCommandChecked(std::int32_t, bool value) override { return value; }
  String GetCommandText(std::int32_t, String text) override { return text; }
  void OnMenuCommand(std::int32_t) override {}
};

struct Scene {
  Scene() : application(u"PopupMenuBench") {
    VirtualScreen::Reset();
    AttachWindowServices(&services);
    menu = MenuData::CreateRoot();
    for (int i = 0; i < kItems; ++i) MenuData::AddItem(menu, 0, 0x1000 + i, u"Select Connected Objects", 0);
  }
  ~Scene() {
    // This body runs before the members are destroyed, so the services are detached while the
    // object still exists.
    MenuData::Delete(menu);
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
  }
  CWinApp application;
  BenchServices services;
  Answers answers;
  MenuData* menu = nullptr;
};

// The rows drawn straight on a memory DC of the menu's size, copied to the window.
void DrawRows(HWND handle, int width, int height) {
  HDC screen = GetDC(handle);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP buffer = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, buffer);
  HBRUSH face = CreateSolidBrush(0x303030);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, face);
  for (int i = 0; i < kItems; ++i) {
    // Rows are 20 pixels high below a 4 pixel margin: row 0 spans 4 to 24 and row 39 spans 784 to
    // 804.
    RECT row{4, 4 + i * 20, width - 4, 24 + i * 20};
    FillRect(memory, &row, face);
    RECT text{row.left + 22, row.top, row.right - 4, row.bottom};
    DrawTextW(memory, u"Select Connected Objects", 24, &text, DT_SINGLELINE | DT_VCENTER);
    DrawTextW(memory, u"Ctrl+Shift+F5", 13, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  DeleteObject(face);
  BitBlt(screen, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  // A bitmap must leave the DC before it is deleted, so the old one is selected back first.
  SelectObject(memory, previous);
  DeleteObject(buffer);
  DeleteDC(memory);
  ReleaseDC(handle, screen);
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void OpenPaintClose(benchmark::State& state) {
  Scene scene;
  auto* shown = new WindowMenu(&scene.answers, scene.menu, PointInt{200, 100}, 1);
  const RectInt rect = shown->GetWindowRect();
  const HWND handle = shown->GetNativeWindow()->m_hWnd;
  constexpr int kDirect = 20;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDirect; ++i) DrawRows(handle, rect.right - rect.left, rect.bottom - rect.top);
  const double direct = Seconds(start) / kDirect;
  // Closed before the timed loop, so that just one menu is open at a time.
  delete shown;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto* menu = new WindowMenu(&scene.answers, scene.menu, PointInt{200, 100}, 1);
    menu->Redraw(u"bench", Window::kRedrawAll);
    delete menu;
  }
  const double menu = Seconds(start) / static_cast<double>(state.iterations());
  state.counters["menu_vs_rows"] = menu / direct;
}

BENCHMARK(OpenPaintClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
