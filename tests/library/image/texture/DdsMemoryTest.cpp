/*
 * Checks the reading and writing of DDS files in memory, from header fields to pixel bytes.
 * DdsFile holds header values and data, Bytes serialises them and Load passes them to
 * LoadDdsFromMemory, while Legacy, ByFourCC and Dx10 set up the different ways a file can name its
 * format. The saving cases go the other way: SaveDdsToMemory writes a filled set, HeaderWord picks
 * words out of the blob, and some blobs are loaded again and compared. Refusals are checked by
 * their result code, and mostly also for an empty output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/image/texture/DdsMemory.h"
#include "library/image/texture/FormatInfo.h"
#include "library/image/texture/ScanLine.h"
#include "support/ImageSets.h"

namespace QEL {
namespace {

// The parameter takes an array of exactly five characters, so a literal that is not four long does
// not compile. Going through uint8_t keeps a character above 127 from spreading its sign into the
// upper bytes. "DX10" gives 0x30315844.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) | (std::uint32_t(std::uint8_t(code[1])) << 8) |
         (std::uint32_t(std::uint8_t(code[2])) << 16) |
         (std::uint32_t(std::uint8_t(code[3])) << 24);
}

// The defaults are a 2 by 1 two-dimensional image of one level with no pixel format, so a case
// sets just the fields it is about. Nothing compares the fields with each other or with data,
// which lets a case describe a broken file.
struct DdsFile {
  std::uint32_t flags = 0x1007;
  std::uint32_t width = 2, height = 1, depth = 0, mipCount = 1;
  DdsPixelFormat pixelFormat = {32, 0, 0, 0, 0, 0, 0, 0};
  std::uint32_t caps2 = 0;
  bool dx10 = false;
  std::uint32_t dxgiFormat = 0, dimension = 3, miscFlag = 0, arraySize = 1, miscFlags2 = 0;
  std::vector<std::uint8_t> data;

  std::vector<std::uint8_t> Bytes() const {
    // Starts as zeros, so reserved words stay 0. memcpy writes in host order, which matches the
    // file on a little-endian machine.
    std::vector<std::uint8_t> out(dx10 ? 148 : 128, 0);
    auto put = [&out](std::size_t offset, std::uint32_t v) { std::memcpy(&out[offset], &v, 4); };
    put(0, DdsMagic);
    put(4, 124);
    put(8, flags);
    put(12, height);
    put(16, width);
    put(24, depth);
    put(28, mipCount);
    // Steps from size through eight 32-bit members, so they must stay adjacent and in file order:
    // size, flags, FourCC, bit count, then the r, g, b and a masks.
    const std::uint32_t* pf = &pixelFormat.size;
    for (int i = 0; i < 8; ++i) put(76 + i * 4, pf[i]);
    put(108, 0x1000);
    put(112, caps2);
    // dx10 adds the 20 bytes but does not set the FourCC that announces them. Dx10 below sets
    // both.
    if (dx10) {
      put(128, dxgiFormat);
      put(132, dimension);
      put(136, miscFlag);
      put(140, arraySize);
      put(144, miscFlags2);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

DdsFile Legacy(std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g,
               std::uint32_t b, std::uint32_t a, std::vector<std::uint8_t> data) {
  DdsFile f;
  f.pixelFormat = {32, flags, 0, bits, r, g, b, a};
  f.data = std::move(data);
  return f;
}

DdsFile ByFourCC(std::uint32_t code, std::vector<std::uint8_t> data) {
  DdsFile f;
  f.pixelFormat = {32, DdsPixelFormatFourCC, code, 0, 0, 0, 0, 0};
  f.data = std::move(data);
  return f;
}

DdsFile Dx10(std::uint32_t format, std::uint32_t width, std::uint32_t height,
             std::size_t dataBytes) {
  DdsFile f;
  f.pixelFormat = {32, DdsPixelFormatFourCC, FourCC("DX10"), 0, 0, 0, 0, 0};
  f.dx10 = true;
  f.dxgiFormat = format;
  f.width = width;
  f.height = height;
  // 0x5A marks the pixels, so a copied byte can be told from one left at 0.
  f.data.assign(dataBytes, 0x5A);
  return f;
}

HRESULT Load(const DdsFile& file, DdsLoadFlags flags, ImageMetadata& metadata, ImageSet& set) {
  // bytes is gone when this returns, so later checks depend on set holding pixels of its own.
  const std::vector<std::uint8_t> bytes = file.Bytes();
  return LoadDdsFromMemory(bytes.data(), bytes.size(), flags, &metadata, set);
}

constexpr std::uint32_t Rgb = DdsPixelFormatRgb;
constexpr std::uint32_t RgbA = DdsPixelFormatRgb | DdsPixelFormatAlphaPixels;
constexpr std::uint32_t Lum = DdsPixelFormatLuminance;

// Each case is a 2 by 1 file and shows the format chosen and the bytes after conversion. Flag 0x4
// reverses the choice between copying and swapping for 10:10:10:2, 0x8 asks for RGB order, 0x10
// expands packed colour such as 5:6:5 to RGBA, and 0x20 spreads luminance to colour.
TEST(DdsMemory, LegacyPixelFormatsLoadWithTheirConversions) {
  std::vector<std::uint8_t> palette(1024, 0);
  // Stored little-endian, 0x00332211 is the bytes 11 22 33 00, that is R, G, B, A. Entry 5 starts
  // at byte 20 and entry 9 at byte 36.
  const std::uint32_t entry5 = 0x00332211, entry9 = 0x80665544;
  std::memcpy(&palette[5 * 4], &entry5, 4);
  std::memcpy(&palette[9 * 4], &entry9, 4);
  // The palette lies between header and pixels, so it has to come first in data.
  auto withPalette = [&palette](std::vector<std::uint8_t> pixels) {
    std::vector<std::uint8_t> data = palette;
    data.insert(data.end(), pixels.begin(), pixels.end());
    return data;
  };
  // The swap exchanges the outer 10-bit fields. Bytes FF 03 00 40 read as 0x400003FF, with the low
  // field full and alpha 1. Moving that field up by 20 bits gives 0x7FF00000, the bytes 00 00 F0
  // 7F. The middle field and alpha stay where they are.
  struct Case {
    const char* what;
    DdsFile file;
    DdsLoadFlags flags;
    unsigned format;
    std::vector<std::uint8_t> pixels;  // the loaded 2 by 1 image
  };
  // Widening scales a field to its new range: the 3:3:2 byte 0xE0 has red 7 of 7, which becomes 31
  // of 31, or 0xF800. The A4L4 byte 0x5A has luminance 0xA and alpha 5, giving the 4:4:4:4 word
  // 0x5AAA. Where palette entry and pixel both carry alpha, 0x80 and 0x01 combine to 0x81.
  const Case cases[] = {
      {"10:10:10:2 with swapped masks goes through the swap",
       Legacy(Rgb, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000, {0xFF, 0x03, 0, 0x40, 0, 0, 0, 0}),
       0,
       24,
       {0, 0, 0xF0, 0x7F, 0, 0, 0, 0}},
      {"which flag 0x4 leaves alone",
       Legacy(Rgb, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000, {0xFF, 0x03, 0, 0x40, 0, 0, 0, 0}),
       0x4,
       24,
       {0xFF, 0x03, 0, 0x40, 0, 0, 0, 0}},
      {"10:10:10:2 in DXGI order is copied",
       Legacy(Rgb, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, {0xFF, 0x03, 0, 0x40, 0, 0, 0, 0}),
       0,
       24,
       {0xFF, 0x03, 0, 0x40, 0, 0, 0, 0}},
      {"and swapped with flag 0x4",
       Legacy(Rgb, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, {0xFF, 0x03, 0, 0x40, 0, 0, 0, 0}),
       0x4,
       24,
       {0, 0, 0xF0, 0x7F, 0, 0, 0, 0}},
      {"24-bit RGB reads 3 bytes a pixel",
       Legacy(Rgb, 24, 0xff0000, 0xff00, 0xff, 0, {1, 2, 3, 4, 5, 6}),
       0,
       28,
       {3, 2, 1, 255, 6, 5, 4, 255}},
      {"32-bit RGB without alpha becomes opaque",
       Legacy(Rgb, 32, 0xff, 0xff00, 0xff0000, 0, {1, 2, 3, 0, 4, 5, 6, 7}),
       0,
       28,
       {1, 2, 3, 255, 4, 5, 6, 255}},
      {"BGRX as RGB",
       Legacy(Rgb, 32, 0xff0000, 0xff00, 0xff, 0, {1, 2, 3, 0, 4, 5, 6, 7}),
       0x8,
       28,
       {3, 2, 1, 255, 6, 5, 4, 255}},
      {"5:6:5 stays",
       Legacy(Rgb, 16, 0xf800, 0x7e0, 0x1f, 0, {0xE0, 0x07, 0x1F, 0x00}),
       0,
       85,
       {0xE0, 0x07, 0x1F, 0x00}},
      {"5:6:5 expanded with flag 0x10",
       Legacy(Rgb, 16, 0xf800, 0x7e0, 0x1f, 0, {0xE0, 0x07, 0x1F, 0x00}),
       0x10,
       28,
       {0, 255, 0, 255, 0, 0, 255, 255}},
      {"5:5:5 without alpha bit gets it",
       Legacy(Rgb, 16, 0x7c00, 0x3e0, 0x1f, 0, {0x1F, 0x00, 0, 0}),
       0,
       86,
       {0x1F, 0x80, 0, 0x80}},
      {"3:3:2 widens to 5:6:5",
       Legacy(Rgb, 8, 0xe0, 0x1c, 0x3, 0, {0xE0, 0x03}),
       0,
       85,
       {0x00, 0xF8, 0x1F, 0x00}},
      {"3:3:2 as colour with flag 0x10",
       Legacy(Rgb, 8, 0xe0, 0x1c, 0x3, 0, {0xE0, 0x03}),
       0x10,
       28,
       {255, 0, 0, 255, 0, 0, 255, 255}},
      {"8:3:3:2 widens to RGBA",
       Legacy(Rgb, 16, 0xe0, 0x1c, 0x3, 0xff00, {0x1C, 0x40, 0x03, 0x80}),
       0,
       28,
       {0, 255, 0, 0x40, 0, 0, 255, 0x80}},
      {"L8 stays", Legacy(Lum, 8, 0xff, 0, 0, 0, {7, 9}), 0, 61, {7, 9}},
      {"L8 as colour",
       Legacy(Lum, 8, 0xff, 0, 0, 0, {7, 9}),
       0x20,
       28,
       {7, 7, 7, 255, 9, 9, 9, 255}},
      {"A8L8 as colour",
       Legacy(Lum | DdsPixelFormatAlphaPixels, 16, 0xff, 0, 0, 0xff00, {7, 1, 9, 2}),
       0x20,
       28,
       {7, 7, 7, 1, 9, 9, 9, 2}},
      {"L16 as colour",
       Legacy(Lum, 16, 0xffff, 0, 0, 0, {1, 2, 3, 4}),
       0x20,
       11,
       {1, 2, 1, 2, 1, 2, 255, 255, 3, 4, 3, 4, 3, 4, 255, 255}},
      {"A4L4 widens to 4:4:4:4",
       Legacy(Lum, 8, 0xf, 0, 0, 0xf0, {0x5A, 0x0F}),
       0,
       115,
       {0xAA, 0x5A, 0xFF, 0x0F}},
      {"A8 alone", Legacy(DdsPixelFormatAlpha, 8, 0, 0, 0, 0xff, {3, 4}), 0, 65, {3, 4}},
      {"8-bit palette",
       Legacy(DdsPixelFormatPalette8, 8, 0, 0, 0, 0, withPalette({5, 9})),
       0,
       28,
       {0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x80}},
      {"palette with alpha",
       Legacy(DdsPixelFormatPalette8, 16, 0, 0, 0, 0, withPalette({5, 0x7F, 9, 0x01})),
       0,
       28,
       {0x11, 0x22, 0x33, 0x7F, 0x44, 0x55, 0x66, 0x81}},
      {"UYVY is swapped to YUY2", ByFourCC(FourCC("UYVY"), {1, 2, 3, 4}), 0, 107, {2, 1, 4, 3}},
      {"bump 8:8",
       Legacy(DdsPixelFormatBump, 16, 0xff, 0xff00, 0, 0, {1, 2, 3, 4}),
       0,
       51,
       {1, 2, 3, 4}},
      {"numeric FourCC 113", ByFourCC(113, std::vector<std::uint8_t>(16, 1)), 0, 10,
       std::vector<std::uint8_t>(16, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMetadata metadata;
    ImageSet set;
    ASSERT_EQ(Load(c.file, c.flags, metadata, set), S_OK);
    EXPECT_EQ(metadata.format, static_cast<DXGI_FORMAT>(c.format));
    // The caller's metadata and the set's own copy must both name the format after conversion, not
    // the one in the file.
    EXPECT_EQ(set.GetMetadata().format, metadata.format);
    ASSERT_EQ(set.GetPixelBytes(), c.pixels.size());
    EXPECT_EQ(std::vector<std::uint8_t>(set.GetPixels(), set.GetPixels() + set.GetPixelBytes()),
              c.pixels);
  }
}

TEST(DdsMemory, ExpandLegacyScanlineNeedsItsTargetAndPalette) {
  const std::uint8_t argb[2] = {0x34, 0x12};  // A4R4G4B4 0x1234
  std::uint8_t target[8] = {};
  ASSERT_TRUE(ExpandLegacyScanline(target, 4, DXGI_FORMAT_R8G8B8A8_UNORM, argb, 2,
                                   LegacyExpansion::A4R4G4B4, nullptr, 0));
  // 0x1234 is alpha 1, red 2, green 3, blue 4. Each 4-bit value is repeated to fill 8 bits, so 2
  // becomes 0x22, and the target order is R, G, B, A.
  const std::uint8_t widened[4] = {0x22, 0x33, 0x44, 0x11};
  EXPECT_EQ(std::memcmp(target, widened, 4), 0);
  ASSERT_TRUE(ExpandLegacyScanline(target, 4, DXGI_FORMAT_R8G8B8A8_UNORM, argb, 2,
                                   LegacyExpansion::A4R4G4B4, nullptr, RowOpaqueAlpha));
  EXPECT_EQ(target[3], 0xFF);
  // The refusals in turn: a target format this expansion does not produce, a palette mode without
  // a palette, 3 bytes of room for a 4-byte pixel, 2 source bytes where one pixel takes 3, and a
  // mode that expands nothing.
  EXPECT_FALSE(ExpandLegacyScanline(target, 8, DXGI_FORMAT_B5G6R5_UNORM, argb, 2,
                                    LegacyExpansion::A4R4G4B4, nullptr, 0));
  EXPECT_FALSE(ExpandLegacyScanline(target, 8, DXGI_FORMAT_R8G8B8A8_UNORM, argb, 2,
                                    LegacyExpansion::Palette8, nullptr, 0));
  EXPECT_FALSE(ExpandLegacyScanline(target, 3, DXGI_FORMAT_R8G8B8A8_UNORM, argb, 2,
                                    LegacyExpansion::L8, nullptr, 0));
  EXPECT_FALSE(ExpandLegacyScanline(target, 8, DXGI_FORMAT_R8G8B8A8_UNORM, argb, 2,
                                    LegacyExpansion::Rgb888, nullptr, 0));
  EXPECT_FALSE(ExpandLegacyScanline(target, 8, DXGI_FORMAT_R8G8B8A8_UNORM, argb, 2,
                                    LegacyExpansion::None, nullptr, 0));
}

TEST(DdsMemory, PremultipliedFourCCsSetTheAlphaMode) {
  ImageMetadata metadata;
  ImageSet set;
  DdsFile file = ByFourCC(FourCC("DXT2"), std::vector<std::uint8_t>(16, 0));
  ASSERT_EQ(Load(file, 0, metadata, set), S_OK);
  EXPECT_EQ(metadata.format, DXGI_FORMAT_BC2_UNORM);
  // The low three bits hold the alpha mode, and 2 means premultiplied. DXT2 and DXT3 both load as
  // BC2, so this field keeps them apart.
  EXPECT_EQ(metadata.miscFlags2 & 7, 2u);
  file = ByFourCC(FourCC("DXT5"), std::vector<std::uint8_t>(16, 0));
  // The same metadata is used again, so the mode of the first file must not survive.
  ASSERT_EQ(Load(file, 0, metadata, set), S_OK);
  EXPECT_EQ(metadata.miscFlags2, 0u);
}

TEST(DdsMemory, RefusedFiles) {
  struct Case {
    const char* what;
    DdsFile file;
    DdsLoadFlags flags;
    HRESULT expected;
  };
  // f is a copy, so rgba stays intact for the other cases and the checks after the loop.
  auto edit = [](DdsFile f, auto change) {
    change(f);
    return f;
  };
  const DdsFile rgba =
      Legacy(RgbA, 32, 0xff, 0xff00, 0xff0000, 0xff000000, std::vector<std::uint8_t>(8, 0));
  // A 2 by 1 image has levels 2 by 1 and 1 by 1, so mipCount 2 needs 12 bytes and 3 is impossible.
  // 0x7C00 sets five of the six face bits. Two cubes need 12 faces of 8 bytes, 96, where 48 are
  // given. The huge cases come to about 2^100 and 2^66 bytes, more than 64 bits can hold, so a
  // wrapped size must not pass for one that fits.
  const Case cases[] = {
      {"unknown legacy masks",
       Legacy(Rgb, 32, 0xf, 0xf0, 0xf00, 0, std::vector<std::uint8_t>(8, 0)), 0,
       HRESULT_ERROR_NOT_SUPPORTED},
      {"expansion refused by flag 0x2",
       Legacy(Rgb, 24, 0xff0000, 0xff00, 0xff, 0, std::vector<std::uint8_t>(6)), 0x2,
       HRESULT_ERROR_NOT_SUPPORTED},
      {"a cube with five faces", edit(rgba, [](DdsFile& f) { f.caps2 = 0x200 | 0x7C00; }), 0,
       HRESULT_ERROR_NOT_SUPPORTED},
      {"pixels missing", edit(rgba, [](DdsFile& f) { f.data.resize(7); }), 0, E_FAIL},
      {"second mip level missing", edit(rgba, [](DdsFile& f) { f.mipCount = 2; }), 0, E_FAIL},
      {"too many mip levels", edit(rgba, [](DdsFile& f) { f.mipCount = 3; }), 0, E_INVALIDARG},
      {"absurd mip count", edit(rgba, [](DdsFile& f) { f.mipCount = 0xFFFFFFFF; }), 0,
       E_INVALIDARG},
      {"zero width", edit(rgba, [](DdsFile& f) { f.width = 0; }), 0, E_INVALIDARG},
      {"palette cut short",
       Legacy(DdsPixelFormatPalette8, 8, 0, 0, 0, 0, std::vector<std::uint8_t>(1000)), 0, E_FAIL},
      {"DX10 of no items", edit(Dx10(28, 2, 1, 8), [](DdsFile& f) { f.arraySize = 0; }), 0,
       HRESULT_ERROR_INVALID_DATA},
      {"DX10 of format 0", Dx10(0, 2, 1, 8), 0, HRESULT_ERROR_NOT_SUPPORTED},
      {"DX10 of an unknown number", Dx10(150, 2, 1, 8), 0, HRESULT_ERROR_NOT_SUPPORTED},
      {"DX10 palettized", Dx10(113, 2, 1, 8), 0, HRESULT_ERROR_NOT_SUPPORTED},
      {"DX10 1D with a height", edit(Dx10(28, 2, 4, 8), [](DdsFile& f) { f.dimension = 2; }), 0,
       HRESULT_ERROR_INVALID_DATA},
      {"DX10 3D without the depth flag",
       edit(Dx10(28, 2, 1, 8), [](DdsFile& f) { f.dimension = 4; }), 0, HRESULT_ERROR_INVALID_DATA},
      {"DX10 3D array",
       edit(Dx10(28, 2, 1, 16),
            [](DdsFile& f) { f.dimension = 4, f.flags |= 0x800000, f.depth = 1, f.arraySize = 2; }),
       0, HRESULT_ERROR_NOT_SUPPORTED},
      {"DX10 of another dimension", edit(Dx10(28, 2, 1, 8), [](DdsFile& f) { f.dimension = 1; }), 0,
       HRESULT_ERROR_INVALID_DATA},
      {"DX10 items missing", edit(Dx10(28, 2, 1, 8), [](DdsFile& f) { f.arraySize = 2; }), 0,
       E_FAIL},
      {"DX10 cube faces missing",
       edit(Dx10(28, 2, 1, 8 * 6), [](DdsFile& f) { f.miscFlag = 4, f.arraySize = 2; }), 0, E_FAIL},
      {"huge sizes with few bytes",
       edit(Dx10(2, 0xFFFFFFFF, 0xFFFFFFFF, 64), [](DdsFile& f) { f.arraySize = 0xFFFFFFFF; }), 0,
       E_FAIL},
      {"a huge volume",
       edit(Dx10(28, 0x10000, 0x10000, 64),
            [](DdsFile& f) {
              f.dimension = 4, f.flags |= 0x800000, f.depth = 0xFFFFFFFF, f.mipCount = 0;
            }),
       0, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageMetadata metadata;
    ImageSet set;
    // Starting with one image makes the count of 0 after the failure mean that the load emptied
    // the set.
    ASSERT_EQ(set.Initialize2D(DXGI_FORMAT_R8_UNORM, 1, 1, 1, 1, 0), S_OK);
    EXPECT_EQ(Load(c.file, c.flags, metadata, set), c.expected);
    EXPECT_EQ(set.GetImageCount(), 0u) << "a failed load leaves the set empty";
  }
  const std::vector<std::uint8_t> bytes = rgba.Bytes();
  ImageSet set;
  EXPECT_EQ(LoadDdsFromMemory(nullptr, 10, 0, nullptr, set), E_INVALIDARG);
  EXPECT_EQ(LoadDdsFromMemory(bytes.data(), 0, 0, nullptr, set), E_INVALIDARG);
  // A buffer shorter than the 128-byte header gives INVALID_DATA, while a full one with a wrong
  // magic or a size field other than 124 or 32 gives E_FAIL.
  EXPECT_EQ(LoadDdsFromMemory(bytes.data(), 127, 0, nullptr, set), HRESULT_ERROR_INVALID_DATA);
  std::vector<std::uint8_t> broken = bytes;
  broken[0] = 'X';
  EXPECT_EQ(LoadDdsFromMemory(broken.data(), broken.size(), 0, nullptr, set), E_FAIL);
  broken = bytes;
  broken[4] = 123;
  EXPECT_EQ(LoadDdsFromMemory(broken.data(), broken.size(), 0, nullptr, set), E_FAIL);
  broken = bytes;
  broken[76] = 31;
  EXPECT_EQ(LoadDdsFromMemory(broken.data(), broken.size(), 0, nullptr, set), E_FAIL);
  const std::vector<std::uint8_t> shortDx10 = Dx10(28, 2, 1, 0).Bytes();
  // One byte less than 128 + 20, so the DX10 header is cut.
  EXPECT_EQ(LoadDdsFromMemory(shortDx10.data(), 147, 0, nullptr, set), E_FAIL);
}

TEST(DdsMemory, Dx10ArraysAndCubes) {
  // For cubes the file's array size counts whole cubes and the metadata counts faces, so 2 becomes
  // 12. A 4 by 4 BC1 face is one block of 8 bytes.
  DdsFile cubes = Dx10(71, 4, 4, 8 * 12);
  cubes.miscFlag = 4;
  cubes.arraySize = 2;
  ImageMetadata metadata;
  ImageSet set;
  ASSERT_EQ(Load(cubes, 0, metadata, set), S_OK);
  EXPECT_EQ(metadata.arraySize, 12u);
  EXPECT_TRUE(metadata.IsCubemap());
  EXPECT_EQ(set.GetImageCount(), 12u);

  DdsFile array = Dx10(61, 3, 2, 3 * 2 * 3);
  array.arraySize = 3;
  array.miscFlags2 = 1;
  ASSERT_EQ(Load(array, 0, metadata, set), S_OK);
  EXPECT_EQ(metadata.arraySize, 3u);
  EXPECT_EQ(metadata.miscFlags2, 1u);
  // Byte 5 is the last pixel of the last 3 by 2 item, so the copy reached the end of the data.
  EXPECT_EQ(set.GetImage(0, 2, 0)->pixels[5], 0x5A);

  // Rows of 3 bytes are padded to 4 in this file. The flag makes the reader step over the padding,
  // and the loaded set is packed.
  DdsFile dwordRows = Dx10(61, 3, 2, 4 * 2);
  dwordRows.data = {1, 2, 3, 0, 4, 5, 6, 0};
  ASSERT_EQ(Load(dwordRows, DdsLoadLegacyDword, metadata, set), S_OK);
  const std::uint8_t packed[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(set.GetPixels(), packed, 6), 0);
}

// offset counts bytes from the start of the file, and offset + 4 must lie within the blob. memcpy
// works at any alignment.
std::uint32_t HeaderWord(const ByteBlob& blob, std::size_t offset) {
  std::uint32_t v;
  std::memcpy(&v, blob.GetBuffer() + offset, 4);
  return v;
}

TEST(DdsMemory, SavedFilesReadBackUnchanged) {
  struct Case {
    const char* what;
    ImageMetadata metadata;
    bool dx10;
  };
  // The legacy header can describe a single image, cube map or volume, but has no array size and
  // no code for formats such as BC7 or R11G11B10_FLOAT. Those cases get the DX10 header, 148 bytes
  // instead of 128.
  const Case cases[] = {
      {"2D chain with a legacy header", Describe(DXGI_FORMAT_R8G8B8A8_UNORM, 3, 5, 3, 1, 1, 3),
       false},
      {"BC1 array", Describe(DXGI_FORMAT_BC1_UNORM, 3, 8, 8, 1, 2, 4), true},
      {"one cube", Describe(DXGI_FORMAT_R8G8B8A8_UNORM, 3, 4, 4, 1, 6, 1, TextureMiscCube), false},
      {"two cubes", Describe(DXGI_FORMAT_B8G8R8A8_UNORM, 3, 2, 2, 1, 12, 2, TextureMiscCube), true},
      {"volume", Describe(DXGI_FORMAT_R16G16B16A16_FLOAT, 4, 4, 2, 3, 1, 3), false},
      {"1D array", Describe(DXGI_FORMAT_R32_FLOAT, 2, 8, 1, 1, 3, 2), true},
      {"a format only DX10 names", Describe(DXGI_FORMAT_R11G11B10_FLOAT, 3, 3, 3, 1, 1, 1), true},
      {"BC7 chain", Describe(DXGI_FORMAT_BC7_UNORM, 3, 6, 6, 1, 1, 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // filled owns the pixels that set refers to, so it has to outlive the save and the
    // comparisons.
    const FilledSet filled(c.metadata);
    const ImageSet& set = filled.set;
    ByteBlob blob;
    ASSERT_EQ(SaveDdsToMemory(set.GetImages(), set.GetImageCount(), set.GetMetadata(), 0, blob),
              S_OK);
    const std::size_t header = c.dx10 ? 148 : 128;
    ASSERT_EQ(blob.GetSize(), header + set.GetPixelBytes());
    EXPECT_EQ(HeaderWord(blob, 84) == FourCC("DX10"), c.dx10);
    // File and set keep the images in the same order without padding, so one memcmp covers all
    // items, levels and slices.
    EXPECT_EQ(std::memcmp(blob.GetBuffer() + header, set.GetPixels(), set.GetPixelBytes()), 0);
    ImageMetadata metadata;
    ImageSet loaded;
    ASSERT_EQ(LoadDdsFromMemory(blob.GetBuffer(), blob.GetSize(), 0, &metadata, loaded), S_OK);
    EXPECT_EQ(metadata.width, c.metadata.width);
    EXPECT_EQ(metadata.height, c.metadata.height);
    EXPECT_EQ(metadata.depth, c.metadata.depth);
    EXPECT_EQ(metadata.arraySize, c.metadata.arraySize);
    EXPECT_EQ(metadata.mipLevels, c.metadata.mipLevels);
    EXPECT_EQ(metadata.miscFlags, c.metadata.miscFlags);
    EXPECT_EQ(metadata.format, c.metadata.format);
    EXPECT_EQ(metadata.dimension, c.metadata.dimension);
    ASSERT_EQ(loaded.GetPixelBytes(), set.GetPixelBytes());
    EXPECT_EQ(std::memcmp(loaded.GetPixels(), set.GetPixels(), set.GetPixelBytes()), 0);
  }
}

TEST(DdsMemory, EveryLegacyWritableFormatReadsBackAsItself) {
  const unsigned formats[] = {2,  10,  11, 13, 16, 34, 41, 54, 68,  69, 71, 74, 77, 80, 81, 83,
                              84, 107, 28, 87, 88, 35, 85, 86, 115, 61, 56, 49, 65, 51, 31, 37};
  for (unsigned format : formats) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    const FilledSet filled(Describe(static_cast<DXGI_FORMAT>(format), 3, 4, 4, 1, 1, 1));
    const ImageSet& set = filled.set;
    ByteBlob blob;
    ASSERT_EQ(SaveDdsToMemory(set.GetImages(), 1, set.GetMetadata(), 0, blob), S_OK);
    // These formats have a FourCC, a number or a set of masks in the legacy header, and the writer
    // must prefer that to the longer header.
    EXPECT_NE(HeaderWord(blob, 84), FourCC("DX10"));
    EXPECT_EQ(blob.GetSize(), 128 + set.GetPixelBytes());
    ImageMetadata metadata;
    ImageSet loaded;
    ASSERT_EQ(LoadDdsFromMemory(blob.GetBuffer(), blob.GetSize(), 0, &metadata, loaded), S_OK);
    EXPECT_EQ(metadata.format, static_cast<DXGI_FORMAT>(format));
    ASSERT_EQ(loaded.GetPixelBytes(), set.GetPixelBytes());
    if (format != 88 && format != 86 &&
        format != 115) {  // alpha made opaque where the file has none
      EXPECT_EQ(std::memcmp(loaded.GetPixels(), set.GetPixels(), set.GetPixelBytes()), 0);
    }
  }
}

TEST(DdsMemory, HeaderFieldsOfSavedFiles) {
  ImageMetadata cube = Describe(DXGI_FORMAT_R8G8B8A8_UNORM, 3, 4, 4, 1, 6, 3, TextureMiscCube);
  const FilledSet filledCube(cube);
  const ImageSet& cubeSet = filledCube.set;
  ByteBlob blob;
  ASSERT_EQ(SaveDdsToMemory(cubeSet.GetImages(), cubeSet.GetImageCount(), cube, 0, blob), S_OK);
  // The base flags plus 0x20000 for a mip count and 0x8 for a row pitch, which is 4 pixels of 4
  // bytes, 16.
  EXPECT_EQ(HeaderWord(blob, 8), 0x1007u | 0x20000u | 0x8u);
  EXPECT_EQ(HeaderWord(blob, 20), 16u) << "row pitch";
  EXPECT_EQ(HeaderWord(blob, 28), 3u);
  // 0x1000 is a texture, 0x400000 mip levels and 0x8 more than one surface. In the next word 0x200
  // is a cube map and 0xFC00 its six faces.
  EXPECT_EQ(HeaderWord(blob, 108), 0x401008u);
  EXPECT_EQ(HeaderWord(blob, 112), 0xFE00u);

  ImageMetadata bc2 = Describe(DXGI_FORMAT_BC2_UNORM, 3, 8, 4, 1, 1, 1);
  // Premultiplied alpha makes the writer choose DXT2 where plain BC2 would be DXT3.
  bc2.miscFlags2 = 2;
  const FilledSet filledBc2(bc2);
  const ImageSet& bc2Set = filledBc2.set;
  ASSERT_EQ(SaveDdsToMemory(bc2Set.GetImages(), 1, bc2, 0, blob), S_OK);
  EXPECT_EQ(HeaderWord(blob, 84), FourCC("DXT2"));
  EXPECT_EQ(HeaderWord(blob, 8) & 0x80000u, 0x80000u) << "block formats give a linear size";
  // 8 by 4 pixels are two blocks of 16 bytes.
  EXPECT_EQ(HeaderWord(blob, 20), 32u);
  // Both force options write a DX10 header, but this one keeps the alpha mode in its last word,
  // while the other writes 0 there.
  ASSERT_EQ(SaveDdsToMemory(bc2Set.GetImages(), 1, bc2, DdsSaveForceDx10WithMisc2, blob), S_OK);
  EXPECT_EQ(HeaderWord(blob, 84), FourCC("DX10"));
  EXPECT_EQ(HeaderWord(blob, 144), 2u);
  ASSERT_EQ(SaveDdsToMemory(bc2Set.GetImages(), 1, bc2, DdsSaveForceDx10, blob), S_OK);
  EXPECT_EQ(HeaderWord(blob, 144), 0u);

  ImageMetadata volume = Describe(DXGI_FORMAT_R8_UNORM, 4, 4, 4, 4, 1, 1);
  const FilledSet filledVolume(volume);
  const ImageSet& volumeSet = filledVolume.set;
  // A volume is passed as one image for each slice, here 4.
  ASSERT_EQ(SaveDdsToMemory(volumeSet.GetImages(), 4, volume, 0, blob), S_OK);
  EXPECT_EQ(HeaderWord(blob, 8) & 0x800000u, 0x800000u);
  EXPECT_EQ(HeaderWord(blob, 24), 4u);
  EXPECT_EQ(HeaderWord(blob, 112), 0x200000u);

  std::size_t size = 0;
  // Without a buffer the call just reports the size needed, 128 for a legacy header. A buffer of
  // 100 bytes is then refused.
  EXPECT_EQ(cube.EncodeDdsHeader(0, nullptr, 0, size), S_OK);
  EXPECT_EQ(size, 128u);
  std::uint8_t small[100];
  EXPECT_EQ(cube.EncodeDdsHeader(0, small, sizeof small, size), HRESULT_ERROR_INSUFFICIENT_BUFFER);
}

TEST(DdsMemory, SavingCopiesRowsOfOtherPitchesAndRefusesBadTables) {
  const ImageMetadata m = Describe(DXGI_FORMAT_R8_UNORM, 3, 3, 2, 1, 1, 1);
  // Two rows of 3 pixels with a pitch of 8. The 9s are padding that must not reach the file.
  std::uint8_t padded[2 * 8] = {1, 2, 3, 9, 9, 9, 9, 9, 4, 5, 6, 9, 9, 9, 9, 9};
  SubImage image = {3, 2, DXGI_FORMAT_R8_UNORM, 8, 16, padded};
  ByteBlob blob;
  ASSERT_EQ(SaveDdsToMemory(&image, 1, m, 0, blob), S_OK);
  ASSERT_EQ(blob.GetSize(), 128u + 6u);
  const std::uint8_t packed[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(blob.GetBuffer() + 128, packed, 6), 0);

  EXPECT_EQ(SaveDdsToMemory(nullptr, 1, m, 0, blob), E_INVALIDARG);
  EXPECT_EQ(SaveDdsToMemory(&image, 0, m, 0, blob), E_INVALIDARG);
  SubImage other = image;
  other.format = DXGI_FORMAT_A8_UNORM;
  EXPECT_EQ(SaveDdsToMemory(&other, 1, m, 0, blob), E_FAIL);
  other = image;
  other.pixels = nullptr;
  EXPECT_EQ(SaveDdsToMemory(&other, 1, m, 0, blob), E_POINTER);
  // Two levels need two images, and the table has one.
  const ImageMetadata twoLevels = Describe(DXGI_FORMAT_R8_UNORM, 3, 3, 2, 1, 1, 2);
  EXPECT_EQ(SaveDdsToMemory(&image, 1, twoLevels, 0, blob), E_FAIL);
  // The first save left 134 bytes in blob, so 0 shows that a failed save drops earlier contents.
  EXPECT_EQ(blob.GetSize(), 0u);
}

}  // namespace
}  // namespace QEL
