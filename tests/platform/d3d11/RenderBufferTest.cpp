// Buffers on the headless device: constant blocks with their packing and updates, structured records as the renderer lays them out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Gpu.h"
#include "platform/d3d11/Dxgi.h"

namespace {

// The 1,584-byte global block at b0, a second block at b1 and the material block at b4, each read
// back one register per texel: row r of the target holds block r.
TEST(Render, ConstantBuffersKeepTheirBytesAtB0B1B4) {
  // The context is shared by the whole program, so bindings from earlier tests are dropped first.
  ResetState();
  // 99 registers, the length of the arrays in the shader and the width of the target.
  constexpr UINT Registers = 1584 / 16;
  std::vector<float> blocks[3];
  // MakeConstants returns a Ref allocated with new, so each is owned by a unique_ptr.
  std::unique_ptr<Ref<ID3D11Buffer>> buffers[3];
  for (int b = 0; b < 3; ++b) {
    blocks[b].resize(Registers * 4);
    // Each block has its own range: 0 to 395, 10000 to 10395 and 20000 to 20395. A buffer read
    // from the wrong slot cannot pass, and all values are exact as floats.
    for (UINT i = 0; i < blocks[b].size(); ++i) blocks[b][i] = static_cast<float>(b * 10000 + i);
    buffers[b].reset(MakeConstants(blocks[b].data(), 1584));
  }
  // A 32-bit float format returns the values unrounded, so they can be compared for equality.
  Target t(Registers, 3, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11Buffer* b0[] = {*buffers[0]};
  ID3D11Buffer* b1[] = {*buffers[1]};
  // The third block goes to slot 4 and not 2, which shows that slot numbers are kept when there is
  // a gap.
  ID3D11Buffer* b4[] = {*buffers[2]};
  Context()->PSSetConstantBuffers(0, 1, b0);
  Context()->PSSetConstantBuffers(1, 1, b1);
  Context()->PSSetConstantBuffers(4, 1, b4);
  // SV_Position lies at pixel centres, such as 2.5, so the cast to uint gives the column and row.
  // The column picks the register and the row picks the block.
  DrawFullscreen("cbuffer Global : register(b0) { float4 g[99]; };\n"
                 "cbuffer Patterns : register(b1) { float4 p[99]; };\n"
                 "cbuffer Material : register(b4) { float4 m[99]; };\n"
                 "float4 PS(VOut i) : SV_Target { uint x = (uint)i.pos.x; uint y = (uint)i.pos.y;\n"
                 "  return y == 0 ? g[x] : (y == 1 ? p[x] : m[x]); }");
  const auto f = t.ReadFloats();
  // A row is 99 * 4 = 396 floats. Block 1, register 2, second component is i = 9, found at f[405]
  // and equal to 10009.
  for (int b = 0; b < 3; ++b)
    for (UINT i = 0; i < Registers * 4; ++i) ASSERT_EQ(f[b * Registers * 4 + i], blocks[b][i]) << b << ":" << i;
}

// HLSL packing (a float3 after a float shares its register) and matrices as D3D uploads them.
TEST(Render, CbufferPackingAndMatrixUpload) {
  ResetState();
  struct Block {
    float a;        // 0
    float b[3];     // 4: packs into register 0
    float c;        // 16
    float d[2];     // 20
    // HLSL starts a float4x4 on a new register. d ends at byte 28, so these 4 bytes bring m to 32
    // as the shader expects; the shader itself declares no such field.
    float pad;      // 28
    float m[16];    // 32: float4x4, bytes as the application writes them
    float count;    // 96
    float e;        // 100
  } block = {};
  block.a = 1;
  block.b[0] = 2, block.b[1] = 3, block.b[2] = 4;
  block.c = 5;
  block.d[0] = 6, block.d[1] = 7;
  // Each element holds its own index, so a transposed or shifted matrix changes the products
  // below.
  for (int i = 0; i < 16; ++i) block.m[i] = static_cast<float>(i);
  block.count = 3;
  block.e = 8;
  // Guards the offsets noted above: a field added or resized here without the same change in the
  // shader would shift what follows.
  static_assert(sizeof(Block) == 104);
  // Mixed basic types in one cbuffer, as the global block has them.
  struct Mixed {
    int lights;      // 0
    float scale;     // 4
    UINT flags;      // 8
    // A float4 may not straddle registers, so tint moves to byte 16 and C++ has to spell out the
    // gap.
    float pad;       // 12
    float tint[4];   // 16
  } mixed = {2, 0.5f, 5, 0, {0.25f, 0, 0, 0}};
  std::unique_ptr<Ref<ID3D11Buffer>> mixedBuffer(MakeConstants(&mixed, sizeof mixed));
  std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(&block, sizeof block));
  Target t(4, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11Buffer* b[] = {*cb, *mixedBuffer};
  // One call fills two slots from 0 on, so cb lands in b0 and mixedBuffer in b1.
  Context()->PSSetConstantBuffers(0, 2, b);
  // Each of the four pixels returns one group of values; x == 2 has no branch of its own and falls
  // through to the matrix product.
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
  // The fourth value is e + count = 8 + 3, which covers both scalars behind the matrix.
  EXPECT_EQ(f[7], 11);
  // Default (column-major) packing: register c holds column c, so result[c] = sum_r v[r] * bytes[4c + r].
  for (int c = 0; c < 4; ++c) {
    // With bytes 0 to 15 and v = (1, 2, 3, 4), column 0 gives 0 + 2 + 6 + 12 = 20 and column 1
    // gives 4 + 10 + 18 + 28 = 60.
    float expected = 0;
    for (int r = 0; r < 4; ++r) expected += static_cast<float>(r + 1) * block.m[4 * c + r];
    EXPECT_EQ(f[8 + c], expected) << c;
  }
  // The int and the uint come back converted to float, so a field read with the wrong type would
  // not give 2 and 5.
  EXPECT_EQ(f[12], 2);
  EXPECT_EQ(f[13], 0.5f);
  EXPECT_EQ(f[14], 5);
  EXPECT_EQ(f[15], 0.25f);
}

// One buffer is rewritten between two draws, and each draw must keep the contents it was issued
// with.
TEST(Render, DynamicConstantBufferRewrittenBetweenDraws) {
  ResetState();
  const D3D11_BUFFER_DESC d = {16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
  Ref<ID3D11Buffer> cb;
  ASSERT_EQ(Device()->CreateBuffer(&d, nullptr, &cb), S_OK);
  Target first(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT), second(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  ID3D11Buffer* b[] = {cb};
  const std::string ps = "cbuffer C : register(b0) { float4 v; };\nfloat4 PS(VOut i) : SV_Target { return v; }";
  for (Target* t : {&first, &second}) {
    D3D11_MAPPED_SUBRESOURCE mapped;
    // Discard gives the buffer new contents without disturbing what the first draw reads.
    ASSERT_EQ(Context()->Map(cb, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    const float value[4] = {t == &first ? 1.0f : 2.0f, 0, 0, 0};
    std::memcpy(mapped.pData, value, 16);
    Context()->Unmap(cb, 0);
    t->Bind();
    Context()->PSSetConstantBuffers(0, 1, b);
    DrawFullscreen(ps);
  }
  // Both targets are read only after both draws; if the first draw picked up the later contents,
  // it would show 2 here.
  EXPECT_EQ(first.ReadFloats()[0], 1.0f);
  EXPECT_EQ(second.ReadFloats()[0], 2.0f);
  // A constant buffer whose width is not a multiple of 16 is refused, as D3D does.
  const D3D11_BUFFER_DESC odd = {20, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
  Ref<ID3D11Buffer> refused;
  EXPECT_EQ(Device()->CreateBuffer(&odd, nullptr, &refused), E_INVALIDARG);
  EXPECT_EQ(refused.p, nullptr);
}

// A light table as the renderer keeps it: a 300-byte record D3D packs tightly (float3 after a float),
// given as initial data, replaced by UpdateSubresource, read at t0 by a pixel shader.
TEST(Render, StructuredBufferOfTightlyPackedRecords) {
  ResetState();
  struct Record {
    float kind;          // 0
    // Structured records have no 16-byte registers, so fields follow one another at 4-byte
    // alignment and the C++ struct needs no padding.
    float position[3];   // 4
    float colour[3];     // 16
    float range;         // 28
    float spot[2];       // 32
    float cone[3];       // 40: crosses a 16-byte boundary
    float rest[61];      // 52
  };
  // 74 floats. Together with the next assertion it holds the C++ layout to the 300-byte stride
  // given to the buffer.
  static_assert(sizeof(Record) == 296);
  struct Light {
    Record r;
    float last;  // 296
  };
  static_assert(sizeof(Light) == 300);
  std::vector<Light> lights(16);
  // Values depend on the light and the field. Light 5 has position 50, 51, 52, colour 500, 501,
  // 502, range 2.5 and cone -5, -6, -7, so a wrong stride or offset shows up.
  for (int i = 0; i < 16; ++i) {
    Light& l = lights[i];
    l.r.kind = static_cast<float>(i);
    for (int c = 0; c < 3; ++c) l.r.position[c] = 10.0f * i + c, l.r.colour[c] = 100.0f * i + c, l.r.cone[c] = -1.0f * i - c;
    l.r.range = 0.5f * i;
    l.r.spot[0] = 7, l.r.spot[1] = 8;
    for (int k = 0; k < 61; ++k) l.r.rest[k] = static_cast<float>(k);
    l.last = 1000.0f + i;
  }
  // 16 records of 300 bytes. The stride must equal the size of the shader's struct, and DEFAULT
  // usage is what allows UpdateSubresource later.
  const D3D11_BUFFER_DESC bd = {300 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 300};
  const D3D11_SUBRESOURCE_DATA init = {lights.data(), 0, 0};
  Ref<ID3D11Buffer> buffer;
  ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &buffer), S_OK);
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(CreateBufferView(buffer, DXGI_FORMAT_UNKNOWN, 0, 16, &srv), S_OK);
  // Three texels per light: x / 3 picks the record and x % 3 the part. The last channel adds last,
  // rest[60] and spot.y, so one number covers the end of the record; for light 0 it is 1000 + 60 +
  // 8 = 1068.
  const std::string ps =
      "struct Light { float kind; float3 position; float3 colour; float range; float2 spot; float3 cone;"
      " float rest[61]; float last; };\n"
      "StructuredBuffer<Light> lights : register(t0);\n"
      "float4 PS(VOut i) : SV_Target { uint x = (uint)i.pos.x; Light l = lights[x / 3];\n"
      "  if (x % 3 == 0) return float4(l.kind, l.position);\n"
      "  if (x % 3 == 1) return float4(l.colour, l.range);\n"
      "  return float4(l.cone, l.last + l.rest[60] + l.spot.y); }";
  auto check = [&](const char* when) {
    // 16 lights at three texels each; a new target per check keeps the second pass from reading
    // the first one's pixels.
    Target t(48, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
    t.Bind();
    ID3D11ShaderResourceView* views[] = {srv};
    Context()->PSSetShaderResources(0, 1, views);
    DrawFullscreen(ps);
    const auto f = t.ReadFloats();
    for (int i = 0; i < 16; ++i) {
      const Light& l = lights[i];
      // Three texels of four floats, in the order the shader returns them, so light 5 starts at
      // f[60].
      const float expected[12] = {l.r.kind, l.r.position[0], l.r.position[1], l.r.position[2],
                                  l.r.colour[0], l.r.colour[1], l.r.colour[2], l.r.range,
                                  l.r.cone[0], l.r.cone[1], l.r.cone[2], l.last + 60 + 8};
      for (int k = 0; k < 12; ++k) ASSERT_EQ(f[i * 12 + k], expected[k]) << when << " light " << i << " value " << k;
    }
  };
  check("initial");
  // Two values far apart change: the y position of light 5 from 51 and the last field of light 15
  // from 1015. Stale data fails the second check, and the untouched fields show that the rest
  // survived.
  lights[5].r.position[1] = 12345;
  lights[15].last = -2;
  // A null box replaces the whole buffer, so all 16 records are passed; the pitches do not matter
  // for a buffer.
  Context()->UpdateSubresource(buffer, 0, nullptr, lights.data(), 0, 0);
  check("updated");
}

// Matrices inside structured records: at unaligned offsets in a 300-byte record read by a pixel shader,
// and three of them written by a compute shader, both in D3D's bytes (column after column).
TEST(Render, StructuredBuffersHoldMatrices) {
  ResetState();
  struct Light {
    // 23 floats put the first matrix at byte 92, which is 12 past a multiple of 16, so matrix
    // reads cannot count on register alignment.
    float head[23];  // 0
    float shadow[16];  // 92
    float view[16];    // 156
    float tail[20];    // 220
  };
  static_assert(sizeof(Light) == 300);
  std::vector<Light> lights(2);
  for (int l = 0; l < 2; ++l) {
    for (int k = 0; k < 23; ++k) lights[l].head[k] = static_cast<float>(k);
    // The two matrices differ in sign and the two lights in offset, so reading the neighbouring
    // matrix or record gives other sums.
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
  // Two lights at three texels each: the shadow product, the view product and the scalars around
  // them.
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
      // For light 0, column 0 of shadow gives 0 + 2 + 6 + 12 = 20 and of view -1 - 4 - 9 - 16 =
      // -30; for light 1 the shadow sum is 1020.
      float shadow = 0, view = 0;
      for (int r = 0; r < 4; ++r) {
        shadow += static_cast<float>(r + 1) * lights[l].shadow[4 * c + r];
        view += static_cast<float>(r + 1) * lights[l].view[4 * c + r];
      }
      EXPECT_EQ(f[(3 * l) * 4 + c], shadow) << "light " << l << " column " << c;
      EXPECT_EQ(f[(3 * l + 1) * 4 + c], view) << "light " << l << " column " << c;
    }
    // head[22] lies just before the first matrix and tail[0] just after the second, so these catch
    // a matrix taking up more or less than 64 bytes.
    EXPECT_EQ(f[(3 * l + 2) * 4 + 0], 22.0f);
    EXPECT_EQ(f[(3 * l + 2) * 4 + 1], 500.0f + l);
    EXPECT_EQ(f[(3 * l + 2) * 4 + 2], 519.0f + l);
  }

  struct Irradiance {
    float m[3][16];
  };
  // All three matrices form a single 192-byte element, so the view below covers one element.
  const D3D11_BUFFER_DESC od = {sizeof(Irradiance), D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, sizeof(Irradiance)};
  Ref<ID3D11Buffer> output;
  ASSERT_EQ(Device()->CreateBuffer(&od, nullptr, &output), S_OK);
  Ref<ID3D11UnorderedAccessView> uav;
  ASSERT_EQ(CreateBufferView(output, DXGI_FORMAT_UNKNOWN, 0, 1, &uav), S_OK);
  Ref<ID3DBlob> code;
  // green is red doubled and blue is red transposed, so a store that mixed up rows and columns
  // would swap the patterns of red and blue.
  code.p = Compile("struct Irradiance { float4x4 red; float4x4 green; float4x4 blue; };\n"
                             "RWStructuredBuffer<Irradiance> result : register(u0);\n"
                             "[numthreads(1, 1, 1)] void CS() { Irradiance o;\n"
                             "  o.red = float4x4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);\n"
                             "  o.green = o.red * 2; o.blue = transpose(o.red); result[0] = o; }",
                             "CS", "cs_5_0");
  ASSERT_NE(code.p, nullptr);
  Ref<ID3D11ComputeShader> cs;
  ASSERT_EQ(Device()->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &cs), S_OK);
  Context()->CSSetShader(cs, nullptr, 0);
  ID3D11UnorderedAccessView* uavs[] = {uav};
  Context()->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
  Context()->Dispatch(1, 1, 1);
  // The view is unbound so that later work on the shared context does not find this buffer still
  // attached for writing.
  ID3D11UnorderedAccessView* none[] = {nullptr};
  Context()->CSSetUnorderedAccessViews(0, 1, none, nullptr);
  // output is not readable by the CPU, so it goes through a staging buffer of the same byte width.
  const D3D11_BUFFER_DESC sd = {sizeof(Irradiance), D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
  Ref<ID3D11Buffer> staging;
  ASSERT_EQ(Device()->CreateBuffer(&sd, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, output);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  // A read mapping waits until the dispatch and the copy are finished.
  ASSERT_EQ(Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  Irradiance read;
  std::memcpy(&read, mapped.pData, sizeof(read));
  Context()->Unmap(staging, 0);
  // float4x4(...) fills row by row; column-major bytes hold column c at 4c: element (r, c) at 4c + r.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Element (1, 2) lies at index 4 * 2 + 1 = 9: red holds 4 * 1 + 2 = 6, green 12 and blue,
      // being transposed, 9.
      EXPECT_EQ(read.m[0][4 * c + r], static_cast<float>(4 * r + c)) << r << "," << c;
      EXPECT_EQ(read.m[1][4 * c + r], 2.0f * (4 * r + c)) << r << "," << c;
      EXPECT_EQ(read.m[2][4 * c + r], static_cast<float>(4 * c + r)) << r << "," << c;
    }
}

}  // namespace

// The irradiance buffer's elements are bare matrices, stored by rows as the engine writes them and
// read with the default packing, so (v, 1) M (v, 1) needs no transposes.
TEST(Render, StructuredBufferOfBareMatricesAtT10) {
  ResetState();
  float matrices[3][16];
  for (int m = 0; m < 3; ++m) {
    // Numbers run on from matrix to matrix, 0 to 47, so each value names its own place in the
    // buffer.
    for (int k = 0; k < 16; ++k) matrices[m][k] = static_cast<float>(m * 16 + k);
  }
  // The stride is one bare matrix, 16 floats or 64 bytes.
  const D3D11_BUFFER_DESC bd = {sizeof matrices, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0,
                                D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 64};
  const D3D11_SUBRESOURCE_DATA init = {matrices, 0, 0};
  Ref<ID3D11Buffer> buffer;
  ASSERT_EQ(Device()->CreateBuffer(&bd, &init, &buffer), S_OK);
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(CreateBufferView(buffer, DXGI_FORMAT_UNKNOWN, 0, 3, &srv), S_OK);
  // One column per matrix; the upper row returns the product, the lower the quadratic form and
  // three single elements.
  Target t(3, 2, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* views[] = {srv};
  // The first argument is the slot and must match register(t10) in the shader.
  Context()->PSSetShaderResources(10, 1, views);
  DrawFullscreen(
      "StructuredBuffer<float4x4> m : register(t10);\n"
      "float4 PS(VOut i) : SV_Target { const float4x4 a = m[(uint)i.pos.x];\n"
      "  const float4 v = float4(1, 2, 3, 1);\n"
      "  if ((uint)i.pos.y == 0) return mul(a, v);\n"
      "  return float4(dot(v, mul(a, v)), a[0][1], a[1][0], a[3][3]); }");
  const auto f = t.ReadFloats();
  const float v[4] = {1, 2, 3, 1};
  for (int m = 0; m < 3; ++m) {
    // mul(M, v) with the rows packed as columns: element c sums stored[4 r + c] v[r].
    float column[4] = {};
    // For matrix 0 and v = (1, 2, 3, 1), element 0 is 0 + 8 + 24 + 12 = 44, and the others are 51,
    // 58 and 65.
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) column[c] += matrices[m][4 * r + c] * v[r];
    }
    float quadratic = 0;
    // For matrix 0 this is 44 + 2 * 51 + 3 * 58 + 65 = 385. A quadratic form is the same for a
    // matrix and its transpose, so it does not depend on the storage order.
    for (int c = 0; c < 4; ++c) quadratic += v[c] * column[c];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(f[m * 4 + c], column[c]) << "matrix " << m << " element " << c;
    // The lower row begins after three texels, hence 3 + m.
    EXPECT_EQ(f[(3 + m) * 4 + 0], quadratic) << "matrix " << m;
    // The shader's a[0][1] comes from stored index 4 and a[1][0] from index 1, which shows that
    // each stored group of four is read as a column.
    EXPECT_EQ(f[(3 + m) * 4 + 1], matrices[m][4]) << "matrix " << m;
    EXPECT_EQ(f[(3 + m) * 4 + 2], matrices[m][1]) << "matrix " << m;
    EXPECT_EQ(f[(3 + m) * 4 + 3], matrices[m][15]) << "matrix " << m;
  }
}
