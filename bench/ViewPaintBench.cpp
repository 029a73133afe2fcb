// One paint of a 3D view of 1280 x 720 with the ground grid, the orientation axes and 1,000
// boxes, each its own line batch, against the same collections and line events issued
// straight into the renderer's view with the same begin, shadow and render steps. The
// counter "paint_vs_direct" is their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <new>
#include <vector>

#include "BenchDocument.h"
#include "library/core/Matrix.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/DrawContext.h"
#include "library/nodes/Node.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewServices.h"
#include "platform/d3d11/NativeSurface.h"
#include "MemoryWindow.h"

namespace {

using namespace QEL;

// Paints one scene through two routes and compares the times. A first untimed paint lets the
// control collect its line batches, which are copied into plain point lists. Each later iteration
// then times a paint through the control and, right after it, the same lists issued by hand into a
// second D3D11 view. Both routes share the engine, the document and the memory window, so the
// ratio shows what the control adds on top of the renderer.
constexpr int kBoxes = 1000;
// The memory window, the control's rectangle and both D3D11 views take this one size, so both
// sides cover equally many pixels.
constexpr UINT kWidth = 1280, kHeight = 720;

using Screen = MemoryWindow<kWidth, kHeight>;

// Lets the control find the engine that ViewPaint creates on its stack. The pointer is not owned
// and has to be set before the object is attached.
class Services final : public ViewServices {
 public:
  bool IsDirect3DReady() const override { return true; }
  D3DEngine* GetWindowEngine() const override { return engine; }
  D3DEngine* engine = nullptr;
};

// The scene: one node that stands for the 1,000 cube nodes, each adding its box.
class Boxes : public Node {
 public:
  bool Draw(ControlView3D* view) override {
    for (int i = 0; i < kBoxes; ++i) {
      Matrix at = Matrix::Identity();
      // The boxes stand on a grid of 40 columns and 25 rows, one unit apart. Box 0 lands at x -20,
      // z -12; box 999 has 999 % 40 = 39 and 999 / 40 = 24, so it lands at x 19, z 12. The integer
      // division keeps a whole row on one z.
      at.m[0][3] = (i % 40) - 20.0;
      at.m[2][3] = (i / 40) - 12.0;
      view->AddBoxLines(Vector{-0.4, 0, -0.4, 1}, Vector{0.4, 0.8, 0.4, 1}, at, Color{0.8, 0.8, 0.8, 1});
    }
    return true;
  }
};

class Scene : public Document {
 public:
  Scene() : attributes(u"Document", 0xA00), library(this) {
    auto* view = static_cast<CustomDataView*>(CustomDataView::Create());
    view->InitDefaultAttributes();
    view->GetAttributes()->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kOrbit);
    view->GetAttributes()->SetVector(CustomDataView::kCenterId, Vector{30, 0, 0, 1});
    // The direction and the up vector both have length 1 and are perpendicular: -0.6 * 0.8 + 0.8 *
    // 0.6 = 0. Keep both properties when tilting the view.
    view->GetAttributes()->SetVector(CustomDataView::kDirectionId, Vector{0, -0.6, 0.8, 0});
    view->GetAttributes()->SetVector(CustomDataView::kUpVectorId, Vector{0, 0.8, 0.6, 0});
    // Index 0 is the view that ViewPaint selects with SetViewIndex(0) and passes to the direct
    // route with GetView(0).
    attributes.GetOrAddArrayItem(kViewsId, 0)->SetCustomData(view);
  }
  String GetClassName() const override { return u"Scene"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }
  BaseClass* GetRootNode() override { return &boxes; }

 private:
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;
  Boxes boxes;
};

void ViewPaint(benchmark::State& state) {
  SetNativeSurfaceProvider(Screen::Provide);
  D3D11Engine engine(D3D11Engine::kWindowEngineId);
  if (!StartBenchEngine(state, engine)) return;
  Services services;
  services.engine = &engine;
  // The earlier services are kept so that they can be put back at the end; the new ones live only
  // as long as this function.
  const ViewServices* previous = AttachViewServices(&services);
  Scene scene;
  ControlView3D control;
  control.SetDocument(&scene);
  control.SetViewIndex(0);
  control.SetRect(0, 0, kWidth, kHeight);
  control.OnWindowCreated(nullptr);
  auto* window = dynamic_cast<D3D11View*>(control.GetWindowView());
  if (!window) {
    state.SkipWithError("no window view");
    return;
  }
  window->SetViewportWindow(Screen::Handle());
  window->Resize(kWidth, kHeight);
  DrawContext context;
  // This paint stays outside the timing and has to come before the copy below, which reads the
  // batches it leaves in the control.
  control.Paint(context);
  // The batches of one paint, issued directly in the baseline.
  std::vector<std::vector<Vector>> points;
  std::vector<Color> colors;
  // Each batch is flattened into a list of end points, two per segment, and keeps its own color.
  // The copies also keep the baseline independent of the batches that later paints produce.
  for (std::int32_t i = 0; i < control.GetLineBatches().GetCount(); ++i) {
    const ViewLineBatch& batch = *control.GetLineBatches()[i];
    std::vector<Vector> ends;
    for (std::int32_t k = 0; k < batch.segments.GetCount(); ++k) {
      ends.push_back(batch.segments[k].first);
      ends.push_back(batch.segments[k].second);
    }
    points.push_back(ends);
    colors.push_back(batch.color);
  }
  D3D11View direct(&engine, nullptr, &control);
  direct.SetViewportWindow(Screen::Handle());
  direct.Resize(kWidth, kHeight);
  RenderContext render{&scene, scene.GetView(0), &engine, &direct};
  double paintSeconds = 0, directSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    control.Paint(context);
    const auto painted = std::chrono::steady_clock::now();
    // The direct route starts its frame here, before any collection is created, and draws it with
    // the longer RenderView call after the shadow and reflection passes.
    direct.RenderView(render);
    for (std::size_t i = 0; i < points.size(); ++i) {
      // One collection per batch keeps the number of events in step with the batches. The identity
      // matrix leaves the recorded points as they are.
      D3DRenderEventCollection* collection = direct.CreateRenderEventCollection(D3DRenderEvent::SortDefault, Vector{});
      direct.CreateMatrixEvent(collection, D3DRenderEventMatrix::World, Matrix::Identity());
      // The call takes a count of segments, not of points: six end points give 6 / 2 = 3 lines.
      direct.CreateLinesEvent(collection, points[i].data(), static_cast<std::int32_t>(points[i].size() / 2), colors[i],
                              false, false);
    }
    direct.RenderShadowMaps(render, D3DEngine::PassPlanarShadows);
    direct.RenderReflectionMaps(render, D3DEngine::PassPlanarReflection);
    direct.RenderView(render, D3DEngine::PassColor, &control, 0.0, true);
    const auto directDone = std::chrono::steady_clock::now();
    paintSeconds += std::chrono::duration<double>(painted - start).count();
    directSeconds += std::chrono::duration<double>(directDone - painted).count();
    // Only the control's paint counts as the benchmark's time; the direct route shows up in the
    // ratio alone.
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
  }
  state.counters["paint_vs_direct"] = directSeconds > 0 ? paintSeconds / directSeconds : 0;
  state.counters["batches"] = static_cast<double>(points.size());
  // The services are a local object, so the global pointer has to let go of them before the
  // function returns.
  AttachViewServices(previous);
  SetNativeSurfaceProvider(nullptr);
}
BENCHMARK(ViewPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
