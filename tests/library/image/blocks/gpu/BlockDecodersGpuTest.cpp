// Random blocks of every format and mode decoded by the library and by the renderer layer,
// whose textures Mesa decodes when a shader reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Gpu.h"
#include "library/image/texture/BlockDecoders.h"

namespace QEL {
namespace {

constexpr UINT kWidth = 256, kHeight = 128;  // 2,048 blocks a format
// Both divisions are exact because the sides are multiples of four: 64 blocks across and 32 down.
// A side that is not such a multiple would break the pitch and the texel arithmetic below.
constexpr UINT kBlocks = (kWidth / 4) * (kHeight / 4);

// One row of the test table. `decode` fills 16 texels of four channels in row order, and
// `modeBits` takes a mode from 0 to `modes` - 1 and rewrites only a block's first byte, so `modes`
// must not exceed what that function can handle.
struct Format {
  const char* name;
  DXGI_FORMAT format;
  UINT blockBytes;
  void (*decode)(const std::uint8_t* block, float pixels[16][4]);
  // Bits of the first byte set so that block i is of mode i % modes.
  int modes;
  std::uint8_t (*modeBits)(int mode, std::uint8_t random);
  float tolerance;  // absolute; half-float formats relative
};

std::uint8_t NoMode(int, std::uint8_t random) { return random; }
// BC7: the mode is the lowest set bit of the first byte.
std::uint8_t Bc7Mode(int mode, std::uint8_t random) {
  // The bits below the mode bit stay zero and the random ones move above it. Mode 3 with 0xFF
  // gives 0x08 | 0xF0 = 0xF8; for mode 7 the shift pushes out all random bits and leaves 0x80.
  return static_cast<std::uint8_t>((1u << mode) | ((random << (mode + 1)) & 0xFF));
}
// BC6H: two-bit modes 0 and 1, then the five-bit ones, the six reserved values last.
std::uint8_t Bc6hMode(int mode, std::uint8_t random) {
  // The table is indexed by the mode number, so its 18 values have to match the `modes` count in
  // the BC6H rows.
  static const std::uint8_t kModes[] = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31};
  // The first two values are told apart by two bits alone; the others have bit 1 set and need all
  // five, so random bits may start only above those. Mode 3 with random 5 gives 6 | 5 << 5 = 166.
  const int bits = mode < 2 ? 2 : 5;
  return static_cast<std::uint8_t>(kModes[mode] | ((random << bits) & 0xFF));
}

// These wrappers fix the signedness argument so that the three-argument decoders fit the `decode`
// pointer.
void Bc4Unsigned(const std::uint8_t* b, float p[16][4]) { DecodeBC4Block(b, false, p); }
void Bc4Signed(const std::uint8_t* b, float p[16][4]) { DecodeBC4Block(b, true, p); }
void Bc5Unsigned(const std::uint8_t* b, float p[16][4]) { DecodeBC5Block(b, false, p); }
void Bc5Signed(const std::uint8_t* b, float p[16][4]) { DecodeBC5Block(b, true, p); }
void Bc6hUnsigned(const std::uint8_t* b, float p[16][4]) { DecodeBC6HBlock(b, false, p); }
void Bc6hSigned(const std::uint8_t* b, float p[16][4]) { DecodeBC6HBlock(b, true, p); }

// Tolerances are in steps of the format: just over two steps of 1/255 or 1/127 for BC1 to BC5,
// where interpolated values may be rounded differently, but half a step for BC7. The BC6H ones are
// scaled by the value in `Near`.
const Format kFormats[] = {
    {"BC1", DXGI_FORMAT_BC1_UNORM, 8, DecodeBC1Block, 1, NoMode, 2.01f / 255},
    {"BC2", DXGI_FORMAT_BC2_UNORM, 16, DecodeBC2Block, 1, NoMode, 2.01f / 255},
    {"BC3", DXGI_FORMAT_BC3_UNORM, 16, DecodeBC3Block, 1, NoMode, 2.01f / 255},
    {"BC4", DXGI_FORMAT_BC4_UNORM, 8, Bc4Unsigned, 1, NoMode, 2.01f / 255},
    {"BC4 signed", DXGI_FORMAT_BC4_SNORM, 8, Bc4Signed, 1, NoMode, 2.01f / 127},
    {"BC5", DXGI_FORMAT_BC5_UNORM, 16, Bc5Unsigned, 1, NoMode, 2.01f / 255},
    {"BC5 signed", DXGI_FORMAT_BC5_SNORM, 16, Bc5Signed, 1, NoMode, 2.01f / 127},
    {"BC6H", DXGI_FORMAT_BC6H_UF16, 16, Bc6hUnsigned, 18, Bc6hMode, 1e-3f},
    {"BC6H signed", DXGI_FORMAT_BC6H_SF16, 16, Bc6hSigned, 18, Bc6hMode, 1e-3f},
    {"BC7", DXGI_FORMAT_BC7_UNORM, 16, DecodeBC7Block, 8, Bc7Mode, 0.5f / 255},
};

// The texels of the blocks as the renderer layer reads them back through a shader.
std::vector<float> DecodedByTheLayer(const Format& format, const std::vector<std::uint8_t>& blocks) {
  ID3D11Device* device = Gpu::Get().device;
  ID3D11DeviceContext* context = Gpu::Get().context;
  // The context is used again for each format, so bindings left by the previous draw are dropped
  // first.
  context->ClearState();
  // The pitch counts bytes per row of blocks, not of texels: 64 * 8 = 512 for BC1, 1,024 for the
  // 16-byte formats.
  const UINT pitch = (kWidth / 4) * format.blockBytes;
  const D3D11_TEXTURE2D_DESC desc = {kWidth, kHeight, 1, 1, format.format, {1, 0}, D3D11_USAGE_DEFAULT,
                                     D3D11_BIND_SHADER_RESOURCE, 0, 0};
  const D3D11_SUBRESOURCE_DATA init = {blocks.data(), pitch, pitch * (kHeight / 4)};
  Ref<ID3D11Texture2D> texture;
  EXPECT_EQ(device->CreateTexture2D(&desc, &init, &texture), S_OK);
  Ref<ID3D11ShaderResourceView> view;
  EXPECT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
  // A float target of the texture's size gives one pixel per texel and keeps negative values and
  // those above one, which an 8-bit target would clamp.
  Target target(kWidth, kHeight, DXGI_FORMAT_R32G32B32A32_FLOAT);
  target.Bind();
  ID3D11ShaderResourceView* views[] = {view};
  context->PSSetShaderResources(0, 1, views);
  DrawFullscreen(
      "Texture2D tex : register(t0);\n"
      "float4 PS(VOut i) : SV_Target { return tex.Load(int3(int2(i.pos.xy), 0)); }");
  return target.ReadFloats();
}

bool Near(float expected, float actual, float tolerance, bool relative) {
  // Comparisons with NaN are false, so NaN is handled first: it matches only another NaN.
  if (std::isnan(expected) || std::isnan(actual)) return std::isnan(expected) && std::isnan(actual);
  // The relative limit never falls below the plain tolerance: at 1e-3 an expected 2,000 may be off
  // by 2, an expected 0.01 by 0.001.
  const float allowed = relative ? tolerance * std::max(1.0f, std::fabs(expected)) : tolerance;
  return std::fabs(expected - actual) <= allowed;
}

TEST(BlockDecodersAgainstTheRenderer, RandomBlocksOfEveryFormatAndMode) {
  // The fixed seed gives the same blocks on each run, so a reported block number can be looked at
  // again.
  std::mt19937 random(20261219);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(kBlocks) * format.blockBytes);
    for (std::uint8_t& byte : blocks) byte = static_cast<std::uint8_t>(random());
    for (UINT b = 0; b < kBlocks; ++b) {
      std::uint8_t& first = blocks[static_cast<std::size_t>(b) * format.blockBytes];
      first = format.modeBits(static_cast<int>(b % format.modes), first);
    }
    const std::vector<float> layer = DecodedByTheLayer(format, blocks);
    ASSERT_EQ(layer.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    const bool relative = format.format == DXGI_FORMAT_BC6H_UF16 || format.format == DXGI_FORMAT_BC6H_SF16;
    std::vector<int> mismatches(static_cast<std::size_t>(format.modes), 0);
    for (UINT b = 0; b < kBlocks; ++b) {
      float pixels[16][4];
      format.decode(&blocks[static_cast<std::size_t>(b) * format.blockBytes], pixels);
      const UINT bx = b % (kWidth / 4), by = b / (kWidth / 4);
      bool same = true;
      for (int p = 0; p < 16 && same; ++p) {
        // Block 65 has bx = 1 and by = 1; its texel 6 is row 4 + 1 and column 4 + 2, so the index
        // is (5 * 256 + 6) * 4 = 5,144.
        const std::size_t texel = (static_cast<std::size_t>(by * 4 + p / 4) * kWidth + bx * 4 + p % 4) * 4;
        for (int c = 0; c < 4 && same; ++c) same = Near(pixels[p][c], layer[texel + c], format.tolerance, relative);
        if (!same)
          ADD_FAILURE() << "block " << b << " mode " << b % format.modes << " texel " << p << ": library ("
                        << pixels[p][0] << ", " << pixels[p][1] << ", " << pixels[p][2] << ", " << pixels[p][3]
                        << ") renderer (" << layer[texel] << ", " << layer[texel + 1] << ", " << layer[texel + 2]
                        << ", " << layer[texel + 3] << ")";
      }
      // The fourth differing block of one mode ends the whole format, not just that mode, and the
      // test goes on with the next format.
      if (!same && ++mismatches[b % format.modes] > 3) break;
    }
  }
}

}  // namespace
}  // namespace QEL
