// Fixed-function stages on the headless device: clears, culling, input slots, the target's row order, blending, depth, multisampling and debug names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Gpu.h"
#include "platform/d3d11/Dxgi.h"

namespace {

// Clears or draws into small targets, reads the result back to the CPU and compares single
// channels with values worked out by hand. Every test goes through the same Device and Context,
// and bound state persists on a context, so each one calls ResetState before anything else. The
// drawing tests create their state objects, bind a target, set shaders and buffers, draw, and only
// then read. Expectations index the read-back array directly, so they depend on each target's
// width and channel order. The last test draws nothing and checks private data and an interface
// query.
TEST(Render, ClearColoursInEachColourFormat) {
  ResetState();
  const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  {
    Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
    Context()->ClearRenderTargetView(t.view, colour);
    const auto px = t.Read();
    // 1.0 scales to 255 exactly, while 0.5 scales to 127.5 and may round either way, hence the
    // tolerance of 1 on green.
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    // Byte 63 is the alpha of the last of the 16 pixels, so the clear must have reached the whole
    // target.
    EXPECT_EQ(px[63], 255);
  }
  {
    Target t(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM);
    Context()->ClearRenderTargetView(t.view, colour);
    const auto px = t.Read();  // memory order B, G, R, A
    EXPECT_EQ(px[0], 0);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[3], 255);
  }
  {
    Target t(2, 2, DXGI_FORMAT_R32G32B32A32_FLOAT);
    Context()->ClearRenderTargetView(t.view, colour);
    // A float target keeps the clear colour unrounded, so these comparisons are exact; index 15 is
    // the alpha of the fourth pixel.
    const auto f = t.ReadFloats();
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 0.5f);
    EXPECT_EQ(f[15], 1.0f);
  }
}

// One triangle, clockwise on screen (y down) as D3D counts it, through each cull mode and front-face rule.
TEST(Render, CullModesAndFrontFaceFollowDirect3D) {
  ResetState();
  const char* source = R"(
float4 VS(float3 p : POSITION) : SV_Position { return float4(p, 1); }
float4 PS() : SV_Target { return float4(1, 1, 1, 1); })";
  const Stages stages(source, false);
  ASSERT_TRUE(stages.made);
  const D3D11_INPUT_ELEMENT_DESC element = {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
  Ref<ID3D11InputLayout> layout;
  // The layout is checked against the vertex shader's input signature, which is why creation needs
  // its bytecode.
  ASSERT_EQ(Device()->CreateInputLayout(&element, 1, stages.vsCode->GetBufferPointer(), stages.vsCode->GetBufferSize(),
                                        &layout),
            S_OK);
  // Top-left, top-right, bottom-left: clockwise on screen.
  const float clockwise[9] = {-1, 1, 0.5f, 3, 1, 0.5f, -1, -3, 0.5f};
  // The same corners with the last two swapped, which reverses the winding. The triangle reaches x
  // = 3 and y = -3 in clip space, twice the target's extent, so it covers all pixels whenever it
  // is not culled.
  const float counter[9] = {-1, 1, 0.5f, -1, -3, 0.5f, 3, 1, 0.5f};
  // The first BOOL decides which winding counts as front. With CULL_BACK and FALSE the clockwise
  // triangle is front and stays; setting TRUE turns the same triangle into a back face and removes
  // it. CULL_NONE must draw whatever the flag says.
  struct Case {
    D3D11_CULL_MODE cull;
    BOOL frontCounterClockwise;
    bool clockwiseTriangle;
    bool drawn;
  } cases[] = {
      {D3D11_CULL_BACK, FALSE, true, true},    {D3D11_CULL_BACK, FALSE, false, false},
      {D3D11_CULL_FRONT, FALSE, true, false},  {D3D11_CULL_FRONT, FALSE, false, true},
      {D3D11_CULL_BACK, TRUE, true, false},    {D3D11_CULL_BACK, TRUE, false, true},
      {D3D11_CULL_NONE, TRUE, true, true},     {D3D11_CULL_NONE, FALSE, false, true},
  };
  for (const Case& c : cases) {
    // A new target for each case, cleared to black, keeps a triangle drawn by an earlier case from
    // passing for this one.
    Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
    const float black[4] = {0, 0, 0, 1};
    Context()->ClearRenderTargetView(t.view, black);
    // 36 bytes are three vertices of three 4-byte floats; the stride of 12 below is one such
    // vertex.
    const D3D11_BUFFER_DESC bd = {36, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA init = {c.clockwiseTriangle ? clockwise : counter, 0, 0};
    Ref<ID3D11Buffer> vb;
    ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &vb), S_OK);
    // Depth clipping is on, and the vertices' z of 0.5 lies inside the 0 to 1 range, so only
    // culling can remove the triangle.
    const D3D11_RASTERIZER_DESC rd = {D3D11_FILL_SOLID, c.cull, c.frontCounterClockwise, 0, 0, 0, TRUE, FALSE, TRUE, TRUE};
    Ref<ID3D11RasterizerState> rs;
    ASSERT_EQ(Device()->CreateRasterizerState(&rd, &rs), S_OK);
    t.Bind();
    Context()->RSSetState(rs);
    Context()->IASetInputLayout(layout);
    const UINT stride = 12, offset = 0;
    ID3D11Buffer* buffers[] = {vb};
    Context()->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
    Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    Context()->VSSetShader(stages.vs, nullptr, 0);
    Context()->PSSetShader(stages.ps, nullptr, 0);
    Context()->Draw(3, 0);
    // The shader writes white over black, so the red byte of the first pixel alone tells drawn
    // (255) from culled (0).
    EXPECT_EQ(t.Read()[0], c.drawn ? 255 : 0)
        << "cull " << c.cull << " frontCCW " << c.frontCounterClockwise << " clockwise " << c.clockwiseTriangle;
  }
}

