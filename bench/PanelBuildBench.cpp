// An attribute panel of 200 attributes in a 400 x 1000 window, each measure a ratio to a
// baseline of the same run: a rebuild (remove the controls, build with the panel builder, lay
// out) as the time per attribute against a 25-attribute panel of the same mix, so that the
// builder's lookups must not grow with the panel; a full repaint against the same fills,
// frames and texts of the visible rows made straight on the drawing layer's memory DC with
// the same copy to the window, the two taking turns over the same iterations; one committed edit through the panel (undo snapshot, write,
// automatic key, change notification, one update of the object store) against the same
// snapshot, write, key and update made directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "HashedSchemeServices.h"
#include "library/core/Color.h"
#include "library/core/ProgramServices.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

// 60 edits, 20 vectors, 40 check boxes, 20 colour swatches and 20 combos per 160 rows, in 8
// sections; a smaller panel keeps the proportions.
struct Panel {
  explicit Panel(std::int32_t attributes) : count(attributes) {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t id = 0x1000 + i;
      switch (Kind(i)) {
        case 0: attributeTemplate.AddAnimatedFloat(u"Value", id, 1.0, 0.0, 10.0, 0.1, 1.0); break;
        case 1: attributeTemplate.AddVector(id, Vector{1, 2, 3}, -10, 10, 1, 1); break;
        case 2: attributeTemplate.AddBool(id, true); break;
        case 3: attributeTemplate.AddColor(id, Color{1, 0, 0, 1}); break;
        default: attributeTemplate.AddInt(id, 1, 0, 4); break;
      }
    }
    values.reset(attributeTemplate.CreateContainer());
  }

  // The mix of 200: 60 edits, 20 vectors, 40 check boxes, 20 colours, 20 combos (of 160).
  static std::int32_t Kind(std::int32_t i) {
    const std::int32_t slot = i % 16;
    if (slot < 6) return 0;
    if (slot < 8) return 1;
    if (slot < 12) return 2;
    if (slot < 14) return 3;
    return 4;
  }

  void Build(Window& window) {
    window.RemovePanelControls();
    auto* root = new ControlGroup(&window);
    root->SetGroupKind(ControlGroup::kKindRoot);
    window.AddControl(root);
    Dialog dialog(&window);
    dialog.SetData(values.get(), &attributeTemplate, 0x77);
    const std::int32_t perSection = (count + 7) / 8;
    Control* section = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
      if (i % perSection == 0) section = dialog.AddSection(root, 0x100 + i / perSection, &collapsed[i / perSection]);
      const std::int32_t id = 0x1000 + i;
      switch (Kind(i)) {
        case 0: dialog.AddEdit(section, id, Dialog::kEditNumeric, 0, true, false); break;
        case 1: dialog.AddVector(section, id, 0, false, false); break;
        case 2: dialog.AddCheckBox(section, id); break;
        case 3: dialog.AddColor(section, id); break;
        default: dialog.AddCombo(section, id); break;
      }
    }
    root->SetRect(0, 0, 400, 1000);
    root->Relayout();
  }

  std::int32_t count;
  AttributeTemplate attributeTemplate{u"Bench", 0x77};
  std::unique_ptr<DataContainer> values;
  std::uint8_t collapsed[8] = {};
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PanelRebuild(benchmark::State& state) {
  Window window;
  Panel small(25);
  Panel large(200);
  constexpr int kSmallBuilds = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSmallBuilds; ++i) small.Build(window);
  const double perSmallAttribute = Seconds(start) / kSmallBuilds / small.count;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) large.Build(window);
  const double perBuild = Seconds(start) / static_cast<double>(state.iterations());
  window.RemovePanelControls();
  state.counters["rebuilds_per_second"] = 1.0 / perBuild;
  state.counters["per_attribute_200_vs_25"] = perBuild / large.count / perSmallAttribute;
}

BENCHMARK(PanelRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

constexpr int kWidth = 400;
constexpr int kHeight = 1000;
constexpr std::int32_t kCurrentFrame = 10;

// The panel's document: auto-key on at a fixed frame, its own history and object store.
struct BenchDocument final : Document {
  BenchDocument() : attributes(u"Document", 0), library(this) {
    attributes.SetInt32(kCurrentFrameId, kCurrentFrame);
  }
  String GetClassName() const override { return u"BenchDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }
  bool IsAutoKeyOn() const override { return true; }
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;
};

struct DocumentServices final : ProgramServices {
  Document* GetCurrentDocument() const override { return document; }
  Document* document = nullptr;
};

// The panel's host: an object of the document whose attributes are the panel's values.
struct BenchObject final : BaseClass {
  String GetClassName() const override { return u"BenchObject"; }
};

struct Scene {
  Scene() : application(u"PanelBuildBench") {
    VirtualScreen::Reset();
    AttachWindowServices(&services);
    programServices.document = &document;
    previous = AttachServices(&programServices);
    object.SetDocument(&document, panel.values.get());
    window = new Window;
    window->SetHasTitleBar(false);
    window->SetHasMenuRow(false);
    window->CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, kWidth, kHeight}, 0);
    window->Show(true);
    window->SetHost(&object);
    panel.Build(*window);
    VirtualScreen::Pump();
  }
  ~Scene() {
    window->SetHost(nullptr);
    delete window;
    object.SetDocument(nullptr, nullptr);
    AttachServices(previous);
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
  }
  ControlEdit* FirstEdit() const {
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
      Control* control = window->GetControl(i);
      if (control->GetControlType() == Control::kTypeEdit && control->GetId() == 0x1000) {
        return static_cast<ControlEdit*>(control);
      }
    }
    return nullptr;
  }
  CWinApp application;
  HashedSchemeServices services;
  BenchDocument document;
  DocumentServices programServices;
  const ProgramServices* previous = nullptr;
  Panel panel{200};
  BenchObject object;
  Window* window = nullptr;
};

