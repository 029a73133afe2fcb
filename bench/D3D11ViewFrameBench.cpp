// A window view's frame of 1,000 cubes, each a node collection with its own matrix and material
// events and a surface event of its node, against the same draws, state and constant-block
// changes issued directly through the renderer layer on the same engine. The view's frame runs
// its whole draw loop, the frustum test of every node included; the camera sees every cube, so
// both sides draw all of them. Each iteration runs one frame of each; both are timed in CPU
// time of the calling thread (what the frame costs the program's thread; the rasteriser's own
// threads are the GPU's work and the same on both sides). "view_vs_direct" is the ratio of
// those CPU times, "view_vs_direct_wall" that of their wall-clock times, "collect_share" the
// part of the view's CPU time spent making the events, "sort_share" and "cull_share" the
// wall-clock parts of the view's frame its own statistics give to sorting and to the frustum
// test.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BenchDocument.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/DataContainer.h"
#include "library/geometry/NodeSurface.h"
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

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// A cube's surface node as the frustum test reads it: its world matrix and its local bounds.
class CubeNode : public NodeSurface {
 public:
  explicit CubeNode(const Matrix& world) : tree(new DataContainer(u"Object", 0)) {
    tree->SetContainer(0x100, new DataContainer(u"Node", 0x1000));
    tree->SetContainer(0x200, new DataContainer(u"Settings", 0));
    SetAttributeTree(tree.get());
    DataContainer* group = GetAttributes();
    group->SetMatrix(kWorldMatrixId, world);
    group->SetVector(kBoundsMinimumId, Vector{-0.5, -0.5, -0.5, 1.0});
    group->SetVector(kBoundsMaximumId, Vector{0.5, 0.5, 0.5, 1.0});
    group->SetBool(kBoundsValidId, true);
  }

 private:
  std::unique_ptr<DataContainer> tree;
};

class CubeEvent : public D3DRenderEventSurface {
 public:
  CubeEvent(D3D11Engine& engine, const Cube& cube, CubeNode* node, std::int64_t& drawn)
      : D3DRenderEventSurface(node, 0, false, false), engine(engine), cube(cube), drawn(drawn) {}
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
    ++drawn;
    return true;
  }

 private:
  D3D11Engine& engine;
  const Cube& cube;
  std::int64_t& drawn;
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
  D3D11View view(&engine);
  view.SetViewportWindow(Screen::Handle());
  view.Resize(kWidth, kHeight);
  std::vector<Matrix> worlds(kCubes, Matrix::Identity());
  for (int i = 0; i < kCubes; ++i) {
    worlds[i].m[0][3] = (i % 40) - 20.0;
    worlds[i].m[1][3] = (i / 40) - 12.0;
    worlds[i].m[2][3] = 10.0 + i % 7;
  }
  std::vector<std::unique_ptr<CubeNode>> nodes;
  for (const Matrix& world : worlds) nodes.emplace_back(new CubeNode(world));
  // Looking down +z from the origin, 136 degrees wide and high, near 1 and far 100: the cubes
  // span x -20.5 .. 19.5 and y -12.5 .. 12.5 from z = 9.5 on.
  Matrix projection;
  projection.m[0][0] = 0.4;
  projection.m[1][1] = 0.4;
  projection.m[2][2] = 100.0 / 99.0;
  projection.m[2][3] = -100.0 / 99.0;
  projection.m[3][2] = 1.0;
  engine.SetViewProjection(Matrix::Identity(), projection);
  RenderContext context{nullptr, nullptr, &engine, &view};
  double viewSeconds = 0, directSeconds = 0, collectSeconds = 0, viewWall = 0, directWall = 0;
  double sortSeconds = 0, cullSeconds = 0;
  std::int64_t viewDrawn = 0;
  for (auto _ : state) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double start = ThreadSeconds();
    for (int i = 0; i < kCubes; ++i) {
      const Vector at{worlds[i].m[0][3], worlds[i].m[1][3], worlds[i].m[2][3], 1.0};
      D3DRenderEventCollection* collection = view.CreateRenderEventCollection(8, at);
      view.CreateMatrixEvent(collection, -1, worlds[i]);
      view.CreateMaterialEvent(collection, nullptr, Color{0.8, 0.8, 0.8, 1.0});
      collection->Add(new (std::nothrow) CubeEvent(engine, cube, nodes[i].get(), viewDrawn));
    }
    const double collected = ThreadSeconds();
    view.RenderView(context, 1, &viewport, 0.0, false);
    const double viewDone = ThreadSeconds();
    const auto viewWallDone = std::chrono::steady_clock::now();
    const std::int32_t slot = view.GetStatistics().GetSlot();
    sortSeconds += view.GetStatistics().Get(1, 5).seconds[slot];
    cullSeconds += view.GetStatistics().Get(1, 4).seconds[slot];
    view.NextFrame();

    const auto directWallStart = std::chrono::steady_clock::now();
    const double directStart = ThreadSeconds();

    float background[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    engine.GetContext()->ClearRenderTargetView(view.GetTargetView(), background);
    engine.GetContext()->ClearDepthStencilView(view.GetDepthView(), D3D11_CLEAR_DEPTH, 1.0f, 0);
    for (int i = 0; i < kCubes; ++i) cube.Draw(engine, worlds[i]);
    view.GetSwapChain()->Present(0, 0);
    const double directDone = ThreadSeconds();
    const auto directWallDone = std::chrono::steady_clock::now();

    collectSeconds += collected - start;
    viewSeconds += viewDone - start;
    directSeconds += directDone - directStart;
    viewWall += std::chrono::duration<double>(viewWallDone - wallStart).count();
    directWall += std::chrono::duration<double>(directWallDone - directWallStart).count();
    state.SetIterationTime(viewDone - start);
  }
  if (viewDrawn != static_cast<std::int64_t>(state.iterations()) * kCubes) {
    state.SkipWithError("the view did not draw every cube");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["view_cpu_ms"] = 1e3 * viewSeconds / n;
  state.counters["direct_cpu_ms"] = 1e3 * directSeconds / n;
  state.counters["view_vs_direct"] = directSeconds > 0 ? viewSeconds / directSeconds : 0;
  state.counters["view_vs_direct_wall"] = directWall > 0 ? viewWall / directWall : 0;
  state.counters["collect_share"] = viewSeconds > 0 ? collectSeconds / viewSeconds : 0;
  state.counters["sort_share"] = viewWall > 0 ? sortSeconds / viewWall : 0;
  state.counters["cull_share"] = viewWall > 0 ? cullSeconds / viewWall : 0;
  cube.vertices->Release();
  SetNativeSurfaceProvider(nullptr);
}
BENCHMARK(ViewFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