// Each element reads the buffer bound at its own input slot, and a slot bound again is read again.
TEST(Render, ElementsReadTheBuffersOfTheirInputSlots) {
  ResetState();
  const char* source = R"(
struct VIn { float3 p : POSITION; float4 c : COLOR; };
struct VOut { float4 pos : SV_Position; float4 c : COLOR; };
VOut VS(VIn i) { VOut o; o.pos = float4(i.p, 1); o.c = i.c; return o; }
float4 PS(VOut i) : SV_Target { return i.c; })";
  const Stages stages(source, false);
  ASSERT_TRUE(stages.made);
  // Slots 0 and 3 leave a gap on purpose: a layout that numbered its buffers consecutively would
  // not find the colours. Both offsets are 0 because each element starts its own buffer.
  const D3D11_INPUT_ELEMENT_DESC elements[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 3, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
  Ref<ID3D11InputLayout> layout;
  ASSERT_EQ(Device()->CreateInputLayout(elements, 2, stages.vsCode->GetBufferPointer(), stages.vsCode->GetBufferSize(),
                                        &layout),
            S_OK);
  // ASSERT_EQ leaves the function with a plain return, so it can stand only in a lambda that
  // returns void; the buffer therefore comes back through the reference parameter.
  auto vertexBuffer = [](const float* data, UINT bytes, Ref<ID3D11Buffer>& buffer) {
    const D3D11_BUFFER_DESC bd = {bytes, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
    ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &buffer), S_OK);
  };
  const float positions[9] = {-1, 1, 0.5f, 3, 1, 0.5f, -1, -3, 0.5f};
  // All three vertices carry the same RGBA value, so interpolation gives that colour at every
  // pixel.
  const float green[12] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  const float blue[12] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
  Ref<ID3D11Buffer> positionBuffer, greenBuffer, blueBuffer;
  vertexBuffer(positions, sizeof positions, positionBuffer);
  vertexBuffer(green, sizeof green, greenBuffer);
  vertexBuffer(blue, sizeof blue, blueBuffer);
  Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
  t.Bind();
  Context()->IASetInputLayout(layout);
  Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  Context()->VSSetShader(stages.vs, nullptr, 0);
  Context()->PSSetShader(stages.ps, nullptr, 0);
  const UINT positionStride = 12, colourStride = 16, offset = 0;
  ID3D11Buffer* position[] = {positionBuffer};
  Context()->IASetVertexBuffers(0, 1, position, &positionStride, &offset);
  // Only slot 3 changes between the two draws; the positions in slot 0 stay bound. No clear is
  // needed, as the triangle covers the target and the second draw replaces the first. A stale
  // binding would show as green in the blue pass.
  for (ID3D11Buffer* colour : {greenBuffer.p, blueBuffer.p}) {
    SCOPED_TRACE(colour == greenBuffer.p ? "green" : "blue");
    Context()->IASetVertexBuffers(3, 1, &colour, &colourStride, &offset);
    Context()->Draw(3, 0);
    const std::vector<BYTE> px = t.Read();
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], colour == greenBuffer.p ? 255 : 0);
    EXPECT_EQ(px[2], colour == blueBuffer.p ? 255 : 0);
    EXPECT_EQ(px[3], 255);
  }
}

