/*
 * Checks image resizing and mip chain building against pixel values worked out by hand. FloatImage
 * builds a small one-channel source, the function under test fills an ImageSet, and ExpectValues
 * reads that back through Values and compares it pixel by pixel. The table test covers the filters
 * and their edge handling, while later tests cover sRGB light, two-bit alpha, volumes, arrays and
 * mip sizes. The refusal tests pin the exact error code for each kind of bad request, and several
 * also check that the result holds no images afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/image/texture/Resize.h"
#include "library/image/texture/ScanLine.h"

namespace QEL {
namespace {

// A one-channel float image, row by row.
struct FloatImage {
  ImageSet set;
  // Rows are copied one at a time because rowPitch may be wider than w * 4 bytes. The vector must
  // hold at least w * h floats. A fatal ASSERT cannot be used in a constructor, hence EXPECT.
  FloatImage(std::size_t w, std::size_t h, const std::vector<float>& values) {
    EXPECT_EQ(set.Initialize2D(DXGI_FORMAT_R32_FLOAT, w, h, 1, 1, 0), S_OK);
    for (std::size_t y = 0; y < h; ++y)
      std::memcpy(Image().pixels + y * Image().rowPitch, values.data() + y * w, w * 4);
  }
  // The reference points into set, so it is usable just as long as this FloatImage lives.
  const SubImage& Image() const { return *set.GetImage(0, 0, 0); }
};

// Packs the rows tightly and drops the padding of the pitch. The copy takes four bytes per pixel,
// so the image must be R32_FLOAT.
std::vector<float> Values(const SubImage& image) {
  std::vector<float> out(image.width * image.height);
  for (std::size_t y = 0; y < image.height; ++y)
    std::memcpy(out.data() + y * image.width, image.pixels + y * image.rowPitch, image.width * 4);
  return out;
}

void ExpectValues(const SubImage& image, const std::vector<float>& expected, float tolerance) {
  const std::vector<float> got = Values(image);
  // Stops before the loop could index past the end of expected. The ASSERT leaves this helper, not
  // the test that called it.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], expected[i], tolerance) << "at " << i;
}

TEST(Resize, FiltersOnKnownImages) {
  struct Case {
    const char* what;
    std::size_t w, h;
    std::vector<float> source;
    std::size_t toW, toH;
    FilterFlags flags;
    std::vector<float> expected;
  };
  // The pixel in column x of row y holds 4 * y + x, so an expected value shows which pixels it
  // came from.
  const std::vector<float> square = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Box to 2 by 2 averages (0 + 1 + 4 + 5) / 4 = 2.5 for the first pixel. Enlarging 2 pixels to 4
  // samples at -0.25, 0.25, 0.75 and 1.25: clamped, the ends give 0 and 1, while wrapped, the
  // first mixes 0.75 * 0 + 0.25 * 1 = 0.25. Box from 3 to 2 lets each target cover 1.5 pixels, so
  // {0, 3, 6} gives (0 + 0.5 * 3) / 1.5 = 1 and (0.5 * 3 + 6) / 1.5 = 5.
  const Case cases[] = {
      {"point picks pixels", 4, 4, square, 2, 2, FilterPoint, {0, 2, 8, 10}},
      {"point enlarges", 2, 1, {3, 5}, 4, 1, FilterPoint, {3, 3, 5, 5}},
      {"box averages 2 by 2", 4, 4, square, 2, 2, FilterBox, {2.5f, 4.5f, 10.5f, 12.5f}},
      {"the default halves with the box",
       4,
       4,
       square,
       2,
       2,
       FilterDefault,
       {2.5f, 4.5f, 10.5f, 12.5f}},
      {"linear enlarges a ramp", 2, 1, {0, 1}, 4, 1, FilterLinear, {0, 0.25f, 0.75f, 1}},
      {"linear wraps at both ends",
       2,
       1,
       {0, 1},
       4,
       1,
       FilterLinear | FilterWrapU,
       {0.25f, 0.25f, 0.75f, 0.75f}},
      {"the default enlarges linearly", 2, 1, {0, 1}, 4, 1, FilterDefault, {0, 0.25f, 0.75f, 1}},
      {"cubic keeps a constant", 3, 3, std::vector<float>(9, 0.4f), 7, 5, FilterCubic,
       std::vector<float>(35, 0.4f)},
      {"triangle keeps a constant", 5, 3, std::vector<float>(15, 0.7f), 2, 2, FilterTriangle,
       std::vector<float>(4, 0.7f)},
      {"triangle keeps a constant when wrapping", 5, 3, std::vector<float>(15, 0.7f), 3, 2,
       FilterTriangle | FilterWrapU | FilterWrapV, std::vector<float>(6, 0.7f)},
      {"box of an odd size averages areas", 3, 1, {0, 3, 6}, 2, 1, FilterBox, {1, 5}},
      {"area averaging of 5 by 5 to 2 by 2", 5, 5, std::vector<float>(25, 1.0f), 2, 2, FilterBox,
       std::vector<float>(4, 1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloatImage source(c.w, c.h, c.source);
    ImageSet result;
    ASSERT_EQ(ResizeImage(source.Image(), c.toW, c.toH, c.flags, result), S_OK);
    // ExpectValues compares the number of pixels but not the shape, so a 1 by 4 result would pass
    // there for a 4 by 1 one.
    ASSERT_EQ(result.GetImage(0, 0, 0)->width, c.toW);
    ExpectValues(*result.GetImage(0, 0, 0), c.expected, 1e-5f);
  }
}

TEST(Resize, CubicIsExactOnRampsInside) {
  std::vector<float> ramp(8);
  for (int i = 0; i < 8; ++i) ramp[i] = float(i) / 7;
  FloatImage source(8, 1, ramp);
  ImageSet result;
  ASSERT_EQ(ResizeImage(source.Image(), 4, 1, FilterCubic, result), S_OK);
  const std::vector<float> got = Values(*result.GetImage(0, 0, 0));
  // Halving puts the target centres at source positions 0.5, 2.5, 4.5 and 6.5, so a ramp of i / 7
  // gives 2.5 / 7 and 4.5 / 7 here. The outer two are not checked: four samples around 0.5 would
  // include pixel -1, where the edge rule bends the ramp.
  EXPECT_NEAR(got[1], 2.5f / 7, 1e-6f);
  EXPECT_NEAR(got[2], 4.5f / 7, 1e-6f);
}

TEST(Resize, FiltersWorkInLinearLightForSrgbFormats) {
  for (DXGI_FORMAT format : {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB}) {
    ImageSet source;
    ASSERT_EQ(source.Initialize2D(format, 2, 2, 1, 1, 0), S_OK);
    const std::uint8_t pixels[16] = {0, 0, 0, 255, 255, 255, 255, 255,
                                     0, 0, 0, 255, 255, 255, 255, 255};
    std::memcpy(source.GetPixels(), pixels, 16);
    ImageSet result;
    ASSERT_EQ(ResizeImage(*source.GetImage(0, 0, 0), 1, 1, FilterBox, result), S_OK);
    // Half black and half white averages to 127.5 in plain UNORM, stored as 128. For the sRGB
    // format the mean is 0.5 in linear light, which encodes to about 0.735, or 188 of 255.
    EXPECT_EQ(result.GetPixels()[0], format == DXGI_FORMAT_R8G8B8A8_UNORM ? 128 : 188) << format;
    EXPECT_EQ(result.GetPixels()[3], 255);
  }
}

TEST(Resize, TriangleLiftsTenBitAlpha) {
  // The same alpha ramp through R16G16B16A16_UNORM gives the filtered alpha itself.
  std::uint8_t alpha[2] = {};
  // Set by the 16-bit pass, which comes first in the loop, and needed after the loop to predict
  // the two-bit result.
  float filtered = 0;
  for (DXGI_FORMAT format : {DXGI_FORMAT_R16G16B16A16_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM}) {
    ImageSet source;
    ASSERT_EQ(source.Initialize2D(format, 4, 1, 1, 1, 0), S_OK);
    const FloatPixel row[4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2.0f / 3}, {0, 0, 0, 2.0f / 3}};
    ASSERT_TRUE(EncodeRow(source.GetPixels(), source.GetPixelBytes(), format, row, 4, 0));
    ImageSet result;
    ASSERT_EQ(ResizeImage(*source.GetImage(0, 0, 0), 2, 1, FilterTriangle, result), S_OK);
    FloatPixel out[2];
    ASSERT_TRUE(DecodeRow(out, 2, result.GetPixels(), result.GetPixelBytes(), format));
    if (format == DXGI_FORMAT_R16G16B16A16_UNORM) {
      filtered = out[1].a;
    } else {
      // A two-bit alpha decodes to k / 3; multiplying by 3 and rounding recovers the stored level
      // k.
      alpha[1] = std::uint8_t(out[1].a * 3 + 0.5f);
    }
  }
  // The expected level adds 0.1 to the filtered alpha before truncating. An alpha of 0.6, for
  // example, would become level 2 (2.1 truncated) instead of level 1 (1.8 truncated).
  EXPECT_EQ(alpha[1], std::uint8_t((filtered + 0.1f) * 3)) << "filtered alpha " << filtered;
  EXPECT_NE(alpha[1], std::uint8_t(filtered * 3)) << "the ramp is chosen so that the lift shows";
}

TEST(Resize, RefusedRequests) {
  FloatImage source(4, 4, std::vector<float>(16, 0));
  ImageSet result;
  EXPECT_EQ(ResizeImage(source.Image(), 0, 4, 0, result), E_INVALIDARG);
  EXPECT_EQ(ResizeImage(source.Image(), std::size_t(1) << 33, 4, 0, result), E_INVALIDARG);
  SubImage noPixels = source.Image();
  noPixels.pixels = nullptr;
  EXPECT_EQ(ResizeImage(noPixels, 2, 2, 0, result), E_POINTER);
  // Just the copied description changes; the pixels stay those of the float image.
  SubImage block = source.Image();
  block.format = DXGI_FORMAT_BC1_UNORM;
  EXPECT_EQ(ResizeImage(block, 2, 2, 0, result), HRESULT_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(ResizeImage(source.Image(), 2, 2, 0x600000, result), HRESULT_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(result.GetImageCount(), 0u);
}

TEST(ResizeImages, ResizesEveryItemOrSliceOfTheTopLevel) {
  ImageMetadata m;
  m.width = 4, m.height = 4, m.depth = 3, m.arraySize = 1, m.mipLevels = 2;
  m.format = DXGI_FORMAT_R32_FLOAT, m.dimension = TextureDimension3D;
  ImageSet volume;
  ASSERT_EQ(volume.Initialize(m, 0), S_OK);
  // Fills the top level with a different constant per slice, so a result taken from the wrong
  // slice shows up. The second mip level is left unfilled.
  for (std::size_t slice = 0; slice < 3; ++slice) {
    const SubImage* image = volume.GetImage(0, 0, slice);
    for (std::size_t i = 0; i < 16; ++i) {
      const float v = float(slice + 1);
      std::memcpy(image->pixels + i * 4, &v, 4);
    }
  }
  ImageSet result;
  ASSERT_EQ(ResizeImages(volume.GetImages(), volume.GetImageCount(), volume.GetMetadata(), 2, 2,
                         FilterLinear, result),
            S_OK);
  EXPECT_EQ(result.GetMetadata().depth, 3u);
  // The source has two levels, but the result keeps one: the smaller level is not resized along.
  EXPECT_EQ(result.GetMetadata().mipLevels, 1u);
  for (std::size_t slice = 0; slice < 3; ++slice)
    ExpectValues(*result.GetImage(0, 0, slice), std::vector<float>(4, float(slice + 1)), 1e-6f);

  ImageSet array;
  ASSERT_EQ(array.Initialize2D(DXGI_FORMAT_R32_FLOAT, 4, 4, 2, 3, 0), S_OK);
  ASSERT_EQ(
      ResizeImages(array.GetImages(), array.GetImageCount(), array.GetMetadata(), 8, 2, 0, result),
      S_OK);
  EXPECT_EQ(result.GetImageCount(), 2u);
  EXPECT_EQ(result.GetImage(0, 1, 0)->width, 8u);
  // The metadata describes 2 items of 3 levels, six images, but the count admits one, so the top
  // level of the second item is out of reach. The failure also empties the result that the
  // previous call filled.
  EXPECT_EQ(ResizeImages(array.GetImages(), 1, array.GetMetadata(), 8, 2, 0, result), E_POINTER);
  EXPECT_EQ(result.GetImageCount(), 0u);
}

TEST(GenerateMipMaps, ChainsAndTheirFilters) {
  FloatImage wide(8, 2, std::vector<float>(16, 0.5f));
  ImageSet chain;
  // A level count of 0 asks for the full chain down to 1 by 1.
  ASSERT_EQ(GenerateMipMaps(&wide.Image(), 1, wide.set.GetMetadata(), 0, 0, chain), S_OK);
  ASSERT_EQ(chain.GetMetadata().mipLevels, 4u);
  // Each side halves on its own and stops at 1, so the height stays 1 while the width goes on
  // shrinking.
  const std::size_t sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
  for (std::size_t level = 0; level < 4; ++level) {
    EXPECT_EQ(chain.GetImage(level, 0, 0)->width, sizes[level][0]);
    EXPECT_EQ(chain.GetImage(level, 0, 0)->height, sizes[level][1]);
    ExpectValues(*chain.GetImage(level, 0, 0),
                 std::vector<float>(sizes[level][0] * sizes[level][1], 0.5f), 1e-6f);
  }

  FloatImage row(4, 1, {0, 1, 0.5f, 0.25f});
  ASSERT_EQ(GenerateMipMaps(&row.Image(), 1, row.set.GetMetadata(), FilterBox, 0, chain), S_OK);
  // Pairs average to (0 + 1) / 2 = 0.5 and (0.5 + 0.25) / 2 = 0.375, and those two to 0.4375.
  ExpectValues(*chain.GetImage(1, 0, 0), {0.5f, 0.375f}, 1e-6f);
  ExpectValues(*chain.GetImage(2, 0, 0), {0.4375f}, 1e-6f);

  FloatImage odd(6, 4, std::vector<float>(24, 0.25f));
  // Asked for by name, the box filter refuses a chain from 6 by 4, and the chain built before is
  // gone. With filter 0 the same image succeeds.
  EXPECT_EQ(GenerateMipMaps(&odd.Image(), 1, odd.set.GetMetadata(), FilterBox, 0, chain), E_FAIL);
  EXPECT_EQ(chain.GetImageCount(), 0u);
  ASSERT_EQ(GenerateMipMaps(&odd.Image(), 1, odd.set.GetMetadata(), 0, 0, chain), S_OK);
  // Odd sides round down: 6 by 4, then 3 by 2, then 1 by 1.
  EXPECT_EQ(chain.GetMetadata().mipLevels, 3u);
  ExpectValues(*chain.GetImage(2, 0, 0), {0.25f}, 1e-6f);
  for (FilterFlags kind : {FilterPoint, FilterLinear, FilterCubic, FilterTriangle}) {
    ASSERT_EQ(GenerateMipMaps(&odd.Image(), 1, odd.set.GetMetadata(), kind, 2, chain), S_OK)
        << kind;
    ExpectValues(*chain.GetImage(1, 0, 0), std::vector<float>(6, 0.25f), 1e-5f);
  }
}

TEST(GenerateMipMaps, RefusedRequests) {
  FloatImage single(1, 1, {1});
  ImageSet chain;
  // A 1 by 1 image has no smaller level to build.
  EXPECT_EQ(GenerateMipMaps(&single.Image(), 1, single.set.GetMetadata(), 0, 0, chain),
            E_INVALIDARG);
  FloatImage image(4, 4, std::vector<float>(16, 0));
  // A 4 by 4 image allows three levels (4, 2, 1), so a fourth is refused.
  EXPECT_EQ(GenerateMipMaps(&image.Image(), 1, image.set.GetMetadata(), 0, 4, chain), E_INVALIDARG);
  EXPECT_EQ(GenerateMipMaps(nullptr, 1, image.set.GetMetadata(), 0, 0, chain), E_INVALIDARG);
  EXPECT_EQ(GenerateMipMaps(&image.Image(), 1, image.set.GetMetadata(), 0x700000, 0, chain),
            HRESULT_ERROR_NOT_SUPPORTED);
  ImageMetadata other = image.set.GetMetadata();
  other.format = DXGI_FORMAT_BC3_UNORM;
  EXPECT_EQ(GenerateMipMaps(&image.Image(), 1, other, 0, 0, chain), HRESULT_ERROR_NOT_SUPPORTED);
  other.format = DXGI_FORMAT_R32_TYPELESS;
  EXPECT_EQ(GenerateMipMaps(&image.Image(), 1, other, 0, 0, chain), HRESULT_ERROR_NOT_SUPPORTED);
  other = image.set.GetMetadata();
  // The metadata now claims a width of 8 while the image is 4 wide.
  other.width = 8;
  EXPECT_EQ(GenerateMipMaps(&image.Image(), 1, other, 0, 0, chain), E_FAIL);
  other = image.set.GetMetadata();
  other.dimension = TextureDimension3D;
  EXPECT_EQ(GenerateMipMaps(&image.Image(), 1, other, 0, 0, chain), HRESULT_ERROR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace QEL