// What the panel's visible rows draw, straight on a memory DC of the window's size made once
// and kept, as the window keeps its back buffer: each control's background fill, its single
// frame and its text, then the same copy to the window.
class DirectPainter {
 public:
  explicit DirectPainter(const Scene& scene) : scene(scene), handle(scene.window->GetNativeWindow()->m_hWnd) {
    CDC screen;
    screen.Attach(GetDC(handle));
    memory.CreateCompatibleDC(&screen);
    buffer.CreateCompatibleBitmap(&screen, kWidth, kHeight);
    previous = memory.SelectObject(&buffer);
    ReleaseDC(handle, screen.Detach());
    scene.services.GetSchemeColor(0x1100, background);
  }
  ~DirectPainter() { memory.SelectObject(previous); }
  DirectPainter(const DirectPainter&) = delete;
  DirectPainter& operator=(const DirectPainter&) = delete;

  void Paint() {
    CDC screen;
    screen.Attach(GetDC(handle));
    memory.FillSolidRect(0, 0, kWidth, kHeight, background);
    for (std::int32_t i = 0; i < scene.window->GetControlCount(); ++i) {
      Control* control = scene.window->GetControl(i);
      const RectInt r = control->GetRect();
      if (r.bottom <= 0 || r.top >= kHeight || r.right <= r.left || r.bottom <= r.top) continue;
      const int width = r.right - r.left, height = r.bottom - r.top;
      memory.FillSolidRect(r.left, r.top, width, height, background ^ 0x101010);
      memory.FillSolidRect(r.left, r.top, width, 1, 0x767676);
      memory.FillSolidRect(r.left, r.bottom - 1, width, 1, 0x101010);
      memory.FillSolidRect(r.left, r.top, 1, height, 0x767676);
      memory.FillSolidRect(r.right - 1, r.top, 1, height, 0x101010);
      const String text = control->GetText();
      if (!text.IsEmpty()) {
        RECT area{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
        memory.DrawText(text.GetText(), text.GetLength(), &area, DT_SINGLELINE);
      }
    }
    screen.BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY);
    ReleaseDC(handle, screen.Detach());
  }

 private:
  const Scene& scene;
  HWND handle;
  CDC memory;
  CBitmap buffer;
  CBitmap* previous = nullptr;
  std::uint32_t background = 0;
};

// Both sides paint once untimed, then take turns in every iteration.
void PanelRepaint(benchmark::State& state) {
  Scene scene;
  DirectPainter direct(scene);
  direct.Paint();
  scene.window->Redraw(u"bench", Window::kRedrawAll);
  double directSeconds = 0, panelSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    direct.Paint();
    directSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    scene.window->Redraw(u"bench", Window::kRedrawAll);
    const double panel = Seconds(start);
    panelSeconds += panel;
    state.SetIterationTime(panel);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["repaints_per_second"] = n / panelSeconds;
  state.counters["panel_ms"] = 1e3 * panelSeconds / n;
  state.counters["direct_ms"] = 1e3 * directSeconds / n;
  state.counters["panel_vs_direct"] = panelSeconds / directSeconds;
}

BENCHMARK(PanelRepaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

void PanelEdit(benchmark::State& state) {
  Scene scene;
  ControlEdit* edit = scene.FirstEdit();
  Data* value = scene.panel.values->Find(0x1000);
  if (!edit || !value) {
    state.SkipWithError("the panel has no edit of the first attribute");
    return;
  }
  constexpr int kDirectEdits = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDirectEdits; ++i) {
    scene.object.RecordAttributesChange(0x1000, u"Value");
    value->SetFloat64(1.0 + (i & 7));
    value->AddKey(kCurrentFrame, false);
    scene.document.library.Update();
  }
  const double direct = Seconds(start) / kDirectEdits;
  // The panel's edit must do all the direct path does, or the ratio means nothing.
  scene.document.history.ClearUndo();
  value->ClearKeys();
  edit->SetNumericValue(9.0, true);
  if (scene.document.history.GetUndoCount() != 1 || !value->HasKeyAt(kCurrentFrame) || value->GetFloat64() != 9.0) {
    state.SkipWithError("the panel's edit did not record a step, write and key the value");
    return;
  }
  std::int64_t edits = 0;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    edit->SetNumericValue(1.0 + (edits & 7), true);
    ++edits;
  }
  const double panel = Seconds(start) / static_cast<double>(edits);
  state.counters["edit_vs_direct"] = panel / direct;
}

BENCHMARK(PanelEdit)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

}  // namespace
}  // namespace QEL

BENCHMARK_MAIN();
