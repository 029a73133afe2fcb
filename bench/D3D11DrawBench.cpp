// The renderer layer's cost per draw against the same OpenGL calls issued directly, and shader
// compile time cold against creating the shader from stored bytecode.
#include <benchmark/benchmark.h>

// glcorearb.h declares the gl functions as callable prototypes if this is defined before it is
// included. Without it the direct calls below would not compile.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/D3DCompiler.h"
#include "platform/d3d11/ShaderBytecode.h"

namespace {

constexpr int DrawsPerFrame = 10000;

// The constant buffer holds two float4 values, 32 bytes in all. That matches the size of both
// uniform buffers and the eight floats written per draw.
const char* Source = R"(
cbuffer Object : register(b0) { float4 offset; float4 colour; };
struct VOut { float4 pos : SV_Position; float4 colour : COLOR0; };
VOut VS(float3 p : POSITION) { VOut o; o.pos = float4(p * 0.1 + offset.xyz, 1); o.colour = colour; return o; }
float4 PS(VOut i) : SV_Target { return i.colour; }
)";

// The caller owns the returned blob and has to release it. The message text is dropped unread, so
// a compile error shows itself just by a null result.
ID3DBlob* Compile(const char* entry, const char* profile) {
  ID3DBlob* code = nullptr;
  ID3DBlob* errors = nullptr;
  D3DCompile(Source, std::strlen(Source), "bench.hlsl", nullptr, nullptr, entry, profile, 0, 0, &code, &errors);
  if (errors) errors->Release();
  return code;
}

