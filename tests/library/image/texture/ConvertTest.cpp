/*
 * Checks the change of pixel formats from single rows up to whole sets. ConvertRow alters float
 * pixels in place so that their values fit the meaning of the target format, EncodeRowDithered
 * rounds floats to stored bits, and ConvertImages, ConvertImageThroughFloat and the float image
 * functions work on images and sets. Tables pair format numbers and an input with the result
 * expected. TestImage supplies owned buffers for the image cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "library/image/texture/Convert.h"

namespace QEL {
namespace {

// Lets the tables use bare numbers, including 150, which names no format.
DXGI_FORMAT F(unsigned value) { return static_cast<DXGI_FORMAT>(value); }

void ExpectPixel(const FloatPixel& p, float r, float g, float b, float a, float tolerance = 1e-5f) {
  EXPECT_NEAR(p.r, r, tolerance);
  EXPECT_NEAR(p.g, g, tolerance);
  EXPECT_NEAR(p.b, b, tolerance);
  EXPECT_NEAR(p.a, a, tolerance);
}

TEST(ConvertRow, MeaningOfValuesBetweenFormats) {
  struct Case {
    const char* what;
    unsigned target, source;
    FilterFlags flags;
    FloatPixel in, out;
  };
  const float luminance = 0.2125f * 0.2f + 0.7154f * 0.4f + 0.0721f * 0.6f;
  // Signed to unsigned maps v to v / 2 + 0.5, so -1 becomes 0 and 0 becomes 0.5; the opposite way
  // is 2v - 1. A depth-stencil pixel keeps depth in r and stencil in g: stencil 51 becomes alpha
  // 51 / 255 = 0.2, and alpha 0.5 becomes stencil 127.5, still unrounded. Channels the target
  // lacks can keep old values, as blue 0.3 does in the two-channel cases.
  const Case cases[] = {
      {"colour to one channel takes the luminance",
       61,
       28,
       0,
       {0.2f, 0.4f, 0.6f, 1},
       {luminance, luminance, luminance, 1}},
      {"or the picked channel",
       61,
       28,
       FilterPickBlue,
       {0.2f, 0.4f, 0.6f, 1},
       {0.6f, 0.6f, 0.6f, 1}},
      {"pick green", 61, 28, FilterPickGreen, {0.2f, 0.4f, 0.6f, 1}, {0.4f, 0.4f, 0.4f, 1}},
      {"pick red keeps red", 61, 28, FilterPickRed, {0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}},
      {"red spreads to colour", 28, 61, 0, {0.3f, 0, 0, 1}, {0.3f, 0.3f, 0.3f, 1}},
      {"alpha to red", 61, 65, 0, {0, 0, 0, 0.7f}, {0.7f, 0.7f, 0.7f, 0.7f}},
      {"colour to alpha keeps alpha",
       65,
       28,
       0,
       {0.2f, 0.4f, 0.6f, 0.9f},
       {0.2f, 0.4f, 0.6f, 0.9f}},
      {"depth and stencil to colour", 28, 45, 0, {0.25f, 51, 0, 1}, {0.25f, 0.25f, 0.25f, 0.2f}},
      {"colour to depth takes the luminance",
       40,
       28,
       0,
       {0.2f, 0.4f, 0.6f, 1},
       {luminance, 0.4f, 0.6f, 1}},
      {"colour to depth with a pick",
       45,
       28,
       FilterPickGreen,
       {0.2f, 0.4f, 0.6f, 0.5f},
       {0.4f, 127.5f, 0.6f, 0.5f}},
      {"snorm to unorm", 28, 31, 0, {-1, 1, 0, -1}, {0, 1, 0.5f, 0}},
      {"unorm to snorm", 31, 28, 0, {0, 1, 0.5f, 0}, {-1, 1, 0, -1}},
      {"float to unorm clamps alpha too", 11, 10, 0, {-0.5f, 2, 0.5f, 3}, {0, 1, 0.5f, 1}},
      {"float to uint leaves the value", 30, 2, 0, {0.7f, 2, 3, 4}, {0.7f, 2, 3, 4}},
      {"same traits change nothing", 24, 28, 0, {0.5f, 0.2f, 0.1f, 1}, {0.5f, 0.2f, 0.1f, 1}},
      {"RGB to RG picking red and blue",
       49,
       28,
       FilterPickRed | FilterPickBlue,
       {0.1f, 0.2f, 0.3f, 1},
       {0.1f, 0.3f, 0.3f, 1}},
      {"RGB to RG picking green and blue",
       49,
       28,
       FilterPickGreen | FilterPickBlue,
       {0.1f, 0.2f, 0.3f, 1},
       {0.2f, 0.3f, 0.3f, 1}},
      {"typeless formats are left alone", 27, 28, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloatPixel p = c.in;
    // The target format comes before the source, and p is changed in place, so it has to be a copy
    // of c.in.
    ConvertRow(&p, 1, F(c.target), F(c.source), c.flags);
    ExpectPixel(p, c.out.r, c.out.g, c.out.b, c.out.a, 1e-4f);
  }
}

TEST(ConvertRow, SrgbCurvesFollowTheFormats) {
  FloatPixel p = {0.5f, 0.5f, 0.5f, 0.5f};
  // With sRGB on both sides the values stay as they are.
  ConvertRow(&p, 1, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 0);
  ExpectPixel(p, 0.5f, 0.5f, 0.5f, 0.5f);
  // Now the source alone is sRGB, so colour goes to linear: ((0.5 + 0.055) / 1.055)^2.4 is about
  // 0.214. Alpha has no curve. The next call starts from this result and must undo it.
  ConvertRow(&p, 1, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 0);
  ExpectPixel(p, 0.21404114f, 0.21404114f, 0.21404114f, 0.5f);
  ConvertRow(&p, 1, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
  ExpectPixel(p, 0.5f, 0.5f, 0.5f, 0.5f);
  // 2 is clamped to 1, and so is alpha 7. 0.0031308 ends the straight part of the curve, where the
  // factor is 12.92.
  FloatPixel bright = {2, 0.0031308f, 0, 7};
  ConvertRow(&bright, 1, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R32G32B32A32_FLOAT, 0);
  ExpectPixel(bright, 1, 0.0031308f * 12.92f, 0, 1);
  FloatPixel xr = {0.5f, 0.5f, 0.5f, 1};
  ConvertRow(&xr, 1, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM,
             FilterSrgbIn);
  ExpectPixel(xr, 0.5f, 0.5f, 0.5f, 1);  // XR bias is never sRGB
  // 0.04045 is the last input on the straight part. Colour is clamped to 0 to 1, while alpha 2
  // passes through.
  const FloatPixel curve = SrgbToLinear({0.04045f, 1.5f, -1, 2});
  ExpectPixel(curve, 0.04045f / 12.92f, 1, 0, 2);
  ExpectPixel(LinearToSrgb(SrgbToLinear({0.3f, 0.7f, 0.9f, 1})), 0.3f, 0.7f, 0.9f, 1);
}

TEST(EncodeRowDithered, OrderedPatternShiftsPerSlice) {
  // 0.5 * 255 is 127.5, halfway between two values, so the dither pattern decides between 127 and
  // 128.
  std::vector<FloatPixel> grey(4, FloatPixel{0.5f, 0.5f, 0.5f, 0.5f});
  const std::uint8_t expected[4][4] = {
      {128, 127, 128, 127}, {127, 128, 127, 128}, {128, 127, 128, 127}, {127, 128, 127, 128}};
  for (std::size_t z = 0; z < 2; ++z)
    for (std::size_t y = 0; y < 4; ++y) {
      std::uint8_t row[16] = {};
      ASSERT_TRUE(
          EncodeRowDithered(row, 16, DXGI_FORMAT_R8G8B8A8_UNORM, grey.data(), 4, 0, y, z, nullptr));
      // Slice z moves the pattern by z columns: at z 1, x 3 uses column (3 + 1) % 4 = 0. Red alone
      // is compared, at every fourth byte.
      for (std::size_t x = 0; x < 4; ++x)
        EXPECT_EQ(row[x * 4], expected[y][(x + z) % 4]) << "x " << x << " y " << y << " z " << z;
    }
}

TEST(EncodeRowDithered, ErrorDiffusionCarriesErrorsDown) {
  // Declared outside the loop because each row takes up the errors that the row before left here.
  // A row one pixel wide gets three entries.
  FloatPixel errors[3] = {};
  // 127.5 rounds up to 128, an error of -0.5. The part passed down pulls the next row below 127.5
  // to 127, whose positive error lifts the third again.
  const std::uint8_t expected[5] = {128, 127, 128, 127, 128};
  for (std::size_t y = 0; y < 5; ++y) {
    FloatPixel grey = {0.5f, 0.5f, 0.5f, 1};
    std::uint8_t value = 0;
    ASSERT_TRUE(EncodeRowDithered(&value, 1, DXGI_FORMAT_R8_UNORM, &grey, 1, 0, y, 0, errors));
    EXPECT_EQ(value, expected[y]) << "row " << y;
  }
}

TEST(EncodeRowDithered, RangesAndLayouts) {
  struct Case {
    const char* what;
    unsigned format;
    FloatPixel value;
    float threshold;
    std::uint32_t expected;
    std::uint32_t mask;
  };
  // -1 times 32767 would be 0x8001, but the value stops one step earlier at 0x8002, which is
  // -32766; likewise 0x82 is -126. Full 10-bit fields are 0x3FF at bits 0, 10 and 20, with alpha 3
  // at bit 30. Red 31 shifted up by 11 is 0xF800.
  const Case cases[] = {
      {"R16_SNORM -1 stops at -32766", 58, {-1, 0, 0, 0}, 0, 0x8002, 0xFFFF},
      {"R8_SINT -127 stops at -126", 64, {-127, 0, 0, 0}, 0, 0x82, 0xFF},
      {"B8G8R8X8 keeps an opaque X byte", 88, {0, 0, 0, 0}, 0, 0xFF000000u, 0xFF000000u},
      {"B8G8R8A8 byte order", 87, {1, 0, 0, 1}, 0, 0xFFFF0000u, 0xFFFFFFFFu},
      {"B5G5R5A1 alpha lifted by the offset", 86, {0, 0, 0, 0.4f}, 0.5f, 0x8000, 0x8000},
      {"R10G10B10A2 packs", 24, {1, 0, 1, 1}, 0, 0x3FFu | (0x3FFu << 20) | (3u << 30), 0xFFFFFFFFu},
      {"XR bias adds 384",
       89,
       {0, 0, 0, 1},
       0,
       384 | (384u << 10) | (384u << 20) | (3u << 30),
       0xFFFFFFFFu},
      {"D24S8", 45, {1, 255, 0, 0}, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"189 alpha does not wrap below 0", 189, {0, 0, 0, -1}, 0, 0, 0xC0000000u},
      {"B5G6R5 red on top", 85, {1, 0, 0, 1}, 0, 0xF800, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloatPixel p = c.value;
    // Zeroed, because a format of 1 or 2 bytes does not fill the whole word that is read back.
    std::uint8_t row[4] = {};
    ASSERT_TRUE(EncodeRowDithered(row, 4, F(c.format), &p, 1, c.threshold, 0, 0, nullptr));
    std::uint32_t word;
    std::memcpy(&word, row, 4);
    EXPECT_EQ(word & c.mask, c.expected);
  }
  FloatPixel p = {0.5f, 0.5f, 0.5f, 0.5f};
  std::uint8_t small[2];
  // Two bytes cannot hold one RGBA pixel, so the call fails, while a row of no pixels succeeds.
  EXPECT_FALSE(EncodeRowDithered(small, 2, DXGI_FORMAT_R8G8B8A8_UNORM, &p, 1, 0, 0, 0, nullptr));
  EXPECT_TRUE(EncodeRowDithered(small, 2, DXGI_FORMAT_R8G8_UNORM, &p, 0, 0, 0, 0, nullptr));
}

struct TestImage {
  ImageSet set;
  explicit TestImage(DXGI_FORMAT format, std::size_t w = 4, std::size_t h = 2) {
    EXPECT_EQ(set.Initialize2D(format, w, h, 1, 1, 0), S_OK);
  }
  // The reference points into set, so it lasts as long as this object.
  const SubImage& Image() const { return *set.GetImage(0, 0, 0); }
};

TEST(ConvertImages, ConvertsEveryImageIntoTheTargetFormat) {
  ImageSet source;
  // Two items with levels 4, 2 and 1 give 6 images, and index 5 is the 1 by 1 level of the second
  // item.
  ASSERT_EQ(source.Initialize2D(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 4, 2, 3, 0), S_OK);
  // The images share one buffer, so a single walk in steps of 4 bytes fills them all.
  for (std::size_t i = 0; i < source.GetPixelBytes(); i += 4) {
    std::uint8_t* p = source.GetPixels() + i;
    p[0] = 0, p[1] = 128, p[2] = 255, p[3] = 64;  // B, G, R, A
  }
  ImageSet result;
  ASSERT_EQ(ConvertImages(source.GetImages(), source.GetImageCount(), source.GetMetadata(),
                          DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 0.5f, result),
            S_OK);
  EXPECT_EQ(result.GetMetadata().format, DXGI_FORMAT_R16G16B16A16_FLOAT);
  ASSERT_EQ(result.GetImageCount(), 6u);
  const SubImage& last = result.GetImages()[5];
  EXPECT_EQ(last.width, 1u);
  std::uint16_t halves[4];
  std::memcpy(halves, last.pixels, 8);
  // Red is the third byte in the source and the first half in the target, so the 255 has to move.
  EXPECT_EQ(HalfToFloat(halves[0]), 1.0f);
  EXPECT_NEAR(HalfToFloat(halves[1]), 128.0f / 255, 1e-3);
  EXPECT_EQ(HalfToFloat(halves[2]), 0.0f);
  EXPECT_NEAR(HalfToFloat(halves[3]), 64.0f / 255, 1e-3);
}

TEST(ConvertImages, RefusesWhatItCannotConvert) {
  TestImage rgba(DXGI_FORMAT_R8G8B8A8_UNORM);
  const ImageMetadata& m = rgba.set.GetMetadata();
  ImageSet result;
  EXPECT_EQ(ConvertImages(nullptr, 1, m, DXGI_FORMAT_R8_UNORM, 0, 0.5f, result), E_INVALIDARG);
  EXPECT_EQ(ConvertImages(&rgba.Image(), 0, m, DXGI_FORMAT_R8_UNORM, 0, 0.5f, result),
            E_INVALIDARG);
  EXPECT_EQ(ConvertImages(&rgba.Image(), 1, m, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0.5f, result),
            E_INVALIDARG);
  EXPECT_EQ(ConvertImages(&rgba.Image(), 1, m, F(150), 0, 0.5f, result), E_INVALIDARG);
  // A block-compressed, a typeless, a planar, a palettized and a partly typeless format: known,
  // but no conversion targets, unlike 150, which is a bad argument.
  for (unsigned target : {71u, 27u, 103u, 113u, 21u})
    EXPECT_EQ(ConvertImages(&rgba.Image(), 1, m, F(target), 0, 0.5f, result),
              HRESULT_ERROR_NOT_SUPPORTED)
        << target;
  // The metadata describes one image, so the count of 2 does not match it.
  EXPECT_EQ(ConvertImages(&rgba.Image(), 2, m, DXGI_FORMAT_R8_UNORM, 0, 0.5f, result), E_FAIL);
  EXPECT_EQ(result.GetImageCount(), 0u);
  // A copy of the table entry shares the pixels, and changing its fields leaves rgba valid for the
  // later cases.
  SubImage wrongFormat = rgba.Image();
  wrongFormat.format = DXGI_FORMAT_R8G8B8A8_SNORM;
  EXPECT_EQ(ConvertImages(&wrongFormat, 1, m, DXGI_FORMAT_R8_UNORM, 0, 0.5f, result), E_FAIL);
  SubImage noPixels = rgba.Image();
  noPixels.pixels = nullptr;
  EXPECT_EQ(ConvertImages(&noPixels, 1, m, DXGI_FORMAT_R8_UNORM, 0, 0.5f, result), E_POINTER);
  EXPECT_EQ(result.GetImageCount(), 0u);
}

TEST(ConvertImages, DiffusionWinsOverOrderedDither) {
  TestImage grey(DXGI_FORMAT_R32_FLOAT, 1, 4);
  for (std::size_t y = 0; y < 4; ++y) {
    const float v = 0.5f;
    std::memcpy(grey.Image().pixels + y * grey.Image().rowPitch, &v, 4);
  }
  TestImage target(DXGI_FORMAT_R8_UNORM, 1, 4);
  ASSERT_EQ(ConvertImageThroughFloat(grey.Image(), FilterDitherOrdered | FilterDitherDiffusion,
                                     target.Image(), 0, 0),
            S_OK);
  // 0.5 lies between 127 and 128, and in an image one pixel wide the rounding errors pass from row
  // to row.
  const std::uint8_t expected[4] = {128, 127, 128, 127};
  for (std::size_t y = 0; y < 4; ++y)
    EXPECT_EQ(target.Image().pixels[y * target.Image().rowPitch], expected[y]);
}

TEST(FloatImages, DecodeAndEncodeWholeImages) {
  TestImage source(DXGI_FORMAT_R8G8_UNORM, 3, 2);
  // From i = 7 the product passes 255 and wraps, 280 to 24, but the 12 bytes still differ from
  // each other.
  for (std::size_t i = 0; i < source.set.GetPixelBytes(); ++i)
    source.set.GetPixels()[i] = std::uint8_t(i * 40);
  ImageSet floats;
  ASSERT_EQ(DecodeImageToFloat(source.Image(), floats), S_OK);
  EXPECT_EQ(floats.GetMetadata().format, DXGI_FORMAT_R32G32B32A32_FLOAT);
  TestImage back(DXGI_FORMAT_R8G8_UNORM, 3, 2);
  ASSERT_EQ(EncodeFloatImage(*floats.GetImage(0, 0, 0), back.Image()), S_OK);
  EXPECT_EQ(std::memcmp(back.set.GetPixels(), source.set.GetPixels(), source.set.GetPixelBytes()),
            0);
  TestImage smaller(DXGI_FORMAT_R8G8_UNORM, 2, 2);
  EXPECT_EQ(EncodeFloatImage(*floats.GetImage(0, 0, 0), smaller.Image()), E_FAIL);

  // Two items would need two images, and the table has one. The failure leaves result empty and
  // ready for the valid call after it.
  ImageMetadata twoItems = floats.GetMetadata();
  twoItems.arraySize = 2;
  ImageSet result;
  EXPECT_EQ(EncodeFloatImages(floats.GetImages(), 1, twoItems, DXGI_FORMAT_R8G8_UNORM, result),
            E_FAIL);
  EXPECT_EQ(result.GetImageCount(), 0u);
  ASSERT_EQ(EncodeFloatImages(floats.GetImages(), 1, floats.GetMetadata(), DXGI_FORMAT_R8G8_UNORM,
                              result),
            S_OK);
  EXPECT_EQ(std::memcmp(result.GetPixels(), source.set.GetPixels(), source.set.GetPixelBytes()), 0);
}

}  // namespace
}  // namespace QEL