// Pins the vertical direction of both SV_Position and the read-back. Pixel centres lie at y = 0.5,
// 1.5, 2.5 and 3.5, so the test y < 1 selects row 0 alone. A flipped target would swap the two
// colours.
TEST(Render, RowZeroIsTheTopOfTheTarget) {
  ResetState();
  Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
  t.Bind();
  DrawFullscreen("float4 PS(VOut i) : SV_Target { return i.pos.y < 1 ? float4(1,0,0,1) : float4(0,0,1,1); }");
  const auto px = t.Read();
  EXPECT_EQ(px[0], 255);                // top row red
  // A row is 4 pixels of 4 bytes, so 3 * 16 starts the last row and + 2 picks its blue byte.
  EXPECT_EQ(px[3 * 16 + 2], 255);       // bottom row blue
}

// Draws half-transparent red over opaque blue, once with blending and once without, and compares
// all four channels.
TEST(Render, BlendStatesOfTheRenderer) {
  ResetState();
  D3D11_BLEND_DESC simple = {};
  // Colour is source * 0.5 + target * 0.5, giving red 128 and blue 128. Alpha uses other factors:
  // 0.5 * 0.5 + 1 * 1 = 1.25, which the UNORM target clamps to 1, so 255 is expected.
  simple.RenderTarget[0] = {TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
                            D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
  D3D11_BLEND_DESC none = {};
  // With blending off the source replaces the target, so its alpha of 0.5 is stored as about 128.
  none.RenderTarget[0] = {FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE,
                          D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
  struct Case {
    const D3D11_BLEND_DESC* desc;
    int r, g, b, a;
  } cases[] = {{&simple, 128, 0, 128, 255}, {&none, 255, 0, 0, 128}};
  for (const Case& c : cases) {
    Ref<ID3D11BlendState> state;
    ASSERT_EQ(Device()->CreateBlendState(c.desc, &state), S_OK);
    Target t(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM);
    const float blue[4] = {0, 0, 1, 1};
    Context()->ClearRenderTargetView(t.view, blue);
    t.Bind();
    Context()->OMSetBlendState(state, nullptr, 0xFFFFFFFF);
    DrawFullscreen("float4 PS(VOut i) : SV_Target { return float4(1, 0, 0, 0.5); }");
    const auto px = t.Read();
    EXPECT_NEAR(px[0], c.r, 1);
    EXPECT_NEAR(px[1], c.g, 1);
    EXPECT_NEAR(px[2], c.b, 1);
    EXPECT_NEAR(px[3], c.a, 1);
  }
  // A null state selects the default, unblended one, so the last case's state does not stay bound
  // after the test.
  Context()->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
}

// Runs four draws against one depth buffer, where each result depends on the depth left by the
// draws before it, then copies the depth out to see what was stored. The order of the draws must
// not change.
TEST(Render, DepthStatesAndDepthReadback) {
  ResetState();
  const D3D11_DEPTH_STENCILOP_DESC keep = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                           D3D11_COMPARISON_ALWAYS};
  const D3D11_DEPTH_STENCIL_DESC defaults = {TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS_EQUAL, FALSE, 0xFF, 0xFF, keep, keep};
  // Depth stays enabled here but with a zero write mask: each fragment passes and the stored depth
  // is left alone.
  const D3D11_DEPTH_STENCIL_DESC always = {TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_ALWAYS, FALSE, 0xFF, 0xFF, keep, keep};
  Ref<ID3D11DepthStencilState> defaultState, alwaysState;
  ASSERT_EQ(Device()->CreateDepthStencilState(&defaults, &defaultState), S_OK);
  ASSERT_EQ(Device()->CreateDepthStencilState(&always, &alwaysState), S_OK);

  Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
  const D3D11_TEXTURE2D_DESC dd = {4, 4, 1, 1, DXGI_FORMAT_D32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL, 0, 0};
  Ref<ID3D11Texture2D> depth;
  ASSERT_EQ(Device()->CreateTexture2D(&dd, nullptr, &depth), S_OK);
  Ref<ID3D11DepthStencilView> dsv;
  ASSERT_EQ(Device()->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
  const float black[4] = {0, 0, 0, 1};
  Context()->ClearRenderTargetView(t.view, black);
  Context()->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  ID3D11RenderTargetView* views[] = {t.view};
  // Bound by hand instead of through t.Bind(), because the depth view has to be set together with
  // the colour view; the viewport is then set here too.
  Context()->OMSetRenderTargets(1, views, dsv);
  const D3D11_VIEWPORT viewport = {0, 0, 4, 4, 0, 1};
  Context()->RSSetViewports(1, &viewport);
  // SV_Depth replaces the interpolated depth, so the constant buffer alone sets the depth each
  // draw is tested with.
  const std::string ps = "cbuffer C : register(b0) { float4 colour; float depth; };\n"
                         "struct POut { float4 c : SV_Target; float d : SV_Depth; };\n"
                         "POut PS(VOut i) { POut o; o.c = colour; o.d = depth; return o; }";
  auto draw = [&](ID3D11DepthStencilState* state, float r, float d) {
    // The colour fills the first 16 bytes and depth follows at float index 4. Three zeros pad the
    // data to 32 bytes, as constant buffer sizes must be multiples of 16.
    const float data[8] = {r, 0, 0, 1, d, 0, 0, 0};
    std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(data, sizeof data));
    ID3D11Buffer* b[] = {*cb};
    Context()->PSSetConstantBuffers(0, 1, b);
    Context()->OMSetDepthStencilState(state, 0);
    DrawFullscreen(ps);
  };
  draw(defaultState, 1.0f, 0.5f);   // passes 0.5 <= 1, writes 0.5
  EXPECT_EQ(t.Read()[0], 255);
  draw(defaultState, 0.0f, 0.7f);   // fails 0.7 <= 0.5
  EXPECT_EQ(t.Read()[0], 255);
  draw(defaultState, 0.5f, 0.5f);   // equal passes
  EXPECT_NEAR(t.Read()[0], 128, 1);
  draw(alwaysState, 0.0f, 0.9f);    // always passes, writes nothing
  EXPECT_EQ(t.Read()[0], 0);

  Context()->OMSetRenderTargets(0, nullptr, nullptr);
  // A depth texture in default usage cannot be mapped, so it goes through a staging copy, which
  // must match it in size and format.
  const D3D11_TEXTURE2D_DESC sd = {4, 4, 1, 1, DXGI_FORMAT_D32_FLOAT, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
  Ref<ID3D11Texture2D> staging;
  ASSERT_EQ(Device()->CreateTexture2D(&sd, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, depth);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  EXPECT_EQ(mapped.RowPitch, 16u);
  // With 16-byte rows, float 5 is row 1, column 1. It holds 0.5: the 0.7 draw failed its test, and
  // the 0.9 draw passed without writing.
  EXPECT_FLOAT_EQ(static_cast<const float*>(mapped.pData)[5], 0.5f);
  Context()->Unmap(staging, 0);
}

// Draws a triangle over the top-left half of a 4-sample target, resolves it to a single-sample one
// and looks for averaged pixels along the slanted edge.
TEST(Render, Msaa4xResolves) {
  ResetState();
  UINT quality = 0;
  ASSERT_EQ(Device()->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &quality), S_OK);
  // Zero quality levels would mean that the format does not support this sample count.
  ASSERT_GE(quality, 1u);
  Target msaa(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, 4);
  const float black[4] = {0, 0, 0, 1};
  Context()->ClearRenderTargetView(msaa.view, black);
  msaa.Bind();
  // The vertices come from SV_VertexID, so no vertex buffer is bound. The long edge runs from the
  // top-right corner to the bottom-left one.
  const char* source = R"(
float4 VS(uint id : SV_VertexID) : SV_Position {
  float2 p[3] = { float2(-1, 1), float2(1, 1), float2(-1, -1) };
  return float4(p[id], 0.5, 1);
}
float4 PS() : SV_Target { return float4(1, 1, 1, 1); })";
  const Stages stages(source, false);
  ASSERT_TRUE(stages.made);
  const D3D11_RASTERIZER_DESC rd = {D3D11_FILL_SOLID, D3D11_CULL_NONE, TRUE, 0, 0, 0, TRUE, FALSE, TRUE, TRUE};
  Ref<ID3D11RasterizerState> rs;
  ASSERT_EQ(Device()->CreateRasterizerState(&rd, &rs), S_OK);
  Context()->RSSetState(rs);
  Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  Context()->VSSetShader(stages.vs, nullptr, 0);
  Context()->PSSetShader(stages.ps, nullptr, 0);
  Context()->Draw(3, 0);
  Target resolved(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM);
  Context()->ResolveSubresource(resolved.texture, 0, msaa.texture, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
  const auto px = resolved.Read();
  EXPECT_EQ(px[0], 255);                  // top-left: inside
  EXPECT_EQ(px[(7 * 8 + 7) * 4], 0);      // bottom-right: outside
  int partial = 0;
  for (int i = 0; i < 8; ++i) {
    // Pixel (7 - i, i) lies on that edge, which covers only part of its samples. Two covered
    // samples of four, for example, average to about 128, whereas a single-sampled draw would give
    // only 0 or 255.
    const BYTE v = px[(i * 8 + (7 - i)) * 4];  // the diagonal edge
    partial += v > 0 && v < 255;
  }
  EXPECT_GT(partial, 0);
}

TEST(Render, DebugNamesAndTheDebugInterface) {
  ResetState();
  const D3D11_RASTERIZER_DESC rd = {D3D11_FILL_SOLID, D3D11_CULL_BACK, TRUE, 0, 0, 0, TRUE, FALSE, TRUE, TRUE};
  Ref<ID3D11RasterizerState> rs;
  ASSERT_EQ(Device()->CreateRasterizerState(&rd, &rs), S_OK);
  const char name[] = "Raster - Default";
  // The name is stored without its terminator, so sizeof name - 1 is 16 bytes. The zero-filled
  // buffer below supplies the terminator that EXPECT_STREQ needs.
  ASSERT_EQ(rs->SetPrivateData(WKPDID_D3DDebugObjectName, sizeof name - 1, name), S_OK);
  char back[32] = {};
  UINT size = sizeof back;
  ASSERT_EQ(rs->GetPrivateData(WKPDID_D3DDebugObjectName, &size, back), S_OK);
  EXPECT_EQ(size, sizeof name - 1);
  EXPECT_STREQ(back, name);
  // A buffer of 4 bytes is too small for 16: the call reports this and writes the needed size back
  // into the same variable.
  UINT small = 4;
  EXPECT_EQ(rs->GetPrivateData(WKPDID_D3DDebugObjectName, &small, back), DXGI_ERROR_MORE_DATA);
  EXPECT_EQ(small, sizeof name - 1);
  // Without the debug flag there is no debug interface.
  Ref<ID3D11Debug> debug;
  EXPECT_EQ(Device()->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(&debug)), E_NOINTERFACE);
  EXPECT_EQ(debug.p, nullptr);
}

}  // namespace