// Holds one small triangle scene twice, as D3D11 objects and as GL objects, so that LayerFrame and
// DirectFrame can draw the same thing. The D3D11 half has to be built first, because the GL half
// takes its shader text, binding and attribute location from the compiled blobs.
struct Scene {
  Scene() {
    D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device, nullptr,
                      &context);
    vsCode = Compile("VS", "vs_5_0");
    psCode = Compile("PS", "ps_5_0");
    device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs);
    device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps);
    const D3D11_INPUT_ELEMENT_DESC element = {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    device->CreateInputLayout(&element, 1, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout);
    const float vertices[9] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};
    const UINT indices[3] = {0, 1, 2};
    const D3D11_BUFFER_DESC vd = {sizeof vertices, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_BUFFER_DESC id = {sizeof indices, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
    // Dynamic usage with CPU write access is what allows the WRITE_DISCARD map in LayerFrame.
    const D3D11_BUFFER_DESC cd = {32, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    const D3D11_SUBRESOURCE_DATA vData = {vertices, 0, 0}, iData = {indices, 0, 0};
    device->CreateBuffer(&vd, &vData, &vb);
    device->CreateBuffer(&id, &iData, &ib);
    device->CreateBuffer(&cd, nullptr, &cb);
    const D3D11_TEXTURE2D_DESC td = {64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                     D3D11_BIND_RENDER_TARGET, 0, 0};
    device->CreateTexture2D(&td, nullptr, &target);
    device->CreateRenderTargetView(target, nullptr, &rtv);
    for (int i = 0; i < 2; ++i) {
      // The two states differ in culling alone: index 0 culls back faces and index 1 culls none.
      // The other fields (counter-clockwise front, depth clip on, scissor off, multisample on) are
      // what DirectFrame spells out as GL calls, so a change here needs the same change there.
      const D3D11_RASTERIZER_DESC rd = {D3D11_FILL_SOLID, i ? D3D11_CULL_NONE : D3D11_CULL_BACK, TRUE, 0, 0, 0, TRUE, FALSE, TRUE, TRUE};
      device->CreateRasterizerState(&rd, &raster[i]);
    }
    // The direct path: the same GLSL, buffers and target, bound by hand.
    D3D11Layer::ShaderBytecode vsBytecode, psBytecode;
    D3D11Layer::ShaderBytecode::Parse(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &vsBytecode);
    D3D11Layer::ShaderBytecode::Parse(psCode->GetBufferPointer(), psCode->GetBufferSize(), &psBytecode);
    BeginLayerFrame();  // makes the device's context current
    const char* vsText = vsBytecode.glsl.c_str();
    const char* psText = psBytecode.glsl.c_str();
    // glCreateShaderProgramv makes separable programs, which is why the two stages are joined by a
    // program pipeline instead of being linked together.
    glVs = glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &vsText);
    glPs = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &psText);
    glCreateProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, glVs);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, glPs);
    // The binding point comes from the parsed bytecode, so DirectFrame binds its uniform buffer
    // where the generated GLSL looks for it.
    uboBinding = vsBytecode.constants[0].glBinding;
    glCreateBuffers(1, &glVb);
    glNamedBufferStorage(glVb, sizeof vertices, vertices, 0);
    glCreateBuffers(1, &glIb);
    glNamedBufferStorage(glIb, sizeof indices, indices, 0);
    glCreateBuffers(1, &glUbo);
    // Storage made this way is immutable, and glNamedBufferSubData may write to it because of the
    // dynamic storage bit. The vertex and index buffers pass 0, as their contents stay as created.
    glNamedBufferStorage(glUbo, 32, nullptr, GL_DYNAMIC_STORAGE_BIT);
    glCreateVertexArrays(1, &vao);
    glEnableVertexArrayAttrib(vao, vsBytecode.inputs[0].location);
    glVertexArrayAttribFormat(vao, vsBytecode.inputs[0].location, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(vao, vsBytecode.inputs[0].location, 0);
    // The stride of 12 is three 4-byte floats, the same as in BeginLayerFrame.
    glVertexArrayVertexBuffer(vao, 0, glVb, 0, 12);
    glVertexArrayElementBuffer(vao, glIb);
    glCreateTextures(GL_TEXTURE_2D, 1, &glTarget);
    glTextureStorage2D(glTarget, 1, GL_RGBA8, 64, 64);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, glTarget, 0);
  }

  // Binds everything that stays the same over a frame, so the loop in LayerFrame contains just the
  // work done per draw. The constructor calls it as well, once the D3D11 objects exist.
  void BeginLayerFrame() {
    ID3D11RenderTargetView* views[] = {rtv};
    context->OMSetRenderTargets(1, views, nullptr);
    const D3D11_VIEWPORT viewport = {0, 0, 64, 64, 0, 1};
    context->RSSetViewports(1, &viewport);
    context->IASetInputLayout(layout);
    const UINT stride = 12, offset = 0;
    ID3D11Buffer* buffers[] = {vb};
    context->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
    context->IASetIndexBuffer(ib, DXGI_FORMAT_R32_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vs, nullptr, 0);
    context->PSSetShader(ps, nullptr, 0);
    ID3D11Buffer* constants[] = {cb};
    context->VSSetConstantBuffers(0, 1, constants);
    // A draw of zero vertices puts nothing on the target, but the constructor counts on this
    // method to leave the device's context current for its raw GL calls.
    context->Draw(0, 0);
  }

  void LayerFrame() {
    BeginLayerFrame();
    for (int i = 0; i < DrawsPerFrame; ++i) {
      D3D11_MAPPED_SUBRESOURCE mapped;
      // Discarding makes the old contents undefined, so the values have to be written again for
      // every draw. data[3] can be left out because the shader reads just offset.xyz.
      context->Map(cb, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
      float* data = static_cast<float*>(mapped.pData);
      // The offset runs from 0 to 0.99 and repeats every 100 draws: draw 250 gets 0.50.
      data[0] = static_cast<float>(i % 100) * 0.01f;
      data[1] = data[2] = 0;
      data[4] = data[5] = data[6] = data[7] = 1;
      context->Unmap(cb, 0);
      // Alternating between the two states makes each draw come with a real state change, which
      // keeps the layer from skipping it as a repeat.
      context->RSSetState(raster[i & 1]);
      context->DrawIndexed(3, 0, 0);
    }
    context->Flush();
  }

  // Binds its own state at the start of each frame, because LayerFrame uses the same GL context
  // and leaves other objects bound.
  void DirectFrame() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, 64, 64);
    glBindProgramPipeline(pipeline);
    glBindVertexArray(vao);
    glBindBufferBase(GL_UNIFORM_BUFFER, uboBinding, glUbo);
    float data[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    // The calls the layer makes for a constant-buffer write, a rasteriser state and a draw.
    for (int i = 0; i < DrawsPerFrame; ++i) {
      data[0] = static_cast<float>(i % 100) * 0.01f;
      glNamedBufferSubData(glUbo, 0, sizeof data, data);
      // Odd draws turn culling off and even ones cull back faces, in step with raster[i & 1] in
      // LayerFrame.
      if (i & 1) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      }
      glFrontFace(GL_CCW);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_POLYGON_OFFSET_LINE);
      glDisable(GL_DEPTH_CLAMP);
      glDisable(GL_SCISSOR_TEST);
      glEnable(GL_MULTISAMPLE);
      glDrawElementsBaseVertex(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 0);
    }
    // Matches the Flush that ends LayerFrame, so submitting the queued work is counted on both
    // sides.
    glFlush();
  }

  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  ID3DBlob* vsCode = nullptr;
  ID3DBlob* psCode = nullptr;
  ID3D11VertexShader* vs = nullptr;
  ID3D11PixelShader* ps = nullptr;
  ID3D11InputLayout* layout = nullptr;
  ID3D11Buffer* vb = nullptr;
  ID3D11Buffer* ib = nullptr;
  ID3D11Buffer* cb = nullptr;
  ID3D11Texture2D* target = nullptr;
  ID3D11RenderTargetView* rtv = nullptr;
  ID3D11RasterizerState* raster[2] = {};
  GLuint glVs = 0, glPs = 0, pipeline = 0, glVb = 0, glIb = 0, glUbo = 0, vao = 0, glTarget = 0, framebuffer = 0;
  GLuint uboBinding = 0;
};

