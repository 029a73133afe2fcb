// Rebuilding an attribute panel (remove the controls, build with the panel builder, lay out)
// of 200 attributes, as the time per attribute against a 25-attribute panel of the same mix
// rebuilt in the same run: the builder's lookups must not grow with the panel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "library/core/Color.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

// 60 edits, 20 vectors, 40 check boxes, 20 colour swatches and 20 combos per 160 rows, in 8
// sections; a smaller panel keeps the proportions.
struct Panel {
  explicit Panel(std::int32_t attributes) : count(attributes) {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t id = 0x1000 + i;
      switch (Kind(i)) {
        case 0: attributeTemplate.AddFloat(id, 1.0, 0.0, 10.0, 0.1, 1.0); break;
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

}  // namespace
}  // namespace QEL

BENCHMARK_MAIN();
