// Textures on the headless device: sampling, shadow comparison, formats, mip chains, cube maps and arrays, staging copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Gpu.h"
#include "platform/d3d11/Dxgi.h"

namespace {

// A 2 x 2 texture red, green / blue, white, sampled at a uv given in a constant buffer.
TEST(Render, SamplerFiltersAndAddressModes) {
  ResetState();
  // Rows are stored top to bottom, so the second row holds blue and white. The centres of the four
  // texels lie at 0.25 and 0.75 in u and v.
  const BYTE texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const D3D11_TEXTURE2D_DESC td = {2, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
  // The row pitch is 2 texels * 4 bytes = 8. The third value, 16, is the slice pitch, which D3D11
  // reads only for volume textures.
  const D3D11_SUBRESOURCE_DATA init = {texels, 8, 16};
  Ref<ID3D11Texture2D> texture;
  ASSERT_EQ(Device()->CreateTexture2D(&td, &init, &texture), S_OK);
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(Device()->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
  // With point filtering, WRAP turns u = 1.25 into 0.25, so v = 0.75 picks blue, while MIRROR
  // turns 1.25 into 0.75 and picks green. CLAMP holds u = 1.75 at the right edge, also green, and
  // BORDER returns the sampler's border colour. The linear case at (0.5, 0.25) lies midway between
  // red and green, 127.5 each; the one at (0.5, 0.5) averages all four texels, and every channel
  // is 255 in two of them.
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
    // One address mode serves u, v and w. The border colour is all zeros, which is why the BORDER
    // case expects black instead of a texel's colour.
    const D3D11_SAMPLER_DESC sd = {c.filter, c.address, c.address, c.address, 0, 1, D3D11_COMPARISON_NEVER,
                                   {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
    Ref<ID3D11SamplerState> sampler;
    ASSERT_EQ(Device()->CreateSamplerState(&sd, &sampler), S_OK);
    // The shader reads only two floats, but D3D11 wants constant buffer sizes in multiples of 16
    // bytes, so uv is padded to four.
    const float uv[4] = {c.u, c.v, 0, 0};
    // MakeConstants hands over a heap-allocated Ref, so the unique_ptr deletes it at the end of
    // each pass, also when an ASSERT leaves the test early.
    std::unique_ptr<Ref<ID3D11Buffer>> cb(MakeConstants(uv, sizeof uv));
    Target t(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
    t.Bind();
    ID3D11Buffer* b[] = {*cb};
    ID3D11ShaderResourceView* views[] = {srv};
    ID3D11SamplerState* samplers[] = {sampler};
    Context()->PSSetConstantBuffers(0, 1, b);
    // Slots 3 and 2 must match register(t3) and register(s2) in the shader text below. Neither is
    // slot 0, so a device that ignored the register numbers would not find the texture or the
    // sampler.
    Context()->PSSetShaderResources(3, 1, views);
    Context()->PSSetSamplers(2, 1, samplers);
    DrawFullscreen("cbuffer C : register(b0) { float2 at; };\nTexture2D tex : register(t3);\nSamplerState s : register(s2);\n"
                   "float4 PS(VOut i) : SV_Target { return tex.Sample(s, at); }");
    const auto px = t.Read();
    // The tolerance of 2 covers the rounding of 127.5 and small errors in the filter weights. The
    // unfiltered cases, whose channels are 0 or 255, pass through the same check.
    EXPECT_NEAR(px[0], c.r, 2) << c.filter << "/" << c.address << " at " << c.u << "," << c.v;
    EXPECT_NEAR(px[1], c.g, 2) << c.filter << "/" << c.address << " at " << c.u << "," << c.v;
    EXPECT_NEAR(px[2], c.b, 2) << c.filter << "/" << c.address << " at " << c.u << "," << c.v;
  }
}

// Shadow-map use: R32_TYPELESS storage, D32_FLOAT depth view, R32_FLOAT shader view, comparison sampler LESS.
TEST(Render, ComparisonSamplerOnTypelessShadowMap) {
  ResetState();
  // The storage has to be typeless because the same 32 bits are seen as D32_FLOAT by the depth
  // view and as R32_FLOAT by the shader view. Both bind flags are needed, one for each view.
  const D3D11_TEXTURE2D_DESC td = {4, 4, 1, 1, DXGI_FORMAT_R32_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  Ref<ID3D11Texture2D> map;
  ASSERT_EQ(Device()->CreateTexture2D(&td, nullptr, &map), S_OK);
  // With typeless storage a view cannot take its format from the texture, so both descriptions
  // name one, and a null description would not do here.
  D3D11_DEPTH_STENCIL_VIEW_DESC dd = {};
  dd.Format = DXGI_FORMAT_D32_FLOAT;
  dd.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
  Ref<ID3D11DepthStencilView> dsv;
  ASSERT_EQ(Device()->CreateDepthStencilView(map, &dd, &dsv), S_OK);
  D3D11_SHADER_RESOURCE_VIEW_DESC sd = {};
  sd.Format = DXGI_FORMAT_R32_FLOAT;
  sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
  // Most detailed level 0, one level: the whole of this texture without further mips.
  sd.Texture2D = {0, 1};
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(Device()->CreateShaderResourceView(map, &sd, &srv), S_OK);
  // The clear is all that writes depth here: every texel becomes 0.5, the value the comparisons
  // and the read-back below rely on. The view is not set as an output by this test, so it does not
  // compete with the shader view for the texture.
  Context()->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 0.5f, 0);
  const D3D11_SAMPLER_DESC cmp = {D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP,
                                  D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_LESS,
                                  {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  // The border's red component is 1e14, far outside the 0 to 1 range of depth. It can reach the
  // result only if the border colour is passed on as a float without being clamped.
  const D3D11_SAMPLER_DESC point = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_BORDER,
                                    D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_BORDER, 0, 1,
                                    D3D11_COMPARISON_NEVER, {1e14f, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> cmpSampler, pointSampler;
  ASSERT_EQ(Device()->CreateSamplerState(&cmp, &cmpSampler), S_OK);
  ASSERT_EQ(Device()->CreateSamplerState(&point, &pointSampler), S_OK);
  // A float target is needed to carry 1e14 to the read-back; a UNORM target would clamp it to 1.
  Target t(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* views[] = {srv};
  // The array order fixes the slots: binding starts at 3, so the point sampler lands in s3 and the
  // comparison sampler in s4. Swapping them would give each shader call the wrong kind of sampler.
  ID3D11SamplerState* samplers[] = {pointSampler, cmpSampler};
  Context()->PSSetShaderResources(12, 1, views);
  Context()->PSSetSamplers(3, 2, samplers);
  // One pixel carries four answers: red and green are the comparisons with references 0.25 and
  // 0.75, blue is the plain depth, and alpha is a sample at (3, 3), outside the texture. A
  // comparison returns 1 when reference LESS stored depth holds, otherwise 0.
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
  // CopyResource needs equal dimensions and compatible formats, so the description is copied and
  // only the usage fields change. A staging texture may have no bind flags and needs CPU read
  // access to be mapped for reading.
  stagingDesc.Usage = D3D11_USAGE_STAGING;
  stagingDesc.BindFlags = 0;
  stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  Ref<ID3D11Texture2D> staging;
  ASSERT_EQ(Device()->CreateTexture2D(&stagingDesc, nullptr, &staging), S_OK);
  Context()->CopyResource(staging, map);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  // Index 15 is texel (3, 3), the last one, with rows of 16 bytes: 3 * 4 + 3. Reading the far
  // corner shows that the copy covers more than the first texel.
  EXPECT_FLOAT_EQ(static_cast<const float*>(mapped.pData)[15], 0.5f);
  Context()->Unmap(staging, 0);
}

// Texel (0,0) of each format, uploaded from bytes, read through a shader into a float target.
TEST(Render, TextureFormatsUploadedFromData) {
  ResetState();
  const BYTE rgba[4] = {255, 128, 0, 255};
  // The same colour as rgba with its bytes in blue, green, red, alpha order. Both cases expect 1,
  // 0.5, 0, 1, so a missing channel swap would show as red and blue exchanged.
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
  // The pitch is the byte size of one row of texels or, for BC formats, of one row of 4 x 4
  // blocks: here a single block, 8 bytes for BC1 and BC4 and 16 for BC2, BC3 and BC5. Channels a
  // format lacks read as 0, and missing alpha reads as 1, so BC4 expects 0.5, 0, 0, 1. BC2's alpha
  // nibble 8 is out of 15, about 0.533.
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
    // The BC1 to BC5 values are consecutive in DXGI_FORMAT, so a range test finds them. Block
    // formats need a top level whose sides are multiples of 4, hence a 4 x 4 texture for them and
    // a single texel for the rest.
    const bool block = c.format >= DXGI_FORMAT_BC1_TYPELESS && c.format <= DXGI_FORMAT_BC5_SNORM;
    const UINT size = block ? 4 : 1;
    const D3D11_TEXTURE2D_DESC td = {size, size, 1, 1, c.format, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    const D3D11_SUBRESOURCE_DATA init = {c.data, c.pitch, c.pitch};
    Ref<ID3D11Texture2D> texture;
    ASSERT_EQ(Device()->CreateTexture2D(&td, &init, &texture), S_OK) << c.format;
    Ref<ID3D11ShaderResourceView> srv;
    ASSERT_EQ(Device()->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
    Target t(1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT);
    t.Bind();
    ID3D11ShaderResourceView* views[] = {srv};
    Context()->PSSetShaderResources(0, 1, views);
    // Load takes integer texel coordinates and a mip level, so no sampler has to be bound and no
    // filtering can alter the value.
    DrawFullscreen("Texture2D tex : register(t0);\nfloat4 PS(VOut i) : SV_Target { return tex.Load(int3(0, 0, 0)); }");
    const auto f = t.ReadFloats();
    // The stored byte 128 is 128 / 255 = 0.502 while the table says 0.5, so the tolerance must
    // allow for at least that gap. The format number is printed to tell which case failed.
    EXPECT_NEAR(f[0], c.r, 0.02) << c.format;
    EXPECT_NEAR(f[1], c.g, 0.02) << c.format;
    EXPECT_NEAR(f[2], c.b, 0.02) << c.format;
    EXPECT_NEAR(f[3], c.a, 0.02) << c.format;
  }
}

// Checks the three levels as uploaded, then overwrites level 0, regenerates the others and samples
// again through the same view. The second half depends on the texture having been created for mip
// generation from the start.
TEST(Render, MipChainsGivenAndGenerated) {
  ResetState();
  // MipLevels 0: the full chain of a 4 x 4 texture is 3 levels; each level a grey of its own.
  std::vector<BYTE> levels[3];
  D3D11_SUBRESOURCE_DATA init[3];
  // The widths are 4, 2 and 1 and the greys 40, 120 and 200. The init entries point into the
  // vectors, so these have to stay alive and unchanged until CreateTexture2D returns.
  for (UINT l = 0; l < 3; ++l) {
    const UINT w = 4 >> l;
    levels[l].assign(w * w * 4, static_cast<BYTE>(40 + 80 * l));
    init[l] = {levels[l].data(), w * 4, w * w * 4};
  }
  // D3D11 allows the GENERATE_MIPS flag only together with both the shader resource and render
  // target bind flags. As the chain is complete, init must supply one entry for each of its three
  // levels.
  D3D11_TEXTURE2D_DESC td = {4, 4, 0, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                             D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, D3D11_RESOURCE_MISC_GENERATE_MIPS};
  Ref<ID3D11Texture2D> texture;
  ASSERT_EQ(Device()->CreateTexture2D(&td, init, &texture), S_OK);
  D3D11_TEXTURE2D_DESC back;
  texture->GetDesc(&back);
  EXPECT_EQ(back.MipLevels, 3u);
  // A null description makes a view of all levels. The shader needs that to reach level 2, and
  // GenerateMips fills only the levels its view covers.
  Ref<ID3D11ShaderResourceView> srv;
  ASSERT_EQ(Device()->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
  // The red of levels 0, 1 and 2 goes to the first, second and third output channel, so an index
  // into the result is also a mip level.
  const std::string ps = "Texture2D tex : register(t0);\nSamplerState s : register(s0);\n"
                         "float4 PS(VOut i) : SV_Target { return float4(tex.SampleLevel(s, float2(0.5,0.5), 0).r,"
                         " tex.SampleLevel(s, float2(0.5,0.5), 1).r, tex.SampleLevel(s, float2(0.5,0.5), 2).r, 1); }";
  const D3D11_SAMPLER_DESC sd = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP,
                                 D3D11_TEXTURE_ADDRESS_WRAP, 0, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(Device()->CreateSamplerState(&sd, &sampler), S_OK);
  // Draws with whatever the texture holds at the moment of the call, since everything is captured
  // by reference. Each call uses a fresh target, so no value from the first run can be mistaken
  // for one from the second.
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
  // Columns 0 and 1 become black and columns 2 and 3 white, in every row. Level 1 then averages to
  // one black and one white column, and its mean, 127.5, is the single texel of level 2.
  for (UINT i = 0; i < 16; ++i) std::memset(&halves[i * 4], (i % 4) < 2 ? 0 : 255, 4);
  // The null box replaces the whole of subresource 0, with rows 16 bytes apart. This has to come
  // before GenerateMips, which derives the lower levels from level 0.
  Context()->UpdateSubresource(texture, 0, nullptr, halves.data(), 16, 64);
  Context()->GenerateMips(srv);
  auto generated = sample();
  // Only level 2 is checked. It held 200 before, so a value near 128 proves that it was rebuilt;
  // the tolerance of 3 leaves room for rounding at each of the two reductions.
  EXPECT_NEAR(generated[2] * 255, 128, 3);
}

// Uploads one set of six coloured slices twice, first as a cube map read by direction and then as
// a plain array read by slice index, and checks that the two kinds of texture keep slices in the
// same order.
TEST(Render, CubeMapsAndArrays) {
  ResetState();
  // Six different colours, one for each slice, so a swapped face cannot go unnoticed. The
  // components are only 0 or 1, which become exactly 0 or 255 and permit exact comparisons later.
  const float faces[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  std::vector<BYTE> data[6];
  D3D11_SUBRESOURCE_DATA init[6];
  for (int f = 0; f < 6; ++f) {
    data[f].resize(4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) data[f][i * 4 + c] = static_cast<BYTE>(faces[f][c] * 255), data[f][i * 4 + 3] = 255;
    init[f] = {data[f].data(), 16, 64};
  }
  const D3D11_SAMPLER_DESC sd = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP,
                                 D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(Device()->CreateSamplerState(&sd, &sampler), S_OK);
  ID3D11SamplerState* samplers[] = {sampler};

  // A cube is an array of six slices with the TEXTURECUBE flag, and slice f is face f. With that
  // flag, the view made from a null description below is a cube view, as the shader's TextureCube
  // requires.
  const D3D11_TEXTURE2D_DESC cd = {4, 4, 1, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
  Ref<ID3D11Texture2D> cube;
  ASSERT_EQ(Device()->CreateTexture2D(&cd, init, &cube), S_OK);
  Ref<ID3D11ShaderResourceView> cubeView;
  ASSERT_EQ(Device()->CreateShaderResourceView(cube, nullptr, &cubeView), S_OK);
  // D3D face order +X, -X, +Y, -Y, +Z, -Z.
  const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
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
    // An axis direction hits the centre of its face, and each face has one colour throughout, so
    // point sampling gives the exact value whichever texel is chosen.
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
  // With six slices and no cube flag, a null description gives a 2D array view over all of them,
  // matching Texture2DArray in the shader.
  ASSERT_EQ(Device()->CreateShaderResourceView(array, nullptr, &arrayView), S_OK);
  Target t(6, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
  t.Bind();
  ID3D11ShaderResourceView* views[] = {arrayView};
  // Only the texture is bound here. The shader's s0 is still the sampler set in the loop above, so
  // clearing the state in between would break this draw.
  Context()->PSSetShaderResources(12, 1, views);
  // Pixel centres lie at x = 0.5, 1.5 and so on up to 5.5, so floor gives the slices 0 to 5, one
  // for each pixel of the 6 x 1 target.
  DrawFullscreen("Texture2DArray a : register(t12);\nSamplerState s : register(s0);\n"
                 "float4 PS(VOut i) : SV_Target { return a.Sample(s, float3(0.5, 0.5, floor(i.pos.x))); }");
  const auto px = t.Read();
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px[f * 4 + c], faces[f][c] * 255) << "slice " << f;
}

TEST(Render, StagingMapOfAMipLevelAndCopyResource) {
  ResetState();
  // Level 0 is a constant 10 and level 1 counts from 0 to 63, so reading the wrong level, or the
  // right one with shifted rows, makes the comparison fail.
  std::vector<BYTE> level0(8 * 8 * 4, 10), level1(4 * 4 * 4);
  for (std::size_t i = 0; i < level1.size(); ++i) level1[i] = static_cast<BYTE>(i);
  // One entry for each mip level, with rows of 8 * 4 = 32 and 4 * 4 = 16 bytes. The slice pitch
  // can be 0 because it has no meaning for a 2D texture.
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
  // The copy takes both levels. With a single array slice the subresource index equals the mip
  // level, so Map with 1 selects the 4 x 4 level.
  Context()->CopyResource(staging, texture);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(staging, 1, D3D11_MAP_READ, 0, &mapped), S_OK);
  // The memcmp below treats the level as 64 contiguous bytes, which holds only if its rows are
  // packed without padding, so the pitch is checked first.
  EXPECT_EQ(mapped.RowPitch, 16u);
  EXPECT_EQ(std::memcmp(mapped.pData, level1.data(), level1.size()), 0);
  Context()->Unmap(staging, 1);
  // A DEFAULT texture cannot be mapped; a subresource past the end cannot either.
  EXPECT_EQ(Context()->Map(texture, 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
  EXPECT_EQ(Context()->Map(staging, 2, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
}

}  // namespace

// Blurred reflections read a cube's mip chain at a chosen level: each level and face its own colour.
TEST(Render, CubeSampledAtAMipLevel) {
  ResetState();
  constexpr UINT kLevels = 3;
  // D3D11 numbers subresources as mip + slice * levels, so all levels of one face come before the
  // next face. Face 5, level 2 is entry 5 * 3 + 2 = 17, the last of 18.
  std::vector<BYTE> data[6 * kLevels];
  D3D11_SUBRESOURCE_DATA init[6 * kLevels];
  for (UINT f = 0; f < 6; ++f) {
    for (UINT l = 0; l < kLevels; ++l) {
      const UINT w = 4 >> l;
      std::vector<BYTE>& d = data[f * kLevels + l];
      d.resize(w * w * 4);
      for (UINT i = 0; i < w * w; ++i) {
        // Red tells the face (0 to 200 in steps of 40) and green the level (60, 140, 220), so a
        // wrong result shows which of the two was mistaken. Both stay within a byte.
        d[i * 4 + 0] = static_cast<BYTE>(40 * f);
        d[i * 4 + 1] = static_cast<BYTE>(60 + 80 * l);
        d[i * 4 + 2] = 0;
        d[i * 4 + 3] = 255;
      }
      init[f * kLevels + l] = {d.data(), w * 4, w * w * 4};
    }
  }
  const D3D11_TEXTURE2D_DESC cd = {4, 4, kLevels, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
  Ref<ID3D11Texture2D> cube;
  ASSERT_EQ(Device()->CreateTexture2D(&cd, init, &cube), S_OK);
  Ref<ID3D11ShaderResourceView> view;
  ASSERT_EQ(Device()->CreateShaderResourceView(cube, nullptr, &view), S_OK);
  // The linear mip filter makes level 1.5 a blend of levels 1 and 2: (140 + 220) / 2 = 180.
  // Filtering inside a level changes nothing, as each face has one colour per level and the
  // directions point at face centres.
  const D3D11_SAMPLER_DESC sd = {D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP,
                                 D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D11_FLOAT32_MAX};
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(Device()->CreateSamplerState(&sd, &sampler), S_OK);
  // Column: face in D3D order; row: level 0, 1, 2 and 1.5 between the last two.
  Target t(6, 4, DXGI_FORMAT_R32G32B32A32_FLOAT);
  t.Bind();
  ID3D11ShaderResourceView* views[] = {view};
  ID3D11SamplerState* samplers[] = {sampler};
  Context()->PSSetShaderResources(8, 1, views);
  Context()->PSSetSamplers(1, 1, samplers);
  // Casting the pixel position, such as 2.5, to uint gives the table index 2, so one draw covers
  // all 24 combinations of face and level.
  DrawFullscreen("TextureCube cube : register(t8);\nSamplerState s : register(s1);\n"
                 "float4 PS(VOut i) : SV_Target { const float3 d[6] = { float3(1,0,0), float3(-1,0,0), float3(0,1,0),"
                 " float3(0,-1,0), float3(0,0,1), float3(0,0,-1) };\n"
                 "  const float level[4] = { 0, 1, 2, 1.5 };\n"
                 "  return cube.SampleLevel(s, d[(uint)i.pos.x], level[(uint)i.pos.y]); }");
  const auto f = t.ReadFloats();
  const float green[4] = {60, 140, 220, 180};
  for (int face = 0; face < 6; ++face) {
    for (int row = 0; row < 4; ++row) {
      // The target is 6 pixels wide with 4 floats each: face 2 in row 3 starts at (3 * 6 + 2) * 4
      // = 80. Green is allowed 2 instead of 1, as it also carries the blend between levels.
      EXPECT_NEAR(f[(row * 6 + face) * 4 + 0] * 255, 40 * face, 1) << "face " << face << " row " << row;
      EXPECT_NEAR(f[(row * 6 + face) * 4 + 1] * 255, green[row], 2) << "face " << face << " row " << row;
    }
  }
}
