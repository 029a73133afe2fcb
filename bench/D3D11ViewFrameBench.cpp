// A window view's frame of 1,000 cubes, each a node collection with its own matrix and material
// events, against the same draws, state and constant-block changes issued directly through the
// renderer layer on the same engine. Each iteration runs one frame of each; the counter
// "view_vs_direct" is their ratio, "collect_share" and "sort_share" the parts of the view's
// frame spent making the events and sorting them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BenchDocument.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/view/ControlView3D.h"
#include "MemoryWindow.h"
#include "PositionProgram.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/NativeSurface.h"

namespace {

using namespace QEL;

constexpr int kCubes = 1000;
constexpr UINT kWidth = 1280, kHeight = 720;

const char* kSource = R"(
cbuffer Globals : register(b0) { float4x4 World; float4x4 View; float4x4 Projection; float4x4 Combined; };
float4 VS(float3 p : POSITION) : SV_Position { return mul(Combined, float4(p, 1)); }
float4 PS(float4 p : SV_Position) : SV_Target { return float4(1, 1, 1, 1); }
)";

using Screen = MemoryWindow<kWidth, kHeight>;

// What a cube's surface draw hands the layer: its world matrix into the constant block, then
// the shared cube.
struct Cube {
  ID3D11VertexShader* vs = nullptr;
  ID3D11PixelShader* ps = nullptr;
  ID3D11InputLayout* layout = nullptr;
  ID3D11Buffer* vertices = nullptr;

  void Draw(D3D11Engine& engine, const Matrix& world) const {
    engine.SetWorldMatrix(world);
    engine.UpdateDrawConstants();
    ID3D11DeviceContext* context = engine.GetContext();
    context->IASetInputLayout(layout);
    const UINT stride = 12, offset = 0;
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vs, nullptr, 0);
    context->PSSetShader(ps, nullptr, 0);
    context->Draw(36, 0);
  }
};

class CubeEvent : public D3DRenderEvent {
 public:
  CubeEvent(D3D11Engine& engine, const Cube& cube) : engine(engine), cube(cube) {}
  bool Execute(RenderContext&) override {
    ID3D11DeviceContext* device = engine.GetContext();
    device->IASetInputLayout(cube.layout);
    const UINT stride = 12, offset = 0;
    device->IASetVertexBuffers(0, 1, const_cast<ID3D11Buffer**>(&cube.vertices), &stride, &offset);
    device->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device->VSSetShader(cube.vs, nullptr, 0);
    device->PSSetShader(cube.ps, nullptr, 0);
    engine.UpdateDrawConstants();
    device->Draw(36, 0);
    return true;
  }

 private:
  D3D11Engine& engine;
  const Cube& cube;
};

// A view whose draw loop executes without the frustum test: the benchmark's cubes have no
// nodes, so what is measured is collection, sort and execution.
class BenchView : public D3D11View {
 public:
  using D3D11View::D3D11View;
  bool DrawEvents(RenderContext& context, std::int32_t pass, ControlView3D*, double, bool) override {
    engine->SetCurrentPass(pass);
    SetViewMatrix(engine->GetViewMatrix());
    const auto start = std::chrono::steady_clock::now();
    SortEvents();
    sortSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::int32_t i = 0; i < events.GetCount(); ++i) events[i]->Execute(context);
    return true;
  }
  double sortSeconds = 0.0;
};

void ViewFrame(benchmark::State& state) {
  SetNativeSurfaceProvider(Screen::Provide);
  D3D11Engine engine(D3D11Engine::kWindowEngineId);
  PositionProgram program;
  if (!StartBenchEngine(state, engine, &program, kSource)) return;
  ID3D11Device* device = engine.GetDevice();
  Cube cube;
  cube.vs = program.vs;
  cube.ps = program.ps;
  cube.layout = program.layout;
  std::vector<float> corners(36 * 3, 0.0f);
  for (int i = 0; i < 36; ++i) corners[3 * i + (i % 3)] = (i % 2) ? 0.5f : -0.5f;
  const D3D11_BUFFER_DESC vd = {static_cast<UINT>(corners.size() * 4), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
  const D3D11_SUBRESOURCE_DATA data = {corners.data(), 0, 0};
  device->CreateBuffer(&vd, &data, &cube.vertices);

  ControlView3D viewport;
  viewport.SetRect(0, 0, kWidth, kHeight);
  BenchView view(&engine, nullptr, &viewport);
  view.SetViewportWindow(Screen::Handle());
  view.Resize(kWidth, kHeight);
  std::vector<Matrix> worlds(kCubes, Matrix::Identity());
  for (int i = 0; i < kCubes; ++i) {
    worlds[i].m[0][3] = (i % 40) - 20.0;
    worlds[i].m[1][3] = (i / 40) - 12.0;
    worlds[i].m[2][3] = 10.0 + i % 7;
  }
  RenderContext context{nullptr, nullptr, &engine, &view};
  double viewSeconds = 0, directSeconds = 0, collectSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCubes; ++i) {
      const Vector at{worlds[i].m[0][3], worlds[i].m[1][3], worlds[i].m[2][3], 1.0};
      D3DRenderEventCollection* collection = view.CreateRenderEventCollection(8, at);
      view.CreateMatrixEvent(collection, -1, worlds[i]);
      view.CreateMaterialEvent(collection, nullptr, Color{0.8, 0.8, 0.8, 1.0});
      collection->Add(new (std::nothrow) CubeEvent(engine, cube));
    }
    const auto collected = std::chrono::steady_clock::now();
    view.RenderView(context, 1, &viewport, 0.0, false);
    const auto viewDone = std::chrono::steady_clock::now();

    float background[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    engine.GetContext()->ClearRenderTargetView(view.GetTargetView(), background);
    engine.GetContext()->ClearDepthStencilView(view.GetDepthView(), D3D11_CLEAR_DEPTH, 1.0f, 0);
    for (int i = 0; i < kCubes; ++i) cube.Draw(engine, worlds[i]);
    view.GetSwapChain()->Present(0, 0);
    const auto directDone = std::chrono::steady_clock::now();

    collectSeconds += std::chrono::duration<double>(collected - start).count();
    viewSeconds += std::chrono::duration<double>(viewDone - start).count();
    directSeconds += std::chrono::duration<double>(directDone - viewDone).count();
    state.SetIterationTime(std::chrono::duration<double>(viewDone - start).count());
  }
  state.counters["view_vs_direct"] = directSeconds > 0 ? viewSeconds / directSeconds : 0;
  state.counters["collect_share"] = viewSeconds > 0 ? collectSeconds / viewSeconds : 0;
  state.counters["sort_share"] = viewSeconds > 0 ? view.sortSeconds / viewSeconds : 0;
  cube.vertices->Release();
  SetNativeSurfaceProvider(nullptr);
}
BENCHMARK(ViewFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
