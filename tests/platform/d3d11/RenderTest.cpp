/*
 * Runs small shaders and resource operations on one shared Direct3D 11 device and compares the
 * pixels, bytes or error codes that come back with values worked out by hand. Each test starts
 * with ResetState, because the immediate context is shared and keeps whatever an earlier test
 * bound. A typical test then creates resources, fills shader constants through MakeConstants,
 * binds a Target, draws, and reads the Target back; depth, buffer and mip contents are instead
 * copied to a staging resource and mapped. Register numbers in the HLSL strings and slot numbers
 * in the bind calls form pairs and must be changed together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Gpu.h"
#include "platform/d3d11/Dxgi.h"

namespace {

ID3D11Device* Device() { return Gpu::Get().device; }
ID3D11DeviceContext* Context() { return Gpu::Get().context; }

// Puts the shared context back to Direct3D defaults: no shaders, buffers, views or targets bound,
// back faces culled with clockwise as front, blending off. Tests lean on these defaults wherever
// they set no state of their own, so this has to run before the first bind.
void ResetState() {
  Context()->ClearState();
  Context()->OMSetDepthStencilState(nullptr, 0);
}

// Creates a dynamic constant buffer and fills it with size bytes from data. The Ref is allocated
// with new and belongs to the caller, which is why callers put the result in a unique_ptr.
// Failures are reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value.
Ref<ID3D11Buffer>* MakeConstants(const void* data, UINT size) {
  auto* buffer = new Ref<ID3D11Buffer>;
  // Direct3D wants a constant buffer width that is a multiple of 16. This formula goes to the next
  // multiple above size, even when size already is one: 104 gives 112, 32 gives 48 and 1584 gives
  // 1600. The bytes past size are not written, so shaders must not depend on them.
  const D3D11_BUFFER_DESC d = {size - size % 16 + 16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER,
                               D3D11_CPU_ACCESS_WRITE, 0, 0};
  EXPECT_EQ(Device()->CreateBuffer(&d, nullptr, &*buffer), S_OK);
  D3D11_MAPPED_SUBRESOURCE mapped;
  // A dynamic buffer can be mapped only for writing, and WRITE_DISCARD hands out storage whose old
  // contents are undefined. The copy below therefore has to supply each byte a shader will read.
  EXPECT_EQ(Context()->Map(*buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
  std::memcpy(mapped.pData, data, size);
  Context()->Unmap(*buffer, 0);
  return buffer;
}

TEST(Render, ClearColoursInEachColourFormat) {
  ResetState();
  // Red, green and blue differ, so a swapped channel shows up. 0.5 falls between two 8-bit steps
  // (0.5 * 255 = 127.5), hence the tolerance of 1 on green in the UNORM cases.
  const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  {
    Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
    Context()->ClearRenderTargetView(t.view, colour);
    const auto px = t.Read();
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    // Byte 63 is the alpha of the last of the 16 texels (15 * 4 + 3), which shows that the clear
    // reached the far corner.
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
    // Float storage holds 0.5 exactly, so these comparisons need no tolerance. Index 15 is the
    // alpha of the fourth texel.
    Target t(2, 2, DXGI_FORMAT_R32G32B32A32_FLOAT);
    Context()->ClearRenderTargetView(t.view, colour);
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
  // One float3 per vertex from input slot 0. The semantic name has to match the vertex shader's
  // POSITION input, because CreateInputLayout checks the elements against the signature in the
  // shader's bytecode.
  const D3D11_INPUT_ELEMENT_DESC element = {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
  Ref<ID3D11InputLayout> layout;
  ASSERT_EQ(Device()->CreateInputLayout(&element, 1, stages.vsCode->GetBufferPointer(), stages.vsCode->GetBufferSize(),
                                        &layout),
            S_OK);
  // Top-left, top-right, bottom-left: clockwise on screen.
  const float clockwise[9] = {-1, 1, 0.5f, 3, 1, 0.5f, -1, -3, 0.5f};
  // The same three points with the last two swapped, which reverses the winding and leaves the
  // covered area alone. Both triangles reach to 3 and -3 in clip space, so either one covers the
  // whole target when it is not culled.
  const float counter[9] = {-1, 1, 0.5f, -1, -3, 0.5f, 3, 1, 0.5f};
  // One combination of cull mode, front-face rule and winding, with the expected outcome. For
  // example, with CULL_BACK and frontCounterClockwise TRUE the clockwise triangle is a back face,
  // so it is dropped and the black clear colour remains.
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
    Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
    const float black[4] = {0, 0, 0, 1};
    Context()->ClearRenderTargetView(t.view, black);
    // 36 bytes are three vertices of three floats, 12 bytes each; the stride given to
    // IASetVertexBuffers has to agree.
    const D3D11_BUFFER_DESC bd = {36, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA init = {c.clockwiseTriangle ? clockwise : counter, 0, 0};
    Ref<ID3D11Buffer> vb;
    ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &vb), S_OK);
    // Only the cull mode and the front-face flag vary. Depth bias is zero and scissoring is off,
    // so culling is the one thing in this state that can keep the triangle from appearing.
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
    // The triangle covers the target or is missing altogether, so the red byte of the first texel
    // is enough to tell the two apart.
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
  // The colour comes from slot 3 while slots 1 and 2 stay empty. Buffers counted by position in
  // this list, and not by their slot number, would give the wrong data here.
  const D3D11_INPUT_ELEMENT_DESC elements[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 3, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
  Ref<ID3D11InputLayout> layout;
  ASSERT_EQ(Device()->CreateInputLayout(elements, 2, stages.vsCode->GetBufferPointer(), stages.vsCode->GetBufferSize(),
                                        &layout),
            S_OK);
  // The ASSERT inside the lambda returns from the lambda only, so after a failed creation the test
  // is marked failed but carries on. ASSERT is allowed here because the lambda returns void.
  auto vertexBuffer = [](const float* data, UINT bytes, Ref<ID3D11Buffer>& buffer) {
    const D3D11_BUFFER_DESC bd = {bytes, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
    ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &buffer), S_OK);
  };
  const float positions[9] = {-1, 1, 0.5f, 3, 1, 0.5f, -1, -3, 0.5f};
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
  // The strides follow the element formats: 12 bytes for a float3 position and 16 for a float4
  // colour.
  const UINT positionStride = 12, colourStride = 16, offset = 0;
  ID3D11Buffer* position[] = {positionBuffer};
  Context()->IASetVertexBuffers(0, 1, position, &positionStride, &offset);
  // Positions stay bound at slot 0 while slot 3 alone changes between the draws. The target is not
  // cleared in between, so a second draw that still read the green buffer would leave green pixels
  // and fail the blue pass.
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

TEST(Render, RowZeroIsTheTopOfTheTarget) {
  ResetState();
  Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
  t.Bind();
  // SV_Position holds pixel centres, so y is 0.5 in row 0 and 1.5 in row 1. The test y < 1
  // therefore picks exactly the first row, and an image stored upside down would swap the two
  // colours.
  DrawFullscreen("float4 PS(VOut i) : SV_Target { return i.pos.y < 1 ? float4(1,0,0,1) : float4(0,0,1,1); }");
  const auto px = t.Read();
  EXPECT_EQ(px[0], 255);                // top row red
  // A row is 4 texels of 4 bytes, so byte 3 * 16 + 2 is the blue of the first texel in row 3.
  EXPECT_EQ(px[3 * 16 + 2], 255);       // bottom row blue
}

TEST(Render, BlendStatesOfTheRenderer) {
  ResetState();
  D3D11_BLEND_DESC simple = {};
  // Colour is source * alpha + target * (1 - alpha), while alpha is source alpha * source alpha +
  // target alpha * target alpha. With red at alpha 0.5 over opaque blue, red and blue both become
  // 0.5, or 128. Alpha comes to 0.25 + 1, which the UNORM target clamps to 1, or 255.
  simple.RenderTarget[0] = {TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
                            D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
  D3D11_BLEND_DESC none = {};
  // With blending disabled the shader's output replaces the target as it is, including its alpha
  // of 0.5, which is stored as about 128.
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
    // The blend factor may be null because neither state uses a BLEND_FACTOR term. The mask of all
    // ones lets each sample be written.
    Context()->OMSetBlendState(state, nullptr, 0xFFFFFFFF);
    DrawFullscreen("float4 PS(VOut i) : SV_Target { return float4(1, 0, 0, 0.5); }");
    const auto px = t.Read();
    EXPECT_NEAR(px[0], c.r, 1);
    EXPECT_NEAR(px[1], c.g, 1);
    EXPECT_NEAR(px[2], c.b, 1);
    EXPECT_NEAR(px[3], c.a, 1);
  }
  // A null state selects the default, in which the source simply replaces the target.
  Context()->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
}

TEST(Render, DepthStatesAndDepthReadback) {
  ResetState();
  // Stencil testing is off in both states below, but the face descriptions are still filled in
  // because zero is not a valid stencil operation or comparison value.
  const D3D11_DEPTH_STENCILOP_DESC keep = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                           D3D11_COMPARISON_ALWAYS};
  // The ordinary state: a fragment passes when its depth is less than or equal to the stored one,
  // and then replaces it.
  const D3D11_DEPTH_STENCIL_DESC defaults = {TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS_EQUAL, FALSE, 0xFF, 0xFF, keep, keep};
  // Depth testing stays enabled here but lets each fragment through, and the zero write mask
  // leaves the stored depth alone. The last draw and the readback below check these two effects
  // separately.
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
  // Target and viewport are set by hand because the colour view has to be bound together with this
  // test's own depth view. The viewport's 0 to 1 depth range leaves depths unscaled.
  ID3D11RenderTargetView* views[] = {t.view};
  Context()->OMSetRenderTargets(1, views, dsv);
  const D3D11_VIEWPORT viewport = {0, 0, 4, 4, 0, 1};
  Context()->RSSetViewports(1, &viewport);
  // Writing SV_Depth replaces the depth of the drawn geometry, so the constant buffer alone
  // decides the value that is tested. The float4 colour fills bytes 0 to 15 and depth follows at
  // byte 16.
  const std::string ps = "cbuffer C : register(b0) { float4 colour; float depth; };\n"
                         "struct POut { float4 c : SV_Target; float d : SV_Depth; };\n"
                         "POut PS(VOut i) { POut o; o.c = colour; o.d = depth; return o; }";
  // Draws the whole target in red r at depth d under the given state. Depth is data[4], the first
  // float of the second register. The local buffer reference is dropped on return; the context
  // holds its own reference for as long as the buffer is bound.
  auto draw = [&](ID3D11DepthStencilState* state, float r, float d) {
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

  // Takes the depth texture off the output stage before it becomes the source of a copy.
  Context()->OMSetRenderTargets(0, nullptr, nullptr);
  // CopyResource needs matching dimensions and format, so this repeats the depth texture's
  // description. A staging texture may have no bind flags, and it is the kind that can be mapped
  // for reading.
  const D3D11_TEXTURE2D_DESC sd = {4, 4, 1, 1, DXGI_FORMAT_D32_FLOAT, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
  Ref<ID3D11Texture2D> staging;
  ASSERT_EQ(Device()->CreateTexture2D(&sd, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, depth);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  // Four texels of four bytes make a row of 16 with no padding, which the flat index below depends
  // on.
  EXPECT_EQ(mapped.RowPitch, 16u);
  // Index 5 is row 1, column 1. The value is 0.5 from the first and third draws; 0.7 would mean
  // that the failed draw had written depth, and 0.9 that the zero write mask had been ignored.
  EXPECT_FLOAT_EQ(static_cast<const float*>(mapped.pData)[5], 0.5f);
  Context()->Unmap(staging, 0);
}

// A 2 x 2 texture red, green / blue, white, sampled at a uv given in a constant buffer.
TEST(Render, SamplerFiltersAndAddressModes) {
  ResetState();
  const BYTE texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const D3D11_TEXTURE2D_DESC td = {2, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
  // Two texels of 4 bytes give a row pitch of 8, and two such rows a slice of 16.
  const D3D11_SUBRESOURCE_DATA init = {texels, 8, 16};
  Ref<ID3D11Texture2D> texture;
  ASSERT_EQ(Device()->CreateTexture2D(&td, &init, &texture), S_OK);
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(Device()->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
  // A filter, an address mode, a coordinate and the expected colour. At u = 1.25, WRAP goes back
  // to 0.25 and hits the left column, while MIRROR folds to 0.75 and hits the right one. CLAMP
  // keeps 1.75 at the right edge, and BORDER returns the border colour, here black. The linear
  // cases lie midway between texels: two at v = 0.25, where red and green mix to (128, 128, 0),
  // and four at the centre, where each channel averages 127.5.
  struct Case {
    D3D11_FILTER filter;
    D3D11_TEXTURE_ADDRESS_MODE address;
    float u, v;
    int r, g, b;
  } cases[] = {
      {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, 0.25f, 0.25f, 255, 0, 0},
      {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, 0.75f, 0.75f, 255, 255, 255},
      {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, 1.25f, 0.75f, 0, 0, 255},
      {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_MIRROR, 1.25f, 0.25f, 0, 255, 0},
      {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, 1.75f, 0.25f, 0, 255, 0},
      {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_BORDER, 1.75f, 0.25f, 0, 0, 0},
      {D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, 0.5f, 0.25f, 128, 128, 0},
      {D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, 0.5f, 0.5f, 128, 128, 128},
  };
  for (const Case& c : cases) {
    // The address mode is used on each of the three axes. The border colour is zero, which is what
    // the BORDER case expects to read.
    const D3D11_SAMPLER_DESC sd = {c.filter, c.address, c.address, c.address, 0, 1, D3D11_COMPARISON_NEVER,
                                   {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
    Ref<ID3D11SamplerState> sampler;
    ASSERT_EQ(Device()->CreateSamplerState(&sd, &sampler), S_OK);
    // The shader reads only the first two floats; the zeros fill the 16-byte register.
    const float uv[4] = {c.u, c.v, 0, 0};
    std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(uv, sizeof uv));
    Target t(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
    t.Bind();
    ID3D11Buffer* b[] = {*cb};
    ID3D11ShaderResourceView* views[] = {srv};
    ID3D11SamplerState* samplers[] = {sampler};
    Context()->PSSetConstantBuffers(0, 1, b);
    // Texture slot 3 and sampler slot 2 match t3 and s2 in the shader. Neither is zero and they
    // differ, so mixing up texture and sampler numbering would show.
    Context()->PSSetShaderResources(3, 1, views);
    Context()->PSSetSamplers(2, 1, samplers);
    DrawFullscreen("cbuffer C : register(b0) { float2 at; };\nTexture2D tex : register(t3);\nSamplerState s : register(s2);\n"
                   "float4 PS(VOut i) : SV_Target { return tex.Sample(s, at); }");
    const auto px = t.Read();
    // A tolerance of 2 leaves room for the limited precision of filter weights and for rounding to
    // 8 bits.
    EXPECT_NEAR(px[0], c.r, 2) << c.filter << "/" << c.address << " at " << c.u << "," << c.v;
    EXPECT_NEAR(px[1], c.g, 2) << c.filter << "/" << c.address << " at " << c.u << "," << c.v;
    EXPECT_NEAR(px[2], c.b, 2) << c.filter << "/" << c.address << " at " << c.u << "," << c.v;
  }
}

// Shadow-map use: R32_TYPELESS storage, D32_FLOAT depth view, R32_FLOAT shader view, comparison sampler LESS.
TEST(Render, ComparisonSamplerOnTypelessShadowMap) {
  ResetState();
  // Typeless storage fixes only the 32 bits per texel. That lets one texture be written through a
  // depth view and read through a float view, but each view then has to name its own format, so a
  // null description would not do here.
  const D3D11_TEXTURE2D_DESC td = {4, 4, 1, 1, DXGI_FORMAT_R32_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  Ref<ID3D11Texture2D> map;
  ASSERT_EQ(Device()->CreateTexture2D(&td, nullptr, &map), S_OK);
  D3D11_DEPTH_STENCIL_VIEW_DESC dd = {};
  dd.Format = DXGI_FORMAT_D32_FLOAT;
  dd.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
  Ref<ID3D11DepthStencilView> dsv;
  ASSERT_EQ(Device()->CreateDepthStencilView(map, &dd, &dsv), S_OK);
  D3D11_SHADER_RESOURCE_VIEW_DESC sd = {};
  sd.Format = DXGI_FORMAT_R32_FLOAT;
  sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
  // Starts at mip 0 and shows one level.
  sd.Texture2D = {0, 1};
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(Device()->CreateShaderResourceView(map, &sd, &srv), S_OK);
  // The clear by itself fills the map with 0.5; nothing is drawn into it. The depth view is never
  // bound as an output, so the texture is free to be read by the shader.
  Context()->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 0.5f, 0);
  // With LESS, a comparison sample gives 1 where the reference value passed to the shader is less
  // than the stored depth, and 0 otherwise.
  const D3D11_SAMPLER_DESC cmp = {D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP,
                                  D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_LESS,
                                  {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  // Coordinates outside the texture return the border colour. Its red is 1e14, far from any depth
  // in the map, so a border read cannot be taken for a stored value.
  const D3D11_SAMPLER_DESC point = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_BORDER,
                                    D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_BORDER, 0, 1,
                                    D3D11_COMPARISON_NEVER, {1e14f, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> cmpSampler, pointSampler;
  ASSERT_EQ(Device()->CreateSamplerState(&cmp, &cmpSampler), S_OK);
  ASSERT_EQ(Device()->CreateSamplerState(&point, &pointSampler), S_OK);
  // A float target is needed because a UNORM one would clamp 1e14 to 1.
  Target t(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* views[] = {srv};
  // Bound from slot 3 on, so the plain sampler lands at s3 and the comparison sampler at s4.
  // Reversing the order would give each declaration in the shader the wrong kind of sampler.
  ID3D11SamplerState* samplers[] = {pointSampler, cmpSampler};
  Context()->PSSetShaderResources(12, 1, views);
  Context()->PSSetSamplers(3, 2, samplers);
  // One pixel carries four results: comparisons with 0.25 and 0.75, a plain read at the centre,
  // and a read at (3, 3), which lies outside the map.
  DrawFullscreen("Texture2D<float> shadow : register(t12);\nSamplerState p : register(s3);\n"
                 "SamplerComparisonState c : register(s4);\n"
                 "float4 PS(VOut i) : SV_Target { return float4(shadow.SampleCmpLevelZero(c, float2(0.5, 0.5), 0.25),"
                 " shadow.SampleCmpLevelZero(c, float2(0.5, 0.5), 0.75), shadow.Sample(p, float2(0.5, 0.5)),"
                 " shadow.Sample(p, float2(3, 3))); }");
  const auto f = t.ReadFloats();
  EXPECT_EQ(f[0], 1.0f);  // 0.25 < 0.5
  EXPECT_EQ(f[1], 0.0f);  // 0.75 < 0.5 fails
  EXPECT_FLOAT_EQ(f[2], 0.5f);
  EXPECT_FLOAT_EQ(f[3], 1e14f);  // border

  // The depth read back through a typeless staging texture, as floats.
  D3D11_TEXTURE2D_DESC stagingDesc = td;
  // The copied description keeps the size and the typeless format, as the copy needs; only usage,
  // binding and CPU access change.
  stagingDesc.Usage = D3D11_USAGE_STAGING;
  stagingDesc.BindFlags = 0;
  stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  Ref<ID3D11Texture2D> staging;
  ASSERT_EQ(Device()->CreateTexture2D(&stagingDesc, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, map);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  // Index 15 is the last of the 4 x 4 texels, counted with a row pitch of 16 bytes.
  EXPECT_FLOAT_EQ(static_cast<const float*>(mapped.pData)[15], 0.5f);
  Context()->Unmap(staging, 0);
}

// Texel (0,0) of each format, uploaded from bytes, read through a shader into a float target.
TEST(Render, TextureFormatsUploadedFromData) {
  ResetState();
  const BYTE rgba[4] = {255, 128, 0, 255};
  // The same colour as rgba with red and blue exchanged in memory, so both formats must reach the
  // shader as (1, 0.5, 0, 1).
  const BYTE bgra[4] = {0, 128, 255, 255};
  const float floats[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  // BC1: colour 0 = pure red (0xF800), colour 1 = black, every index 0.
  const BYTE bc1[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  // BC3: alpha endpoints 255/0 with indices 0, then the BC1 colour block of red.
  const BYTE bc3[16] = {255, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  // BC4: red endpoints 128/0 with indices 0.
  const BYTE bc4[8] = {128, 0, 0, 0, 0, 0, 0, 0};
  // BC2: explicit 4-bit alpha 0x8 for every texel, then the red colour block.
  const BYTE bc2[16] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  // BC5: red as BC4 above, green endpoints 255/0 with indices 0.
  const BYTE bc5[16] = {128, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
  // One format with its bytes, row pitch and the colour the shader should see. Channels a format
  // lacks read as 0 and a missing alpha as 1, so BC4 gives (0.5, 0, 0, 1). The BC2 alpha nibble 8
  // of 15 gives about 0.533.
  struct Case {
    DXGI_FORMAT format;
    const void* data;
    UINT pitch;
    float r, g, b, a;
  } cases[] = {
      {DXGI_FORMAT_R8G8B8A8_UNORM, rgba, 4, 1, 0.5f, 0, 1},
      {DXGI_FORMAT_B8G8R8A8_UNORM, bgra, 4, 1, 0.5f, 0, 1},
      {DXGI_FORMAT_R32G32B32A32_FLOAT, floats, 16, 1, 0.5f, 0, 1},
      {DXGI_FORMAT_BC1_UNORM, bc1, 8, 1, 0, 0, 1},
      {DXGI_FORMAT_BC3_UNORM, bc3, 16, 1, 0, 0, 1},
      {DXGI_FORMAT_BC4_UNORM, bc4, 8, 0.5f, 0, 0, 1},
      {DXGI_FORMAT_BC2_UNORM, bc2, 16, 1, 0, 0, 8 / 15.0f},
      {DXGI_FORMAT_BC5_UNORM, bc5, 16, 0.5f, 1, 0, 1},
  };
  for (const Case& c : cases) {
    // The BC1 to BC5 formats have consecutive enum values, which makes a range test enough for
    // this table. BC6H and BC7 lie outside the range, so adding them means extending this
    // condition.
    const bool block = c.format >= DXGI_FORMAT_BC1_TYPELESS && c.format <= DXGI_FORMAT_BC5_SNORM;
    // Block formats store 4 x 4 texels as a unit, so 4 is the smallest size for a full top level;
    // the other formats need only a single texel.
    const UINT size = block ? 4 : 1;
    const D3D11_TEXTURE2D_DESC td = {size, size, 1, 1, c.format, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    // For a block format the pitch is the size of one row of blocks. Here that is a single block:
    // 8 bytes for BC1 and BC4, 16 for the others.
    const D3D11_SUBRESOURCE_DATA init = {c.data, c.pitch, c.pitch};
    Ref<ID3D11Texture2D> texture;
    ASSERT_EQ(Device()->CreateTexture2D(&td, &init, &texture), S_OK) << c.format;
    Ref<ID3D11ShaderResourceView> srv;
    ASSERT_EQ(Device()->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
    Target t(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
    t.Bind();
    ID3D11ShaderResourceView* views[] = {srv};
    Context()->PSSetShaderResources(0, 1, views);
    // Load addresses a texel by integer position and mip level, so no sampler is involved and no
    // filtering can alter the value.
    DrawFullscreen("Texture2D tex : register(t0);\nfloat4 PS(VOut i) : SV_Target { return tex.Load(int3(0, 0, 0)); }");
    const auto f = t.ReadFloats();
    // 128 / 255 is 0.502 and not 0.5, and block decoders may round differently; 0.02 covers both.
    EXPECT_NEAR(f[0], c.r, 0.02) << c.format;
    EXPECT_NEAR(f[1], c.g, 0.02) << c.format;
    EXPECT_NEAR(f[2], c.b, 0.02) << c.format;
    EXPECT_NEAR(f[3], c.a, 0.02) << c.format;
  }
}

TEST(Render, MipChainsGivenAndGenerated) {
  ResetState();
  // MipLevels 0: the full chain of a 4 x 4 texture is 3 levels; each level a grey of its own.
  std::vector<BYTE> levels[3];
  D3D11_SUBRESOURCE_DATA init[3];
  // The widths are 4, 2 and 1, and the fill values 40, 120 and 200. init keeps pointers into the
  // level vectors, which is why those live outside the loop, until the texture has been created.
  for (UINT l = 0; l < 3; ++l) {
    const UINT w = 4 >> l;
    levels[l].assign(w * w * 4, static_cast<BYTE>(40 + 80 * l));
    init[l] = {levels[l].data(), w * 4, w * w * 4};
  }
  // The zero mip count asks for the full chain. The GENERATE_MIPS flag is allowed only together
  // with both the shader-resource and the render-target bind flags.
  D3D11_TEXTURE2D_DESC td = {4, 4, 0, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                             D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, D3D11_RESOURCE_MISC_GENERATE_MIPS};
  Ref<ID3D11Texture2D> texture;
  ASSERT_EQ(Device()->CreateTexture2D(&td, init, &texture), S_OK);
  D3D11_TEXTURE2D_DESC back;
  texture->GetDesc(&back);
  // The description read back must give the real number of levels, 3, and not the 0 that was
  // passed in.
  EXPECT_EQ(back.MipLevels, 3u);
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(Device()->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
  // SampleLevel names the mip explicitly, so one pixel returns levels 0, 1 and 2 in red, green and
  // blue, whatever the size of the target.
  const std::string ps = "Texture2D tex : register(t0);\nSamplerState s : register(s0);\n"
                         "float4 PS(VOut i) : SV_Target { return float4(tex.SampleLevel(s, float2(0.5,0.5), 0).r,"
                         " tex.SampleLevel(s, float2(0.5,0.5), 1).r, tex.SampleLevel(s, float2(0.5,0.5), 2).r, 1); }";
  const D3D11_SAMPLER_DESC sd = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP,
                                 D3D11_TEXTURE_ADDRESS_WRAP, 0, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(Device()->CreateSamplerState(&sd, &sampler), S_OK);
  // Draws into a new one-pixel target and returns its floats. It binds the view and sampler on
  // each call, so it can be used before and after the mips are regenerated.
  auto sample = [&] {
    Target t(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
    t.Bind();
    ID3D11ShaderResourceView* views[] = {srv};
    ID3D11SamplerState* samplers[] = {sampler};
    Context()->PSSetShaderResources(0, 1, views);
    Context()->PSSetSamplers(0, 1, samplers);
    DrawFullscreen(ps);
    return t.ReadFloats();
  };
  auto given = sample();
  EXPECT_NEAR(given[0] * 255, 40, 1);
  EXPECT_NEAR(given[1] * 255, 120, 1);
  EXPECT_NEAR(given[2] * 255, 200, 1);

  // Level 0 half black, half white: generated levels average to grey.
  std::vector<BYTE> halves(64);
  // Columns 0 and 1 become black and columns 2 and 3 white, in each of the four rows.
  for (UINT i = 0; i < 16; ++i) std::memset(&halves[i * 4], (i % 4) < 2 ? 0 : 255, 4);
  // Subresource 0 is the top level, and the null box replaces it entirely, with 16 bytes per row.
  // Levels 1 and 2 still hold the greys 120 and 200 after this call.
  Context()->UpdateSubresource(texture, 0, nullptr, halves.data(), 16, 64);
  // Derives the smaller levels from the top one, so it has to come after the upload.
  Context()->GenerateMips(srv);
  auto generated = sample();
  // The single texel of level 2 averages half black and half white, about 127.5. It held 200
  // before, so the check fails if nothing was generated; the tolerance of 3 allows for rounding at
  // each level.
  EXPECT_NEAR(generated[2] * 255, 128, 3);
}

TEST(Render, CubeMapsAndArrays) {
  ResetState();
  // Six different colours built from 0 and 1 only. These convert to 8 bits without rounding, so
  // the comparisons can be exact and a swapped pair of faces is noticed.
  const float faces[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  std::vector<BYTE> data[6];
  D3D11_SUBRESOURCE_DATA init[6];
  for (int f = 0; f < 6; ++f) {
    data[f].resize(4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) data[f][i * 4 + c] = static_cast<BYTE>(faces[f][c] * 255), data[f][i * 4 + 3] = 255;
    // With one mip level the subresource index equals the slice, so init[f] is face f. The
    // pointers refer to the data vectors, and both textures below are created from them.
    init[f] = {data[f].data(), 16, 64};
  }
  const D3D11_SAMPLER_DESC sd = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP,
                                 D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(Device()->CreateSamplerState(&sd, &sampler), S_OK);
  ID3D11SamplerState* samplers[] = {sampler};

  // The cube flag requires the array size to be a multiple of six. Thanks to the flag, the view
  // created below with a null description is a cube view.
  const D3D11_TEXTURE2D_DESC cd = {4, 4, 1, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
  Ref<ID3D11Texture2D> cube;
  ASSERT_EQ(Device()->CreateTexture2D(&cd, init, &cube), S_OK);
  Ref<ID3D11ShaderResourceView> cubeView;
  ASSERT_EQ(Device()->CreateShaderResourceView(cube, nullptr, &cubeView), S_OK);
  // D3D face order +X, -X, +Y, -Y, +Z, -Z.
  const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // A direction along an axis points at the centre of one face, so each pass must return that
  // face's single colour.
  for (int f = 0; f < 6; ++f) {
    std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(directions[f], 16));
    Target t(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
    t.Bind();
    ID3D11Buffer* b[] = {*cb};
    ID3D11ShaderResourceView* views[] = {cubeView};
    Context()->PSSetConstantBuffers(0, 1, b);
    Context()->PSSetShaderResources(8, 1, views);
    Context()->PSSetSamplers(0, 1, samplers);
    DrawFullscreen("cbuffer C : register(b0) { float3 dir; };\nTextureCube cube : register(t8);\n"
                   "SamplerState s : register(s0);\nfloat4 PS(VOut i) : SV_Target { return cube.Sample(s, dir); }");
    const auto px = t.Read();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], faces[f][c] * 255) << "face " << f;
  }

  // The same six slices as a plain 2D array, slice chosen in the shader.
  const D3D11_TEXTURE2D_DESC ad = {4, 4, 1, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
  Ref<ID3D11Texture2D> array;
  ASSERT_EQ(Device()->CreateTexture2D(&ad, init, &array), S_OK);
  // A cube view needs the cube flag, as in D3D.
  D3D11_SHADER_RESOURCE_VIEW_DESC asCube = {};
  asCube.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  asCube.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
  asCube.TextureCube = {0, 1};
  Ref<ID3D11ShaderResourceView> refused;
  EXPECT_EQ(Device()->CreateShaderResourceView(array, &asCube, &refused), E_INVALIDARG);
  Ref<ID3D11ShaderResourceView> arrayView;
  ASSERT_EQ(Device()->CreateShaderResourceView(array, nullptr, &arrayView), S_OK);
  // One pixel per slice: pixel centres run from 0.5 to 5.5, and floor turns them into slices 0 to
  // 5.
  Target t(6, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
  t.Bind();
  ID3D11ShaderResourceView* views[] = {arrayView};
  // Only the texture is bound here. The shader's s0 is the sampler that the cube loop left bound.
  Context()->PSSetShaderResources(12, 1, views);
  DrawFullscreen("Texture2DArray a : register(t12);\nSamplerState s : register(s0);\n"
                 "float4 PS(VOut i) : SV_Target { return a.Sample(s, float3(0.5, 0.5, floor(i.pos.x))); }");
  const auto px = t.Read();
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px[f * 4 + c], faces[f][c] * 255) << "slice " << f;
}

TEST(Render, Msaa4xResolves) {
  ResetState();
  UINT quality = 0;
  ASSERT_EQ(Device()->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &quality), S_OK);
  // Zero quality levels would mean that the format does not support four samples, and the target
  // below could not be created.
  ASSERT_GE(quality, 1u);
  Target msaa(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, 4);
  const float black[4] = {0, 0, 0, 1};
  Context()->ClearRenderTargetView(msaa.view, black);
  msaa.Bind();
  // Takes its three corners from SV_VertexID, so no vertex buffer or input layout is needed. They
  // cover the upper-left half of the target, with the slanted edge running from the top right
  // corner to the bottom left.
  const char* source = R"(
float4 VS(uint id : SV_VertexID) : SV_Position {
  float2 p[3] = { float2(-1, 1), float2(1, 1), float2(-1, -1) };
  return float4(p[id], 0.5, 1);
}
float4 PS() : SV_Target { return float4(1, 1, 1, 1); })";
  const Stages stages(source, false);
  ASSERT_TRUE(stages.made);
  // Culling is off, so the winding of the three corners does not matter.
  const D3D11_RASTERIZER_DESC rd = {D3D11_FILL_SOLID, D3D11_CULL_NONE, TRUE, 0, 0, 0, TRUE, FALSE, TRUE, TRUE};
  Ref<ID3D11RasterizerState> rs;
  ASSERT_EQ(Device()->CreateRasterizerState(&rd, &rs), S_OK);
  Context()->RSSetState(rs);
  Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  Context()->VSSetShader(stages.vs, nullptr, 0);
  Context()->PSSetShader(stages.ps, nullptr, 0);
  Context()->Draw(3, 0);
  Target resolved(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM);
  // Averages the four samples of each pixel into a single-sample texture of the same size and
  // format, which can then be read back.
  Context()->ResolveSubresource(resolved.texture, 0, msaa.texture, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
  const auto px = resolved.Read();
  EXPECT_EQ(px[0], 255);                  // top-left: inside
  EXPECT_EQ(px[(7 * 8 + 7) * 4], 0);      // bottom-right: outside
  int partial = 0;
  for (int i = 0; i < 8; ++i) {
    // Row i, column 7 - i follows the slanted edge. A pixel with two of its four samples covered
    // resolves to about 128; without multisampling only 0 or 255 could appear.
    const BYTE v = px[(i * 8 + (7 - i)) * 4];  // the diagonal edge
    partial += v > 0 && v < 255;
  }
  // One partly covered pixel is enough, so the test does not depend on exactly where the samples
  // lie.
  EXPECT_GT(partial, 0);
}

TEST(Render, StagingMapOfAMipLevelAndCopyResource) {
  ResetState();
  // Level 0 is one constant and the 64 bytes of level 1 count upwards, so reading the wrong level
  // or shifting a row cannot match.
  std::vector<BYTE> level0(8 * 8 * 4, 10), level1(4 * 4 * 4);
  for (std::size_t i = 0; i < level1.size(); ++i) level1[i] = static_cast<BYTE>(i);
  // Row pitches are the level width times four bytes: 32 for the 8-wide level and 16 for the
  // 4-wide one.
  const D3D11_SUBRESOURCE_DATA init[2] = {{level0.data(), 32, 0}, {level1.data(), 16, 0}};
  const D3D11_TEXTURE2D_DESC td = {8, 8, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
  Ref<ID3D11Texture2D> texture;
  ASSERT_EQ(Device()->CreateTexture2D(&td, init, &texture), S_OK);
  D3D11_TEXTURE2D_DESC sd = td;
  sd.Usage = D3D11_USAGE_STAGING;
  sd.BindFlags = 0;
  sd.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  Ref<ID3D11Texture2D> staging;
  ASSERT_EQ(Device()->CreateTexture2D(&sd, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, texture);
  D3D11_MAPPED_SUBRESOURCE mapped;
  // With a single slice the subresource index is the mip level, so 1 is the 4 x 4 level.
  ASSERT_EQ(Context()->Map(staging, 1, D3D11_MAP_READ, 0, &mapped), S_OK);
  // The memcmp below treats the mapped level as one run of 64 bytes, which holds only while rows
  // are 16 bytes apart.
  EXPECT_EQ(mapped.RowPitch, 16u);
  EXPECT_EQ(std::memcmp(mapped.pData, level1.data(), level1.size()), 0);
  Context()->Unmap(staging, 1);
  // A DEFAULT texture cannot be mapped; a subresource past the end cannot either.
  EXPECT_EQ(Context()->Map(texture, 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
  // Two levels and one slice give subresources 0 and 1, so 2 is the first index out of range.
  EXPECT_EQ(Context()->Map(staging, 2, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
}

// The 1,584-byte global block at b0, a second block at b1 and the material block at b4, each read
// back one register per texel: row r of the target holds block r.
TEST(Render, ConstantBuffersKeepTheirBytesAtB0B1B4) {
  ResetState();
  // 1584 / 16 = 99 registers, the same number as the array length written in the shader text.
  constexpr UINT Registers = 1584 / 16;
  std::vector<float> blocks[3];
  std::unique_ptr<Ref<ID3D11Buffer>> buffers[3];
  for (int b = 0; b < 3; ++b) {
    blocks[b].resize(Registers * 4);
    // Each float is different across the three blocks. The largest is 2 * 10000 + 395 = 20395,
    // which a float holds exactly, so a mismatch also tells which block and position was read.
    for (UINT i = 0; i < blocks[b].size(); ++i) blocks[b][i] = static_cast<float>(b * 10000 + i);
    buffers[b].reset(MakeConstants(blocks[b].data(), 1584));
  }
  Target t(Registers, 3, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11Buffer* b0[] = {*buffers[0]};
  ID3D11Buffer* b1[] = {*buffers[1]};
  ID3D11Buffer* b4[] = {*buffers[2]};
  // The third block goes to slot 4, leaving 2 and 3 empty, so the buffers have to be found by
  // register number and not by order of binding.
  Context()->PSSetConstantBuffers(0, 1, b0);
  Context()->PSSetConstantBuffers(1, 1, b1);
  Context()->PSSetConstantBuffers(4, 1, b4);
  DrawFullscreen("cbuffer Global : register(b0) { float4 g[99]; };\n"
                 "cbuffer Patterns : register(b1) { float4 p[99]; };\n"
                 "cbuffer Material : register(b4) { float4 m[99]; };\n"
                 "float4 PS(VOut i) : SV_Target { uint x = (uint)i.pos.x; uint y = (uint)i.pos.y;\n"
                 "  return y == 0 ? g[x] : (y == 1 ? p[x] : m[x]); }");
  const auto f = t.ReadFloats();
  // Float i of block b lies at b * 396 + i. ASSERT ends the test at the first mismatch, where
  // EXPECT could report up to 1188 of them.
  for (int b = 0; b < 3; ++b)
    for (UINT i = 0; i < Registers * 4; ++i) ASSERT_EQ(f[b * Registers * 4 + i], blocks[b][i]) << b << ":" << i;
}

// HLSL packing (a float3 after a float shares its register) and matrices as D3D uploads them.
TEST(Render, CbufferPackingAndMatrixUpload) {
  ResetState();
  // Mirrors cbuffer B in the shader below. HLSL does not let a vector straddle a 16-byte register
  // and starts a matrix on a new one. So b fits behind a, c and d share register 1, and pad moves
  // m to byte 32.
  struct Block {
    float a;        // 0
    float b[3];     // 4: packs into register 0
    float c;        // 16
    float d[2];     // 20
    float pad;      // 28
    float m[16];    // 32: float4x4, bytes as the application writes them
    float count;    // 96
    float e;        // 100
  } block = {};
  block.a = 1;
  block.b[0] = 2, block.b[1] = 3, block.b[2] = 4;
  block.c = 5;
  block.d[0] = 6, block.d[1] = 7;
  for (int i = 0; i < 16; ++i) block.m[i] = static_cast<float>(i);
  block.count = 3;
  block.e = 8;
  static_assert(sizeof(Block) == 104);
  // Mixed basic types in one cbuffer, as the global block has them.
  struct Mixed {
    int lights;      // 0
    float scale;     // 4
    UINT flags;      // 8
    // Fills bytes 12 to 15: a float4 does not fit in the rest of the register, so HLSL places tint
    // at byte 16.
    float pad;       // 12
    float tint[4];   // 16
  } mixed = {2, 0.5f, 5, 0, {0.25f, 0, 0, 0}};
  std::unique_ptr<Ref<ID3D11Buffer>> mixedBuffer(MakeConstants(&mixed, sizeof mixed));
  std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(&block, sizeof block));
  Target t(4, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11Buffer* b[] = {*cb, *mixedBuffer};
  // One call fills two slots: the packed block at b0 and the mixed one at b1.
  Context()->PSSetConstantBuffers(0, 2, b);
  // Each of the four pixels returns a different part: the first register, then c, d and a sum of
  // the trailing scalars, then a vector times the matrix, then the mixed types converted to float.
  DrawFullscreen("cbuffer B : register(b0) { float a; float3 b; float c; float2 d; float4x4 m; float count; float e; };\n"
                 "cbuffer M : register(b1) { int lights; float scale; uint flags; float4 tint; };\n"
                 "float4 PS(VOut i) : SV_Target { uint x = (uint)i.pos.x;\n"
                 "  if (x == 0) return float4(a, b);\n"
                 "  if (x == 1) return float4(c, d, e + count);\n"
                 "  if (x == 3) return float4(lights, scale, flags, tint.x);\n"
                 "  return mul(float4(1, 2, 3, 4), m); }");
  const auto f = t.ReadFloats();
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[1], 2);
  EXPECT_EQ(f[3], 4);
  EXPECT_EQ(f[4], 5);
  EXPECT_EQ(f[5], 6);
  EXPECT_EQ(f[6], 7);
  // e + count = 8 + 3, which shows that both scalars after the matrix were found at bytes 100 and
  // 96.
  EXPECT_EQ(f[7], 11);
  // Default (column-major) packing: register c holds column c, so result[c] = sum_r v[r] * bytes[4c + r].
  for (int c = 0; c < 4; ++c) {
    float expected = 0;
    // With m holding 0 to 15, column 0 gives 1*0 + 2*1 + 3*2 + 4*3 = 20 and column 1 gives 1*4 +
    // 2*5 + 3*6 + 4*7 = 60. A transposed upload would give other sums.
    for (int r = 0; r < 4; ++r) expected += static_cast<float>(r + 1) * block.m[4 * c + r];
    EXPECT_EQ(f[8 + c], expected) << c;
  }
  // The integers 2 and 5 arrive as 2.0 and 5.0 only if the shader reads their bits as int and
  // uint; taken as float bits they would be tiny numbers.
  EXPECT_EQ(f[12], 2);
  EXPECT_EQ(f[13], 0.5f);
  EXPECT_EQ(f[14], 5);
  EXPECT_EQ(f[15], 0.25f);
}

TEST(Render, DynamicConstantBufferRewrittenBetweenDraws) {
  ResetState();
  const D3D11_BUFFER_DESC d = {16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
  Ref<ID3D11Buffer> cb;
  ASSERT_EQ(Device()->CreateBuffer(&d, nullptr, &cb), S_OK);
  Target first(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT), second(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  ID3D11Buffer* b[] = {cb};
  const std::string ps = "cbuffer C : register(b0) { float4 v; };\nfloat4 PS(VOut i) : SV_Target { return v; }";
  // Both draws use the same buffer, rewritten in between, and the targets are read only after the
  // loop. The first draw must keep the 1 it was issued with, even if the GPU has not yet run it
  // when the buffer is mapped again.
  for (Target* t : {&first, &second}) {
    D3D11_MAPPED_SUBRESOURCE mapped;
    ASSERT_EQ(Context()->Map(cb, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    const float value[4] = {t == &first ? 1.0f : 2.0f, 0, 0, 0};
    std::memcpy(mapped.pData, value, 16);
    Context()->Unmap(cb, 0);
    t->Bind();
    Context()->PSSetConstantBuffers(0, 1, b);
    DrawFullscreen(ps);
  }
  EXPECT_EQ(first.ReadFloats()[0], 1.0f);
  EXPECT_EQ(second.ReadFloats()[0], 2.0f);
  // A constant buffer whose width is not a multiple of 16 is refused, as D3D does.
  const D3D11_BUFFER_DESC odd = {20, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
  Ref<ID3D11Buffer> refused;
  EXPECT_EQ(Device()->CreateBuffer(&odd, nullptr, &refused), E_INVALIDARG);
  // A refused creation must leave the output pointer null.
  EXPECT_EQ(refused.p, nullptr);
}

// The geometry shader expands one point into a full-target quad; its outputs are declared in
// another order than the pixel shader's inputs, which D3D links by semantic.
TEST(Render, GeometryShaderLinkedBySemantic) {
  ResetState();
  // GOut lists uv, colour, pos while PIn lists pos, colour, uv. Matching by position in place of
  // semantic would feed texture coordinates into the position. The four corners form a strip in
  // the order top left, top right, bottom left, bottom right.
  const char* source = R"(
struct VOut { float4 pos : SV_Position; float4 colour : COLOR0; };
struct GOut { float2 uv : TEXCOORD0; float4 colour : COLOR0; float4 pos : SV_Position; };
struct PIn { float4 pos : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
VOut VS(uint id : SV_VertexID) { VOut o; o.pos = float4(0, 0, 0.5, 1); o.colour = float4(0, 1, 0, 1); return o; }
[maxvertexcount(4)]
void GS(point VOut p[1], inout TriangleStream<GOut> stream) {
  const float2 corners[4] = { float2(-1, 1), float2(1, 1), float2(-1, -1), float2(1, -1) };
  [unroll] for (int k = 0; k < 4; ++k) {
    GOut o; o.pos = float4(corners[k], 0.5, 1); o.colour = p[0].colour; o.uv = corners[k] * 0.5 + 0.5;
    stream.Append(o);
  }
}
float4 PS(PIn i) : SV_Target { return float4(i.colour.g, i.uv.x > 0.5 ? 1 : 0, 0, 1); })";
  const Stages stages(source, true);
  ASSERT_TRUE(stages.made);
  // A pixel shader's bytecode is not a vertex shader.
  Ref<ID3D11VertexShader> wrong;
  EXPECT_EQ(
      Device()->CreateVertexShader(stages.psCode->GetBufferPointer(), stages.psCode->GetBufferSize(), nullptr, &wrong),
      E_INVALIDARG);
  // Culling is off, so the winding of the strip made by the geometry shader does not matter.
  const D3D11_RASTERIZER_DESC rd = {D3D11_FILL_SOLID, D3D11_CULL_NONE, TRUE, 0, 0, 0, TRUE, FALSE, TRUE, TRUE};
  Ref<ID3D11RasterizerState> rs;
  ASSERT_EQ(Device()->CreateRasterizerState(&rd, &rs), S_OK);
  Target t(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
  t.Bind();
  Context()->RSSetState(rs);
  Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
  Context()->VSSetShader(stages.vs, nullptr, 0);
  Context()->GSSetShader(stages.gs, nullptr, 0);
  Context()->PSSetShader(stages.ps, nullptr, 0);
  // A single point with no vertex buffer, since the vertex shader ignores its input; the geometry
  // shader makes the visible area out of it.
  Context()->Draw(1, 0);
  // Later draws would pass through the geometry shader if it stayed bound.
  Context()->GSSetShader(nullptr, nullptr, 0);
  const auto px = t.Read();
  // Red carries the green of the point's colour, so 255 shows that colour was linked. Green tells
  // whether uv.x is above 0.5: it is 0.125 in column 0, giving 0, and 0.875 in column 3, giving
  // 255.
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[3 * 4 + 1], 255);
}

TEST(Render, ComputeShaderWritesUnorderedAccessViews) {
  ResetState();
  // One shader writes three kinds of output: a texture, a structured buffer and a typed buffer.
  // Thread (x, y) uses the flat index y * 8 + x for both buffers.
  const char* source = R"(
cbuffer C : register(b0) { float scale; };
RWTexture2D<float4> image : register(u0);
struct Record { float4 a; float4 b; float4 c; float4 d; };
RWStructuredBuffer<Record> records : register(u1);
RWBuffer<float4> typed : register(u2);
[numthreads(8, 8, 1)]
void CS(uint3 id : SV_DispatchThreadID) {
  image[id.xy] = float4(id.x, id.y, scale, 1);
  uint i = id.y * 8 + id.x;
  Record r; r.a = float4(i, 0, 0, 0); r.b = 0; r.c = 0; r.d = float4(0, 0, 0, i * scale);
  records[i] = r;
  typed[i] = float4(i, i, i, i);
})";
  Ref<ID3DBlob> code;
  code.p = Compile(source, "CS", "cs_5_0");
  Ref<ID3D11ComputeShader> cs;
  ASSERT_EQ(Device()->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &cs), S_OK);
  const D3D11_TEXTURE2D_DESC td = {8, 8, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, 0};
  Ref<ID3D11Texture2D> texture;
  ASSERT_EQ(Device()->CreateTexture2D(&td, nullptr, &texture), S_OK);
  D3D11_UNORDERED_ACCESS_VIEW_DESC ud = {};
  ud.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
  ud.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
  Ref<ID3D11UnorderedAccessView> imageView;
  ASSERT_EQ(Device()->CreateUnorderedAccessView(texture, &ud, &imageView), S_OK);

  // 64 records of 64 bytes, one per thread. The last field is the record stride and must equal the
  // size of Record in the shader, four float4 values.
  const D3D11_BUFFER_DESC sd = {64 * 64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 64};
  Ref<ID3D11Buffer> structured;
  ASSERT_EQ(Device()->CreateBuffer(&sd, nullptr, &structured), S_OK);
  Ref<ID3D11UnorderedAccessView> structuredView;
  // A view of a structured buffer has no format of its own, hence UNKNOWN; the element size comes
  // from the buffer's stride.
  ASSERT_EQ(CreateBufferView(structured, DXGI_FORMAT_UNKNOWN, 0, 64, &structuredView), S_OK);

  // 64 elements of 16 bytes. This buffer has no stride, so its views must name the element format.
  const D3D11_BUFFER_DESC bd = {64 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, 0, 0};
  Ref<ID3D11Buffer> typedBuffer;
  ASSERT_EQ(Device()->CreateBuffer(&bd, nullptr, &typedBuffer), S_OK);
  Ref<ID3D11UnorderedAccessView> typedView;
  ASSERT_EQ(CreateBufferView(typedBuffer, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 64, &typedView), S_OK);

  const float scale[4] = {3, 0, 0, 0};
  std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(scale, 16));
  ID3D11Buffer* b[] = {*cb};
  // The order gives the registers: image at u0, records at u1 and typed at u2.
  ID3D11UnorderedAccessView* views[] = {imageView, structuredView, typedView};
  Context()->CSSetShader(cs, nullptr, 0);
  Context()->CSSetConstantBuffers(0, 1, b);
  Context()->CSSetUnorderedAccessViews(0, 3, views, nullptr);
  // One group of 8 x 8 threads covers the 8 x 8 image and the 64 elements of each buffer exactly
  // once.
  Context()->Dispatch(1, 1, 1);
  // The typed buffer is read later through a shader resource view. Direct3D does not let a
  // resource be bound for writing and reading at once, so the writable views are removed first.
  ID3D11UnorderedAccessView* none[3] = {};
  Context()->CSSetUnorderedAccessViews(0, 3, none, nullptr);

  D3D11_TEXTURE2D_DESC stagingDesc = td;
  stagingDesc.Usage = D3D11_USAGE_STAGING;
  stagingDesc.BindFlags = 0;
  stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  Ref<ID3D11Texture2D> staging;
  ASSERT_EQ(Device()->CreateTexture2D(&stagingDesc, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, texture);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  const float* texels = static_cast<const float*>(mapped.pData);
  // Texel x = 5, y = 2 holds its own coordinates and then the scale of 3 from the constant buffer.
  // The index counts 8 texels of four floats per row.
  EXPECT_EQ(texels[(2 * 8 + 5) * 4 + 0], 5);
  EXPECT_EQ(texels[(2 * 8 + 5) * 4 + 1], 2);
  EXPECT_EQ(texels[(2 * 8 + 5) * 4 + 2], 3);
  Context()->Unmap(staging, 0);

  // Copies a buffer of size bytes into a staging buffer and returns its contents as floats, so
  // size must equal the source's width and be a multiple of 4. It uses EXPECT because a lambda
  // that returns a value cannot contain ASSERT.
  auto readBuffer = [&](ID3D11Buffer* source, UINT size) {
    const D3D11_BUFFER_DESC rd = {size, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    Ref<ID3D11Buffer> back;
    EXPECT_EQ(Device()->CreateBuffer(&rd, nullptr, &back), S_OK);
    Context()->CopyResource(back, source);
    D3D11_MAPPED_SUBRESOURCE m;
    EXPECT_EQ(Context()->Map(back, 0, D3D11_MAP_READ, 0, &m), S_OK);
    std::vector<float> out(size / 4);
    std::memcpy(out.data(), m.pData, size);
    Context()->Unmap(back, 0);
    return out;
  };
  const auto records = readBuffer(structured, 64 * 64);
  // A record is 16 floats. In record 10, float 0 is a.x = 10 and float 15 is d.w = 10 * 3 = 30, so
  // the first and last floats of the record are both checked.
  EXPECT_EQ(records[10 * 16 + 0], 10);
  EXPECT_EQ(records[10 * 16 + 15], 30);
  const auto typed = readBuffer(typedBuffer, 64 * 16);
  EXPECT_EQ(typed[63 * 4 + 2], 63);

  // The typed buffer's shader-resource view of the same format, read by a pixel shader.
  Ref<ID3D11ShaderResourceView> typedView2;
  ASSERT_EQ(CreateBufferView(typedBuffer, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 64, &typedView2), S_OK);
  Target t(4, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* srvs[] = {typedView2};
  Context()->PSSetShaderResources(2, 1, srvs);
  // The four pixels read elements 0, 20, 40 and 60, which stay inside the 64 elements of the view.
  DrawFullscreen("Buffer<float4> values : register(t2);\n"
                 "float4 PS(VOut i) : SV_Target { return values[(uint)i.pos.x * 20]; }");
  const auto f = t.ReadFloats();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(f[x * 4 + 1], x * 20) << x;
}

// A light table as the renderer keeps it: a 300-byte record D3D packs tightly (float3 after a float),
// given as initial data, replaced by UpdateSubresource, read at t0 by a pixel shader.
TEST(Render, StructuredBufferOfTightlyPackedRecords) {
  ResetState();
  // Structured buffers do not follow the 16-byte register rule of constant buffers: members follow
  // one another without gaps, as these C++ floats do. That is why cone may start at byte 40 and
  // run on to 52.
  struct Record {
    float kind;          // 0
    float position[3];   // 4
    float colour[3];     // 16
    float range;         // 28
    float spot[2];       // 32
    float cone[3];       // 40: crosses a 16-byte boundary
    float rest[61];      // 52
  };
  static_assert(sizeof(Record) == 296);
  struct Light {
    Record r;
    float last;  // 296
  };
  static_assert(sizeof(Light) == 300);
  std::vector<Light> lights(16);
  for (int i = 0; i < 16; ++i) {
    Light& l = lights[i];
    l.r.kind = static_cast<float>(i);
    // The values depend on both the light and the component, so a wrong stride or member offset
    // gives a visible mismatch. They are small whole numbers, which floats hold exactly.
    for (int c = 0; c < 3; ++c) l.r.position[c] = 10.0f * i + c, l.r.colour[c] = 100.0f * i + c, l.r.cone[c] = -1.0f * i - c;
    l.r.range = 0.5f * i;
    l.r.spot[0] = 7, l.r.spot[1] = 8;
    for (int k = 0; k < 61; ++k) l.r.rest[k] = static_cast<float>(k);
    l.last = 1000.0f + i;
  }
  // The stride of 300 is a multiple of 4 but not of 16, so records after the first start at
  // offsets such as 300 and 600 that no register boundary shares.
  const D3D11_BUFFER_DESC bd = {300 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 300};
  const D3D11_SUBRESOURCE_DATA init = {lights.data(), 0, 0};
  Ref<ID3D11Buffer> buffer;
  ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &buffer), S_OK);
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(CreateBufferView(buffer, DXGI_FORMAT_UNKNOWN, 0, 16, &srv), S_OK);
  // The member order and array length must stay the same as in Record and Light above. Three
  // pixels show one light, and the last value adds last, rest[60] and spot.y so that those members
  // are covered too.
  const std::string ps =
      "struct Light { float kind; float3 position; float3 colour; float range; float2 spot; float3 cone;"
      " float rest[61]; float last; };\n"
      "StructuredBuffer<Light> lights : register(t0);\n"
      "float4 PS(VOut i) : SV_Target { uint x = (uint)i.pos.x; Light l = lights[x / 3];\n"
      "  if (x % 3 == 0) return float4(l.kind, l.position);\n"
      "  if (x % 3 == 1) return float4(l.colour, l.range);\n"
      "  return float4(l.cone, l.last + l.rest[60] + l.spot.y); }";
  // Draws the 16 lights as 48 pixels and compares them with the current contents of lights, so it
  // serves before and after an update. when only labels a failure. An ASSERT in here leaves the
  // lambda, not the test.
  auto check = [&](const char* when) {
    Target t(48, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
    t.Bind();
    ID3D11ShaderResourceView* views[] = {srv};
    Context()->PSSetShaderResources(0, 1, views);
    DrawFullscreen(ps);
    const auto f = t.ReadFloats();
    for (int i = 0; i < 16; ++i) {
      const Light& l = lights[i];
      const float expected[12] = {l.r.kind, l.r.position[0], l.r.position[1], l.r.position[2],
                                  l.r.colour[0], l.r.colour[1], l.r.colour[2], l.r.range,
                                  l.r.cone[0], l.r.cone[1], l.r.cone[2], l.last + 60 + 8};
      // Three pixels of four floats are 12 values per light, so light i starts at float i * 12.
      for (int k = 0; k < 12; ++k) ASSERT_EQ(f[i * 12 + k], expected[k]) << when << " light " << i << " value " << k;
    }
  };
  check("initial");
  // Changes one value in the middle and one at the very end of the table. The second pass must
  // then find 12345 in light 5, and -2 + 60 + 8 = 66 as the last value of light 15.
  lights[5].r.position[1] = 12345;
  lights[15].last = -2;
  // The null box replaces the whole buffer, and the two pitches have no meaning for a buffer.
  Context()->UpdateSubresource(buffer, 0, nullptr, lights.data(), 0, 0);
  check("updated");
}

// Matrices inside structured records: at unaligned offsets in a 300-byte record read by a pixel shader,
// and three of them written by a compute shader, both in D3D's bytes (column after column).
TEST(Render, StructuredBuffersHoldMatrices) {
  ResetState();
  // The matrices start at bytes 92 and 156, both 12 bytes past a multiple of 16, so reading them
  // as aligned registers would fail.
  struct Light {
    float head[23];  // 0
    float shadow[16];  // 92
    float view[16];    // 156
    float tail[20];    // 220
  };
  static_assert(sizeof(Light) == 300);
  std::vector<Light> lights(2);
  for (int l = 0; l < 2; ++l) {
    for (int k = 0; k < 23; ++k) lights[l].head[k] = static_cast<float>(k);
    // shadow and view differ in sign and each varies with the light, so reading one matrix in
    // place of the other cannot give the expected sums.
    for (int k = 0; k < 16; ++k) lights[l].shadow[k] = 100.0f * l + k, lights[l].view[k] = -1.0f - k - 10.0f * l;
    for (int k = 0; k < 20; ++k) lights[l].tail[k] = 500.0f + k + l;
  }
  const D3D11_BUFFER_DESC bd = {300 * 2, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 300};
  const D3D11_SUBRESOURCE_DATA init = {lights.data(), 0, 0};
  Ref<ID3D11Buffer> buffer;
  ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &buffer), S_OK);
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(CreateBufferView(buffer, DXGI_FORMAT_UNKNOWN, 0, 2, &srv), S_OK);
  // Three pixels per light: the vector times shadow, the vector times view, and then the values on
  // either side of the matrices together with the last one.
  Target t(6, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* views[] = {srv};
  Context()->PSSetShaderResources(0, 1, views);
  DrawFullscreen(
      "struct Light { float head[23]; float4x4 shadow; float4x4 view; float tail[20]; };\n"
      "StructuredBuffer<Light> lights : register(t0);\n"
      "float4 PS(VOut i) : SV_Target { uint x = (uint)i.pos.x; Light l = lights[x / 3];\n"
      "  if (x % 3 == 0) return mul(float4(1, 2, 3, 4), l.shadow);\n"
      "  if (x % 3 == 1) return mul(float4(1, 2, 3, 4), l.view);\n"
      "  return float4(l.head[22], l.tail[0], l.tail[19], 0); }");
  const auto f = t.ReadFloats();
  for (int l = 0; l < 2; ++l) {
    for (int c = 0; c < 4; ++c) {
      float shadow = 0, view = 0;
      for (int r = 0; r < 4; ++r) {
        // Column c of the matrix is stored at floats 4c to 4c + 3. For light 0 and column 0,
        // shadow gives 1*0 + 2*1 + 3*2 + 4*3 = 20 and view gives -(1 + 4 + 9 + 16) = -30.
        shadow += static_cast<float>(r + 1) * lights[l].shadow[4 * c + r];
        view += static_cast<float>(r + 1) * lights[l].view[4 * c + r];
      }
      EXPECT_EQ(f[(3 * l) * 4 + c], shadow) << "light " << l << " column " << c;
      EXPECT_EQ(f[(3 * l + 1) * 4 + c], view) << "light " << l << " column " << c;
    }
    // head[22] ends just before the first matrix and tail[0] starts just after the second, so
    // these checks catch a matrix that takes up the wrong number of bytes.
    EXPECT_EQ(f[(3 * l + 2) * 4 + 0], 22.0f);
    EXPECT_EQ(f[(3 * l + 2) * 4 + 1], 500.0f + l);
    EXPECT_EQ(f[(3 * l + 2) * 4 + 2], 519.0f + l);
  }

  // Three matrices of 64 bytes; the 192 bytes serve as the buffer's width, its stride and the size
  // of the readback.
  struct Irradiance {
    float m[3][16];
  };
  const D3D11_BUFFER_DESC od = {sizeof(Irradiance), D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, sizeof(Irradiance)};
  Ref<ID3D11Buffer> output;
  ASSERT_EQ(Device()->CreateBuffer(&od, nullptr, &output), S_OK);
  Ref<ID3D11UnorderedAccessView> uav;
  ASSERT_EQ(CreateBufferView(output, DXGI_FORMAT_UNKNOWN, 0, 1, &uav), S_OK);
  Ref<ID3DBlob> code;
  // green is red doubled, and blue is red transposed, so the readback tests the storage order both
  // ways round.
  code.p = Compile("struct Irradiance { float4x4 red; float4x4 green; float4x4 blue; };\n"
                             "RWStructuredBuffer<Irradiance> result : register(u0);\n"
                             "[numthreads(1, 1, 1)] void CS() { Irradiance o;\n"
                             "  o.red = float4x4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);\n"
                             "  o.green = o.red * 2; o.blue = transpose(o.red); result[0] = o; }",
                             "CS", "cs_5_0");
  // Has to come before the bytecode is used, because the calls below go through this pointer.
  ASSERT_NE(code.p, nullptr);
  Ref<ID3D11ComputeShader> cs;
  ASSERT_EQ(Device()->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &cs), S_OK);
  Context()->CSSetShader(cs, nullptr, 0);
  ID3D11UnorderedAccessView* uavs[] = {uav};
  Context()->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
  Context()->Dispatch(1, 1, 1);
  // Takes the buffer off the compute stage before it is copied.
  ID3D11UnorderedAccessView* none[] = {nullptr};
  Context()->CSSetUnorderedAccessViews(0, 1, none, nullptr);
  const D3D11_BUFFER_DESC sd = {sizeof(Irradiance), D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
  Ref<ID3D11Buffer> staging;
  ASSERT_EQ(Device()->CreateBuffer(&sd, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, output);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  ASSERT_EQ(Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  Irradiance read;
  std::memcpy(&read, mapped.pData, sizeof(read));
  Context()->Unmap(staging, 0);
  // float4x4(...) fills row by row; column-major bytes hold column c at 4c: element (r, c) at 4c + r.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // For r = 1 and c = 2, red holds 4*1 + 2 = 6 at float 4*2 + 1 = 9. The transposed matrix
      // holds 9 at that same place, so blue reads simply as 0 to 15 in order.
      EXPECT_EQ(read.m[0][4 * c + r], static_cast<float>(4 * r + c)) << r << "," << c;
      EXPECT_EQ(read.m[1][4 * c + r], 2.0f * (4 * r + c)) << r << "," << c;
      EXPECT_EQ(read.m[2][4 * c + r], static_cast<float>(4 * c + r)) << r << "," << c;
    }
}

// Cube passes: one draw into a 6-slice array view, the geometry shader choosing the slice; a depth
// view of a slice range of a cube-flagged array; the faces then read as a cube array and by a compute
// shader as a plain 6-slice array.
TEST(Render, LayeredTargetsCubeArraysAndComputeOverSlices) {
  ResetState();
  // Twelve slices make two cubes. The typeless format leaves it to each view to say how the four
  // bytes are read.
  const D3D11_TEXTURE2D_DESC cd = {4, 4, 1, 12, DXGI_FORMAT_R8G8B8A8_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
  Ref<ID3D11Texture2D> cubes;
  ASSERT_EQ(Device()->CreateTexture2D(&cd, nullptr, &cubes), S_OK);
  D3D11_RENDER_TARGET_VIEW_DESC rd = {};
  rd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;  // a typed view of typeless storage
  rd.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
  rd.Texture2DArray = {0, 6, 6};  // the second cube
  Ref<ID3D11RenderTargetView> rtv;
  ASSERT_EQ(Device()->CreateRenderTargetView(cubes, &rd, &rtv), S_OK);
  const D3D11_TEXTURE2D_DESC dd = {4, 4, 1, 12, DXGI_FORMAT_R32_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
  Ref<ID3D11Texture2D> depth;
  ASSERT_EQ(Device()->CreateTexture2D(&dd, nullptr, &depth), S_OK);
  D3D11_DEPTH_STENCIL_VIEW_DESC dsd = {};
  dsd.Format = DXGI_FORMAT_D32_FLOAT;
  dsd.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
  // Mip 0, slices 6 to 11, the same range as the colour view. Views bound together must cover the
  // same number of slices.
  dsd.Texture2DArray = {0, 6, 6};
  Ref<ID3D11DepthStencilView> dsv;
  ASSERT_EQ(Device()->CreateDepthStencilView(depth, &dsd, &dsv), S_OK);

  const float clear[4] = {0, 0, 0, 1};
  // A clear through a view reaches only the slices in that view, here the second cube.
  Context()->ClearRenderTargetView(rtv, clear);
  Context()->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  // Vertex ids 0, 1 and 2 give the corners (-1, 1), (3, 1) and (-1, -3), a clockwise triangle that
  // covers the viewport and passes the default back-face culling. The geometry shader repeats it
  // for six faces, hence 18 vertices, and RestartStrip keeps the triangles apart. The slice number
  // counts from the start of the view, so face 0 lands in texture slice 6.
  const char* source = R"(
struct VOut { float4 pos : SV_Position; };
struct GOut { float4 pos : SV_Position; float4 colour : COLOR0; uint slice : SV_RenderTargetArrayIndex; };
VOut VS(uint id : SV_VertexID) { VOut o; float2 uv = float2((id << 1) & 2, id & 2);
  o.pos = float4(uv * float2(2, -2) + float2(-1, 1), 0.5, 1); return o; }
[maxvertexcount(18)]
void GS(triangle VOut t[3], inout TriangleStream<GOut> stream) {
  for (uint face = 0; face < 6; ++face) {
    for (int k = 0; k < 3; ++k) { GOut o; o.pos = t[k].pos; o.colour = float4(face / 5.0, 1 - face / 5.0, 0.5, 1); o.slice = face; stream.Append(o); }
    stream.RestartStrip();
  }
}
float4 PS(GOut i) : SV_Target { return i.colour; })";
  const Stages stages(source, true);
  ASSERT_TRUE(stages.made);
  ID3D11RenderTargetView* views[] = {rtv};
  Context()->OMSetRenderTargets(1, views, dsv);
  const D3D11_VIEWPORT viewport = {0, 0, 4, 4, 0, 1};
  Context()->RSSetViewports(1, &viewport);
  Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  Context()->VSSetShader(stages.vs, nullptr, 0);
  Context()->GSSetShader(stages.gs, nullptr, 0);
  Context()->PSSetShader(stages.ps, nullptr, 0);
  Context()->Draw(3, 0);
  // The fullscreen draw further down must not run through this geometry shader.
  Context()->GSSetShader(nullptr, nullptr, 0);
  // The texture is sampled next, and Direct3D will not keep it bound as a render target and a
  // shader resource together, so the output binding goes first.
  Context()->OMSetRenderTargets(0, nullptr, nullptr);

  // Read back as a cube array: cube 1, face f.
  D3D11_SHADER_RESOURCE_VIEW_DESC sd = {};
  sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
  // One mip from level 0, then two cubes starting at slice 0.
  sd.TextureCubeArray = {0, 1, 0, 2};
  Ref<ID3D11ShaderResourceView> cubeArray;
  ASSERT_EQ(Device()->CreateShaderResourceView(cubes, &sd, &cubeArray), S_OK);
  const D3D11_SAMPLER_DESC smp = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP,
                                  D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(Device()->CreateSamplerState(&smp, &sampler), S_OK);
  // One column per face and one row per cube; the shader turns the pixel's x into a direction and
  // its y into the cube index.
  Target t(6, 2, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* srvs[] = {cubeArray};
  ID3D11SamplerState* samplers[] = {sampler};
  Context()->PSSetShaderResources(9, 1, srvs);
  Context()->PSSetSamplers(1, 1, samplers);
  DrawFullscreen("TextureCubeArray cubes : register(t9);\nSamplerState s : register(s1);\n"
                 "float4 PS(VOut i) : SV_Target { const float3 d[6] = { float3(1,0,0), float3(-1,0,0), float3(0,1,0),"
                 " float3(0,-1,0), float3(0,0,1), float3(0,0,-1) };\n"
                 "  return cubes.Sample(s, float4(d[(uint)i.pos.x], (uint)i.pos.y)); }");
  const auto f = t.ReadFloats();
  for (int face = 0; face < 6; ++face) {
    // Row 1 is the second cube, so its texels start at index 6. Face 2, for example, was drawn
    // with red 0.4 and green 0.6.
    EXPECT_NEAR(f[(6 + face) * 4 + 0], face / 5.0f, 0.01) << "face " << face;
    EXPECT_NEAR(f[(6 + face) * 4 + 1], 1 - face / 5.0f, 0.01) << "face " << face;
    EXPECT_EQ(f[face * 4 + 2], 0.0f) << "the first cube stays cleared";
  }

  // A compute shader sums every face of the second cube as a 6-slice array, one thread group per slice.
  D3D11_SHADER_RESOURCE_VIEW_DESC ad = {};
  ad.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  ad.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
  // One mip from level 0, then six slices starting at slice 6, so slice 0 in the shader is the
  // first face of the second cube.
  ad.Texture2DArray = {0, 1, 6, 6};
  Ref<ID3D11ShaderResourceView> slices;
  ASSERT_EQ(Device()->CreateShaderResourceView(cubes, &ad, &slices), S_OK);
  // Each group is a single thread. It adds up the 16 texels of the slice given by group.z and
  // stores the total under the same index.
  const char* cs = R"(
Texture2DArray<float4> faces : register(t0);
RWStructuredBuffer<float4> sums : register(u0);
[numthreads(1, 1, 1)]
void IntegrateCS(uint3 group : SV_GroupID) {
  float4 sum = 0;
  for (uint y = 0; y < 4; ++y) for (uint x = 0; x < 4; ++x) sum += faces.Load(int4(x, y, group.z, 0));
  sums[group.z] = sum;
})";
  Ref<ID3DBlob> csCode;
  csCode.p = Compile(cs, "IntegrateCS", "cs_5_0");
  Ref<ID3D11ComputeShader> compute;
  ASSERT_EQ(Device()->CreateComputeShader(csCode->GetBufferPointer(), csCode->GetBufferSize(), nullptr, &compute), S_OK);
  // Six float4 totals of 16 bytes, one for each face.
  const D3D11_BUFFER_DESC bd = {6 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16};
  Ref<ID3D11Buffer> sums;
  ASSERT_EQ(Device()->CreateBuffer(&bd, nullptr, &sums), S_OK);
  Ref<ID3D11UnorderedAccessView> uav;
  ASSERT_EQ(CreateBufferView(sums, DXGI_FORMAT_UNKNOWN, 0, 6, &uav), S_OK);
  ID3D11ShaderResourceView* csViews[] = {slices};
  ID3D11UnorderedAccessView* uavs[] = {uav};
  Context()->CSSetShader(compute, nullptr, 0);
  Context()->CSSetShaderResources(0, 1, csViews);
  Context()->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
  // Six groups along z, so group.z runs from 0 to 5, one for each slice of the view.
  Context()->Dispatch(1, 1, 6);
  const D3D11_BUFFER_DESC rb = {6 * 16, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
  Ref<ID3D11Buffer> back;
  ASSERT_EQ(Device()->CreateBuffer(&rb, nullptr, &back), S_OK);
  Context()->CopyResource(back, sums);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(back, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  const float* s = static_cast<const float*>(mapped.pData);
  // A face has one colour, so the red total is 16 times face / 5: 3.2 for face 1 and 16 for face
  // 5. The tolerance of 0.1 leaves room for the 8-bit rounding of 16 texels.
  for (int face = 0; face < 6; ++face) EXPECT_NEAR(s[face * 4], 16 * face / 5.0f, 0.1) << face;
  Context()->Unmap(back, 0);
}

TEST(Render, DebugNamesAndTheDebugInterface) {
  ResetState();
  const D3D11_RASTERIZER_DESC rd = {D3D11_FILL_SOLID, D3D11_CULL_BACK, TRUE, 0, 0, 0, TRUE, FALSE, TRUE, TRUE};
  Ref<ID3D11RasterizerState> rs;
  ASSERT_EQ(Device()->CreateRasterizerState(&rd, &rs), S_OK);
  const char name[] = "Raster - Default";
  // The name is stored without its terminating zero: 16 characters out of an array of 17.
  ASSERT_EQ(rs->SetPrivateData(WKPDID_D3DDebugObjectName, sizeof name - 1, name), S_OK);
  // Zero-filled, because the stored name comes back without a terminator and EXPECT_STREQ needs
  // one.
  char back[32] = {};
  // Passes the capacity in and takes the stored length out, so 32 becomes 16.
  UINT size = sizeof back;
  ASSERT_EQ(rs->GetPrivateData(WKPDID_D3DDebugObjectName, &size, back), S_OK);
  EXPECT_EQ(size, sizeof name - 1);
  EXPECT_STREQ(back, name);
  // Too small for the 16 stored bytes. The call must fail and still put the needed length here, so
  // that a caller can allocate and try again.
  UINT small = 4;
  EXPECT_EQ(rs->GetPrivateData(WKPDID_D3DDebugObjectName, &small, back), DXGI_ERROR_MORE_DATA);
  EXPECT_EQ(small, sizeof name - 1);
  // Without the debug flag there is no debug interface.
  Ref<ID3D11Debug> debug;
  EXPECT_EQ(Device()->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(&debug)), E_NOINTERFACE);
  // A failed query has to clear the output pointer, so the Ref holds nothing.
  EXPECT_EQ(debug.p, nullptr);
}

}  // namespace
