// The geometry and compute stages on the headless device: linking by semantic, unordered-access writes and layered targets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Gpu.h"
#include "platform/d3d11/Dxgi.h"

namespace {

// The geometry shader expands one point into a full-target quad; its outputs are declared in
// another order than the pixel shader's inputs, which D3D links by semantic.
TEST(Render, GeometryShaderLinkedBySemantic) {
  // The geometry shader turns one vertex into a strip of four, and only the semantics tie its
  // outputs to the pixel shader's inputs. GOut starts with uv and PIn with the position, so
  // linking by declaration order would hand the pixel shader wrong values.
  ResetState();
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
  // Culling is off so that the winding of the strip's two triangles does not matter.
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
  // One vertex gives one point, hence one run of the geometry shader and its four corners.
  Context()->Draw(1, 0);
  // The geometry stage stays bound on the context until replaced, and later draws that set only
  // vertex and pixel shaders would still run through it.
  Context()->GSSetShader(nullptr, nullptr, 0);
  const auto px = t.Read();
  // Red carries colour.g, which is 1 everywhere. Green tests uv.x at pixel centres: column 0 has
  // 0.125 and stays 0, column 3 has 0.875 and gives 255.
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[3 * 4 + 1], 255);
}

// Has one compute dispatch write a texture, a structured buffer and a typed buffer, reads each
// back through staging copies, and then feeds the typed buffer to a pixel shader.
TEST(Render, ComputeShaderWritesUnorderedAccessViews) {
  ResetState();
  // One group of 8 x 8 threads matches the 8 x 8 image, so each thread writes one texel and one
  // element, i = y * 8 + x, running from 0 to 63. No two threads write the same place.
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

  // 64 records of 64 bytes, each being four float4 members. The stride given last must agree with
  // the shader's Record.
  const D3D11_BUFFER_DESC sd = {64 * 64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 64};
  Ref<ID3D11Buffer> structured;
  ASSERT_EQ(Device()->CreateBuffer(&sd, nullptr, &structured), S_OK);
  Ref<ID3D11UnorderedAccessView> structuredView;
  // A structured view takes DXGI_FORMAT_UNKNOWN, as its element layout comes from the buffer's
  // stride; the typed view further down has to name a format instead.
  ASSERT_EQ(CreateBufferView(structured, DXGI_FORMAT_UNKNOWN, 0, 64, &structuredView), S_OK);

  const D3D11_BUFFER_DESC bd = {64 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, 0, 0};
  Ref<ID3D11Buffer> typedBuffer;
  ASSERT_EQ(Device()->CreateBuffer(&bd, nullptr, &typedBuffer), S_OK);
  Ref<ID3D11UnorderedAccessView> typedView;
  ASSERT_EQ(CreateBufferView(typedBuffer, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 64, &typedView), S_OK);

  // Only the first float is read by the shader; the rest fill the buffer up to the 16-byte
  // minimum.
  const float scale[4] = {3, 0, 0, 0};
  std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(scale, 16));
  ID3D11Buffer* b[] = {*cb};
  // The order of the array is the register order: image at u0, records at u1, typed at u2.
  ID3D11UnorderedAccessView* views[] = {imageView, structuredView, typedView};
  Context()->CSSetShader(cs, nullptr, 0);
  Context()->CSSetConstantBuffers(0, 1, b);
  Context()->CSSetUnorderedAccessViews(0, 3, views, nullptr);
  Context()->Dispatch(1, 1, 1);
  // Unbinding ends the write access. Direct3D does not let a resource be bound for reading while
  // it is still bound for unordered access, and typedBuffer is bound as a shader resource below.
  ID3D11UnorderedAccessView* none[3] = {};
  Context()->CSSetUnorderedAccessViews(0, 3, none, nullptr);

  // Starts from the source description so that size and format match, as CopyResource requires,
  // and changes only usage, bind flags and CPU access.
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
  // Texel x = 5, y = 2, with four floats per texel. The index assumes rows packed at 8 texels. The
  // shader stored x, y and scale there, so 5, 2 and 3 are expected.
  EXPECT_EQ(texels[(2 * 8 + 5) * 4 + 0], 5);
  EXPECT_EQ(texels[(2 * 8 + 5) * 4 + 1], 2);
  EXPECT_EQ(texels[(2 * 8 + 5) * 4 + 2], 3);
  Context()->Unmap(staging, 0);

  // Copies a buffer to the CPU by way of a staging buffer. The checks are EXPECT because ASSERT
  // cannot be used in a lambda that returns a value. The data is copied out before Unmap, after
  // which the mapped pointer is no longer valid.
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
  // A record is 16 floats. In record 10 float 0 is a.x = 10, and float 15 is d.w = 10 * 3 = 30, so
  // the first and last members both sit where the stride puts them.
  EXPECT_EQ(records[10 * 16 + 0], 10);
  EXPECT_EQ(records[10 * 16 + 15], 30);
  const auto typed = readBuffer(typedBuffer, 64 * 16);
  // The third component of the last element; the shader writes the index into all four.
  EXPECT_EQ(typed[63 * 4 + 2], 63);

  // The typed buffer's shader-resource view of the same format, read by a pixel shader.
  Ref<ID3D11ShaderResourceView> typedView2;
  // The arguments match the earlier call for this buffer; the type of the last one makes it a
  // shader-resource view this time.
  ASSERT_EQ(CreateBufferView(typedBuffer, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 64, &typedView2), S_OK);
  Target t(4, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* srvs[] = {typedView2};
  Context()->PSSetShaderResources(2, 1, srvs);
  // Pixel centres 0.5 to 3.5 truncate to 0 to 3, so the pixels read elements 0, 20, 40 and 60, all
  // inside the 64. The float target holds such values without clamping them to 1.
  DrawFullscreen("Buffer<float4> values : register(t2);\n"
                 "float4 PS(VOut i) : SV_Target { return values[(uint)i.pos.x * 20]; }");
  const auto f = t.ReadFloats();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(f[x * 4 + 1], x * 20) << x;
}

