// One offscreen frame of 400 cubes for a 1920 x 1080 output with anti-aliasing setting 0 (drawn
// at 7680 x 4320, read back and box-filtered down), against the same frame with setting 1 (drawn
// at 1920 x 1080, nothing to filter). The supersampled frame is split into its parts:
// "render_ms" (the pass's set-up, events and draws until the GPU has finished them, timed
// inside the frame), "after_render_ms" (the rest of the same frame: read-back and filter),
// and, each timed again on its own after the frame, "readback_ms" (copy to the staging
// texture, map and row copy) and "downsample_ms" (the box filter); "supersampled_vs_plain" is
// the ratio of the two frames. Both frames wait for the GPU at the end of their draws.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BenchDocument.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11ViewBuffer.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/image/Bitmap.h"
#include "PositionProgram.h"
#include "platform/d3d11/D3D11.h"

namespace {

using namespace QEL;

constexpr int kCubes = 400;
constexpr std::int32_t kWidth = 1920, kHeight = 1080;
constexpr std::int32_t kRGBA8 = 5;

const char* kSource = R"(
cbuffer Globals : register(b0) { float4x4 World; float4x4 View; float4x4 Projection; float4x4 Combined; };
float4 VS(float3 p : POSITION) : SV_Position { return mul(Combined, float4(p, 1)); }
float4 PS(float4 p : SV_Position) : SV_Target { return float4(0.9, 0.6, 0.3, 1); }
)";

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// The cubes as one event: world matrix into the constant block, then the shared cube.
class CubesEvent : public D3DRenderEvent {
 public:
  CubesEvent(D3D11Engine& engine, ID3D11VertexShader* vs, ID3D11PixelShader* ps, ID3D11InputLayout* layout,
             ID3D11Buffer* vertices)
      : engine(engine), vs(vs), ps(ps), layout(layout), vertices(vertices) {}
  bool Execute(RenderContext&) override {
    ID3D11DeviceContext* device = engine.GetContext();
    device->IASetInputLayout(layout);
    const UINT stride = 12, offset = 0;
    device->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    device->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device->VSSetShader(vs, nullptr, 0);
    device->GSSetShader(nullptr, nullptr, 0);
    device->PSSetShader(ps, nullptr, 0);
    for (int i = 0; i < kCubes; ++i) {
      Matrix world = Matrix::Identity();
      world.m[0][0] = world.m[1][1] = world.m[2][2] = 0.08;
      world.m[0][3] = 0.09 * (i % 20) - 0.9;
      world.m[1][3] = 0.09 * (i / 20) - 0.9;
      world.m[2][3] = 0.5;
      engine.SetWorldMatrix(world);
      engine.UpdateDrawConstants();
      device->Draw(36, 0);
    }
    return true;
  }

 private:
  D3D11Engine& engine;
  ID3D11VertexShader* vs;
  ID3D11PixelShader* ps;
  ID3D11InputLayout* layout;
  ID3D11Buffer* vertices;
};

// Notes when the GPU has finished the frame's draws; the frame's read-back would wait for them
// at its copy otherwise.
class TimedViewBuffer : public D3D11ViewBuffer {
 public:
  using D3D11ViewBuffer::D3D11ViewBuffer;
  bool DrawEvents(RenderContext& context, std::int32_t pass, ControlView3D* viewport, double seconds,
                  bool overlays) override {
    const bool drawn = D3D11ViewBuffer::DrawEvents(context, pass, viewport, seconds, overlays);
    glFinish();
    drawnAt = Clock::now();
    return drawn;
  }
  Clock::time_point drawnAt;
};