// Built on first use and shared by both benchmarks, which fetch it before their loops so that the
// setup is not timed.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// CPU time of the calling thread, so time spent asleep or used by other threads is not included.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The submitting thread's CPU time for one frame (llvmpipe rasterises on its own threads, so the
// GPU's share stays out of it); the frame is finished before the next one starts.
double FrameCpuSeconds(void (Scene::*frame)(), Scene& scene) {
  const double start = ThreadSeconds();
  (scene.*frame)();
  const double spent = ThreadSeconds() - start;
  // Placed after the second clock reading, so the wait is not charged to this frame, and no
  // leftover work slows the next one.
  glFinish();
  return spent;
}

// Each iteration is one frame through the layer and one through GL directly; the reported time is the
// layer's CPU time, the counter "layer_vs_gl" the ratio of the two measured in the same run.
void BM_TenThousandDraws(benchmark::State& state) {
  Scene& scene = TheScene();
  // One unrecorded frame per path takes the costs of first use, such as late shader or state setup
  // in the driver, out of the totals.
  FrameCpuSeconds(&Scene::LayerFrame, scene);
  FrameCpuSeconds(&Scene::DirectFrame, scene);
  double layer = 0, direct = 0;
  bool layerFirst = true;
  for (auto _ : state) {
    // Alternating the order keeps either path from always following the other's frame.
    double l = 0;
    if (layerFirst) {
      l = FrameCpuSeconds(&Scene::LayerFrame, scene);
      direct += FrameCpuSeconds(&Scene::DirectFrame, scene);
    } else {
      direct += FrameCpuSeconds(&Scene::DirectFrame, scene);
      l = FrameCpuSeconds(&Scene::LayerFrame, scene);
    }
    layerFirst = !layerFirst;
    layer += l;
    // The benchmark is registered with UseManualTime, so each iteration has to report its own
    // time. The direct frame is left out and shows up in the counters alone.
    state.SetIterationTime(l);
  }
  // Total seconds are turned into nanoseconds and divided by all draws: a frame of 5 ms gives
  // 5,000,000 / 10,000 = 500 ns per draw.
  state.counters["ns_per_draw_layer"] = layer * 1e9 / (static_cast<double>(state.iterations()) * DrawsPerFrame);
  state.counters["ns_per_draw_gl"] = direct * 1e9 / (static_cast<double>(state.iterations()) * DrawsPerFrame);
  state.counters["layer_vs_gl"] = direct > 0 ? layer / direct : 0;
}
BENCHMARK(BM_TenThousandDraws)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Compiling from source against creating the shader from the stored bytecode, in the same run.
void BM_ShaderCompile(benchmark::State& state) {
  Scene& scene = TheScene();
  double cold = 0, fromBlob = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // The cold span covers both compiling and creating the shader, while the second span creates
    // one from the scene's stored blob. The difference between them is therefore roughly the cost
    // of compiling.
    ID3DBlob* code = Compile("PS", "ps_5_0");
    ID3D11PixelShader* fresh = nullptr;
    scene.device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &fresh);
    const double c = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    ID3D11PixelShader* stored = nullptr;
    scene.device->CreatePixelShader(scene.psCode->GetBufferPointer(), scene.psCode->GetBufferSize(), nullptr, &stored);
    fromBlob += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cold += c;
    state.SetIterationTime(c);
    // All three objects are new in each iteration, so they are released here, after both spans
    // have been measured. The scene's psCode is kept for the next round.
    stored->Release();
    fresh->Release();
    code->Release();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_cold"] = cold * 1e3 / n;
  state.counters["ms_from_blob"] = fromBlob * 1e3 / n;
  state.counters["cold_vs_blob"] = fromBlob > 0 ? cold / fromBlob : 0;
}
BENCHMARK(BM_ShaderCompile)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