// Cube passes: one draw into a 6-slice array view, the geometry shader choosing the slice; a depth
// view of a slice range of a cube-flagged array; the faces then read as a cube array and by a compute
// shader as a plain 6-slice array.
TEST(Render, LayeredTargetsCubeArraysAndComputeOverSlices) {
  ResetState();
  // Twelve slices make two cubes. The typeless format lets the views choose how the texels are
  // read, and the cube flag is needed for the cube-array view made later.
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
  // Mip 0, first slice 6, six slices: the same range as the colour view, since colour and depth
  // views bound together must have equal array sizes.
  dsd.Texture2DArray = {0, 6, 6};
  Ref<ID3D11DepthStencilView> dsv;
  ASSERT_EQ(Device()->CreateDepthStencilView(depth, &dsd, &dsv), S_OK);

  const float clear[4] = {0, 0, 0, 1};
  Context()->ClearRenderTargetView(rtv, clear);
  Context()->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  // Vertex ids 0, 1 and 2 give (-1, 1), (3, 1) and (-1, -3), a triangle that covers the target.
  // The geometry shader emits it six times, so 6 * 3 = 18 vertices at most. RestartStrip keeps one
  // face's vertices from joining the next face's. The slice index counts from the start of the
  // view: face 0 lands in array slice 6.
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
  Context()->GSSetShader(nullptr, nullptr, 0);
  // The targets must be unbound before the same texture is bound as a shader resource for the
  // read.
  Context()->OMSetRenderTargets(0, nullptr, nullptr);

  // Read back as a cube array: cube 1, face f.
  D3D11_SHADER_RESOURCE_VIEW_DESC sd = {};
  sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
  // Mip 0, one mip level, first face 0, two cubes. This view spans both cubes, unlike the target
  // view, so the sampling can also look at the cube that was not drawn.
  sd.TextureCubeArray = {0, 1, 0, 2};
  Ref<ID3D11ShaderResourceView> cubeArray;
  ASSERT_EQ(Device()->CreateShaderResourceView(cubes, &sd, &cubeArray), S_OK);
  // Point filtering returns one texel unblended, so neighbouring faces cannot mix into the result.
  const D3D11_SAMPLER_DESC smp = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP,
                                  D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(Device()->CreateSamplerState(&smp, &sampler), S_OK);
  // One pixel per face and cube: the column picks the face and the row picks the cube.
  Target t(6, 2, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* srvs[] = {cubeArray};
  ID3D11SamplerState* samplers[] = {sampler};
  Context()->PSSetShaderResources(9, 1, srvs);
  Context()->PSSetSamplers(1, 1, samplers);
  // The directions follow Direct3D's face order, +X, -X, +Y, -Y, +Z, -Z, so column n samples slice
  // n of its cube. The fourth coordinate selects the cube.
  DrawFullscreen("TextureCubeArray cubes : register(t9);\nSamplerState s : register(s1);\n"
                 "float4 PS(VOut i) : SV_Target { const float3 d[6] = { float3(1,0,0), float3(-1,0,0), float3(0,1,0),"
                 " float3(0,-1,0), float3(0,0,1), float3(0,0,-1) };\n"
                 "  return cubes.Sample(s, float4(d[(uint)i.pos.x], (uint)i.pos.y)); }");
  const auto f = t.ReadFloats();
  for (int face = 0; face < 6; ++face) {
    // Row 1 starts at pixel 6 and shows the second cube. Face 2, for instance, has red 0.4 and
    // green 0.6, so a swapped face order would show.
    EXPECT_NEAR(f[(6 + face) * 4 + 0], face / 5.0f, 0.01) << "face " << face;
    EXPECT_NEAR(f[(6 + face) * 4 + 1], 1 - face / 5.0f, 0.01) << "face " << face;
    // The draw writes blue 0.5 on each face it touches, so blue tells whether it spilled into the
    // first cube.
    EXPECT_EQ(f[face * 4 + 2], 0.0f) << "the first cube stays cleared";
  }

  // A compute shader sums every face of the second cube as a 6-slice array, one thread group per slice.
  D3D11_SHADER_RESOURCE_VIEW_DESC ad = {};
  ad.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  ad.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
  // Mip 0, one level, first slice 6, six slices. Inside the view the slices count from 0, which
  // lets the shader use group.z directly both as slice and as output index.
  ad.Texture2DArray = {0, 1, 6, 6};
  Ref<ID3D11ShaderResourceView> slices;
  ASSERT_EQ(Device()->CreateShaderResourceView(cubes, &ad, &slices), S_OK);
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
  // Six groups along z with one thread each: every group reads its own slice and writes its own
  // element, so the groups need no synchronisation.
  Context()->Dispatch(1, 1, 6);
  const D3D11_BUFFER_DESC rb = {6 * 16, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
  Ref<ID3D11Buffer> back;
  ASSERT_EQ(Device()->CreateBuffer(&rb, nullptr, &back), S_OK);
  Context()->CopyResource(back, sums);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(back, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  const float* s = static_cast<const float*>(mapped.pData);
  // Each face has 16 texels of one colour, so its red sum is 16 * face / 5; face 3 gives 9.6. The
  // tolerance allows for rounding added up over 16 texels.
  for (int face = 0; face < 6; ++face) EXPECT_NEAR(s[face * 4], 16 * face / 5.0f, 0.1) << face;
  Context()->Unmap(back, 0);
}

}  // namespace

// Planar reflections cut what lies behind the mirror with a clip distance the geometry shader
// writes, beside the layer index of cube renders; a distance below zero drops the fragment.
TEST(Render, GeometryShaderWritesClipDistanceAndLayer) {
  // Two mechanisms are checked with one draw: the layer index must send the triangle to slice 1
  // only, and the clip distance must cut it along a vertical line.
  ResetState();
  const D3D11_TEXTURE2D_DESC cd = {8, 8, 1, 2, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  Ref<ID3D11Texture2D> layers;
  ASSERT_EQ(Device()->CreateTexture2D(&cd, nullptr, &layers), S_OK);
  Ref<ID3D11RenderTargetView> rtv;
  // A null description makes a view of the whole resource, both slices included, so the clear
  // below resets both and the shader can address either.
  ASSERT_EQ(Device()->CreateRenderTargetView(layers, nullptr, &rtv), S_OK);
  const float clear[4] = {0, 0, 0, 0};
  Context()->ClearRenderTargetView(rtv, clear);
  // World repeats the clip-space position, so the plane is given in the same -1 to 1 units as the
  // target. The distance is computed per vertex and interpolated, which puts the cut inside the
  // triangle instead of dropping whole triangles.
  const char* source = R"(
cbuffer C : register(b0) { float4 plane; };
struct VOut { float4 pos : SV_Position; float3 world : TEXCOORD0; };
struct GOut { float4 pos : SV_Position; float3 world : TEXCOORD0; float clip : SV_ClipDistance0; uint layer : SV_RenderTargetArrayIndex; };
VOut VS(uint id : SV_VertexID) { VOut o; float2 uv = float2((id << 1) & 2, id & 2);
  o.pos = float4(uv * float2(2, -2) + float2(-1, 1), 0.5, 1); o.world = o.pos.xyz; return o; }
[maxvertexcount(3)]
void GS(triangle VOut t[3], inout TriangleStream<GOut> stream) {
  for (int k = 0; k < 3; ++k) { GOut o; o.pos = t[k].pos; o.world = t[k].world;
    o.clip = dot(plane.xyz, t[k].world) + plane.w; o.layer = 1; stream.Append(o); }
}
float4 PS(GOut i) : SV_Target { return float4(1, i.world.x, 0, 1); })";
  const Stages stages(source, true);
  ASSERT_TRUE(stages.made);
  // Keeps x > 0.25: the right three of the eight columns.
  const float plane[4] = {1, 0, 0, -0.25f};
  std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(plane, 16));
  ID3D11Buffer* buffers[] = {*cb};
  ID3D11RenderTargetView* views[] = {rtv};
  Context()->OMSetRenderTargets(1, views, nullptr);
  const D3D11_VIEWPORT viewport = {0, 0, 8, 8, 0, 1};
  Context()->RSSetViewports(1, &viewport);
  Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // Each shader stage has its own constant buffer slots. The plane is read in the geometry shader,
  // so it has to be bound there.
  Context()->GSSetConstantBuffers(0, 1, buffers);
  Context()->VSSetShader(stages.vs, nullptr, 0);
  Context()->GSSetShader(stages.gs, nullptr, 0);
  Context()->PSSetShader(stages.ps, nullptr, 0);
  Context()->Draw(3, 0);
  Context()->GSSetShader(nullptr, nullptr, 0);
  Context()->OMSetRenderTargets(0, nullptr, nullptr);

  const D3D11_TEXTURE2D_DESC sd = {8, 8, 1, 2, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_STAGING, 0,
                                   D3D11_CPU_ACCESS_READ, 0};
  Ref<ID3D11Texture2D> staging;
  ASSERT_EQ(Device()->CreateTexture2D(&sd, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, layers);
  // A subresource index is mip + slice * mip count; with one mip level it equals the layer.
  for (UINT layer = 0; layer < 2; ++layer) {
    D3D11_MAPPED_SUBRESOURCE mapped;
    ASSERT_EQ(Context()->Map(staging, layer, D3D11_MAP_READ, 0, &mapped), S_OK);
    for (UINT x = 0; x < 8; ++x) {
      // RowPitch is in bytes and may exceed the packed row size, so the step to row 4 is made on a
      // byte pointer before the cast; 4 * x then counts floats.
      const float* p = reinterpret_cast<const float*>(static_cast<const BYTE*>(mapped.pData) + 4 * mapped.RowPitch) + 4 * x;
      // Maps the pixel centre to clip space. Column 4 gives 4.5 / 4 - 1 = 0.125 and is cut, column
      // 5 gives 0.375 and stays. In layer 0 each column must still hold the clear value.
      const bool kept = layer == 1 && (x + 0.5f) / 4 - 1 > 0.25f;
      EXPECT_EQ(p[0], kept ? 1.0f : 0.0f) << "layer " << layer << " column " << x;
    }
    Context()->Unmap(staging, layer);
  }
}