void OffscreenFrame(benchmark::State& state) {
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  PositionProgram program;
  if (!StartBenchEngine(state, engine, &program, kSource)) return;
  ID3D11Device* device = engine.GetDevice();
  ID3D11VertexShader* vs = program.vs;
  ID3D11PixelShader* ps = program.ps;
  ID3D11InputLayout* layout = program.layout;
  ID3D11Buffer* vertices = nullptr;
  const float quads[6][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
  std::vector<float> corners;
  for (int face = 0; face < 6; ++face)
    for (const auto& q : quads) corners.insert(corners.end(), {q[0], q[1], q[2] + 0.01f * face});
  const D3D11_BUFFER_DESC vd = {static_cast<UINT>(corners.size() * 4), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
  const D3D11_SUBRESOURCE_DATA data = {corners.data(), 0, 0};
  device->CreateBuffer(&vd, &data, &vertices);
  engine.SetViewProjection(Matrix::Identity(), Matrix::Identity());

  TimedViewBuffer supersampled(&engine, kWidth, kHeight, 0);
  TimedViewBuffer plain(&engine, kWidth, kHeight, 1);
  std::unique_ptr<Bitmap> output(Bitmap::CreateNew(kRGBA8, kWidth, kHeight));
  const std::int32_t bigWidth = supersampled.GetWidth(), bigHeight = supersampled.GetHeight();
  std::unique_ptr<Bitmap> work(Bitmap::CreateNew(kRGBA8, bigWidth, bigHeight));
  if (!supersampled.GetTargetTexture() || !plain.GetTargetTexture() || !output || !work || !work->GetPixels()) {
    state.SkipWithError("no targets");
    return;
  }
  double whole = 0, render = 0, afterRender = 0, readback = 0, downsample = 0, plainWhole = 0, plainRender = 0;
  for (auto _ : state) {
    RenderContext context{nullptr, nullptr, &engine, &supersampled};
    supersampled.CreateRenderEventCollection(8, Vector{})->Add(new (std::nothrow) CubesEvent(engine, vs, ps, layout, vertices));
    const auto start = Clock::now();
    supersampled.RenderView(context, 1, 0.0, output.get());
    const auto frameDone = Clock::now();

    // The frame's read-back and filter again on their own, to split the frame.
    ID3D11DeviceContext* gpu = engine.GetContext();
    gpu->CopyResource(supersampled.GetCopyTexture(), supersampled.GetTargetTexture());
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(gpu->Map(supersampled.GetCopyTexture(), 0, D3D11_MAP_READ, 0, &mapped))) {
      const std::size_t row = static_cast<std::size_t>(bigWidth) * 4;
      for (std::int32_t y = 0; y < bigHeight; ++y)
        std::memcpy(work->GetPixels() + row * y, static_cast<const std::uint8_t*>(mapped.pData) + std::size_t{mapped.RowPitch} * y, row);
      gpu->Unmap(supersampled.GetCopyTexture(), 0);
    }
    const auto readDone = Clock::now();
    output->DownsampleFrom(*work);
    const auto filterDone = Clock::now();

    RenderContext plainContext{nullptr, nullptr, &engine, &plain};
    plain.CreateRenderEventCollection(8, Vector{})->Add(new (std::nothrow) CubesEvent(engine, vs, ps, layout, vertices));
    const auto plainStart = Clock::now();
    plain.RenderView(plainContext, 1, 0.0, output.get());
    const auto plainDone = Clock::now();

    whole += Seconds(start, frameDone);
    render += Seconds(start, supersampled.drawnAt);
    afterRender += Seconds(supersampled.drawnAt, frameDone);
    plainRender += Seconds(plainStart, plain.drawnAt);
    readback += Seconds(frameDone, readDone);
    downsample += Seconds(readDone, filterDone);
    plainWhole += Seconds(plainStart, plainDone);
    state.SetIterationTime(Seconds(start, frameDone));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = 1000.0 * whole / n;
  state.counters["render_ms"] = 1000.0 * render / n;
  state.counters["after_render_ms"] = 1000.0 * afterRender / n;
  state.counters["plain_render_ms"] = 1000.0 * plainRender / n;
  state.counters["readback_ms"] = 1000.0 * readback / n;
  state.counters["downsample_ms"] = 1000.0 * downsample / n;
  state.counters["plain_frame_ms"] = 1000.0 * plainWhole / n;
  state.counters["supersampled_vs_plain"] = plainWhole > 0 ? whole / plainWhole : 0;
  vertices->Release();
}
BENCHMARK(OffscreenFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
