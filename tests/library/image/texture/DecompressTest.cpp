/*
 * Checks block-compressed images decoded through DecompressImages and DecompressImage, comparing
 * pixel bytes, result formats and error codes. The tests build a source ImageSet from a metadata
 * record, write hand-made blocks into its pixel memory, then decode into a second set.
 * DecompressImages sets up the result set itself, whereas DecompressImage writes into an image
 * that already has memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "library/image/texture/Decompress.h"

namespace QEL {
namespace {

ImageMetadata Metadata(DXGI_FORMAT format, std::size_t w, std::size_t h) {
  ImageMetadata m;
  m.width = w, m.height = h, m.depth = 1, m.arraySize = 1, m.mipLevels = 1;
  m.format = format, m.dimension = TextureDimension2D;
  return m;
}

// A BC3 block of one opaque 5:6:5 colour.
void SolidBC3(std::uint8_t* block, std::uint16_t colour) {
  // The first 8 bytes hold alpha and the last 8 hold colour. Zeroed index bits make all 16 texels
  // take the first endpoint of each half, so setting the endpoints is enough.
  std::memset(block, 0, 16);
  block[0] = 255, block[1] = 255;
  std::memcpy(block + 8, &colour, 2);
}

TEST(Decompress, OnePixelBC1) {
  ImageSet source;
  ASSERT_EQ(source.Initialize(Metadata(DXGI_FORMAT_BC1_UNORM, 1, 1), 0), S_OK);
  ASSERT_EQ(source.GetPixelBytes(), 8u);
  // The endpoint is little-endian, so 0x00, 0xF8 reads as 0xF800: red 31 of 31, which expands to
  // 255.
  const std::uint8_t block[8] = {0x00, 0xF8, 0, 0, 0, 0, 0, 0};  // c0 red, every index 0
  std::memcpy(source.GetPixels(), block, 8);
  ImageSet result;
  ASSERT_EQ(
      DecompressImages(source.GetImages(), 1, source.GetMetadata(), DXGI_FORMAT_UNKNOWN, result),
      S_OK);
  EXPECT_EQ(result.GetMetadata().format, DXGI_FORMAT_R8G8B8A8_UNORM);
  ASSERT_EQ(result.GetPixelBytes(), 4u);
  const std::uint8_t red[4] = {255, 0, 0, 255};
  EXPECT_EQ(std::memcmp(result.GetPixels(), red, 4), 0);
}

TEST(Decompress, PartialBlocksAtTheRightAndBottom) {
  ImageSet source;
  ASSERT_EQ(source.Initialize(Metadata(DXGI_FORMAT_BC3_UNORM, 6, 6), 0), S_OK);
  // 6 by 6 texels need 2 by 2 blocks of 16 bytes, giving 64.
  ASSERT_EQ(source.GetPixelBytes(), 64u);
  const std::uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  // Blocks run row by row: red top left, green top right, blue bottom left, white bottom right.
  for (int b = 0; b < 4; ++b) SolidBC3(source.GetPixels() + b * 16, colours[b]);
  ImageSet result;
  ASSERT_EQ(DecompressImages(source.GetImages(), 1, source.GetMetadata(),
                             DXGI_FORMAT_B8G8R8A8_UNORM, result),
            S_OK);
  const SubImage& image = *result.GetImage(0, 0, 0);
  // The result keeps the true width, 6 * 4 = 24 bytes, not the 32 of two whole blocks. Texels
  // beyond the edge must be dropped, or they would spill into the next row.
  ASSERT_EQ(image.rowPitch, 24u);
  // Reading B, G, R, A bytes as a little-endian integer gives 0xAARRGGBB, the form of the
  // constants below. Pixel (3, 5) lies in block column 0, row 1, so it is blue.
  auto pixel = [&](std::size_t x, std::size_t y) {
    std::uint32_t v;
    std::memcpy(&v, image.pixels + y * image.rowPitch + x * 4, 4);
    return v;
  };
  EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(pixel(5, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(3, 5), 0xFF0000FFu);
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu);
}

TEST(Decompress, TargetFormatRules) {
  ImageSet source;
  ASSERT_EQ(source.Initialize(Metadata(DXGI_FORMAT_BC5_SNORM, 4, 4), 0), S_OK);
  std::memset(source.GetPixels(), 0, source.GetPixelBytes());
  source.GetPixels()[0] = 0x7F;  // red ramp: index 0 is 1.0
  source.GetPixels()[1] = 0x81;
  struct Case {
    unsigned target;
    HRESULT expected;
  };
  // Target 0 asks for the default format. Typeless (27, 21), planar (103) and one-bit (66) targets
  // are refused as not supported, while block-compressed targets (71, 99) and the unknown number
  // 191 are invalid arguments.
  const Case cases[] = {
      {0, S_OK},
      {27, HRESULT_ERROR_NOT_SUPPORTED},
      {103, HRESULT_ERROR_NOT_SUPPORTED},
      {21, HRESULT_ERROR_NOT_SUPPORTED},
      {71, E_INVALIDARG},
      {99, E_INVALIDARG},
      {191, E_INVALIDARG},
      {66, HRESULT_ERROR_NOT_SUPPORTED},
      {2, S_OK},
      {107, S_OK},
  };
  for (const Case& c : cases) {
    ImageSet result;
    EXPECT_EQ(DecompressImages(source.GetImages(), 1, source.GetMetadata(),
                               static_cast<DXGI_FORMAT>(c.target), result),
              c.expected)
        << c.target;
    // A refused conversion must leave no images in the result.
    if (FAILED(c.expected)) {
      EXPECT_EQ(result.GetImageCount(), 0u);
    }
  }
  ImageSet result;
  ASSERT_EQ(
      DecompressImages(source.GetImages(), 1, source.GetMetadata(), DXGI_FORMAT_UNKNOWN, result),
      S_OK);
  EXPECT_EQ(result.GetMetadata().format, DXGI_FORMAT_R8G8_SNORM);
  EXPECT_EQ(result.GetPixels()[0], 0x7F);

  // Only the metadata changes here; the images still hold BC5 data. An uncompressed source format
  // is refused.
  ImageMetadata plain = source.GetMetadata();
  plain.format = DXGI_FORMAT_R8G8B8A8_UNORM;
  EXPECT_EQ(DecompressImages(source.GetImages(), 1, plain, DXGI_FORMAT_UNKNOWN, result),
            E_INVALIDARG);
  EXPECT_EQ(DecompressImages(nullptr, 1, source.GetMetadata(), DXGI_FORMAT_UNKNOWN, result),
            E_INVALIDARG);
  // The metadata describes one image, so a count of 2 disagrees with it and yields E_FAIL, not
  // E_INVALIDARG.
  EXPECT_EQ(
      DecompressImages(source.GetImages(), 2, source.GetMetadata(), DXGI_FORMAT_UNKNOWN, result),
      E_FAIL);
  EXPECT_EQ(GetDefaultDecompressedFormat(DXGI_FORMAT_BC6H_SF16), DXGI_FORMAT_R32G32B32A32_FLOAT);
  EXPECT_EQ(GetDefaultDecompressedFormat(DXGI_FORMAT_BC7_UNORM_SRGB),
            DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
  EXPECT_EQ(GetDefaultDecompressedFormat(DXGI_FORMAT_BC4_TYPELESS), DXGI_FORMAT_R8_UNORM);
  EXPECT_EQ(GetDefaultDecompressedFormat(DXGI_FORMAT_R8_UNORM), DXGI_FORMAT_UNKNOWN);
}

TEST(Decompress, EveryLevelAndItemOfASet) {
  ImageMetadata m = Metadata(DXGI_FORMAT_BC7_UNORM, 8, 8);
  // Sizes 8, 4, 2 and 1 make 4 levels, and 2 items make 8 images.
  m.arraySize = 2, m.mipLevels = 4;
  ImageSet source;
  ASSERT_EQ(source.Initialize(m, 0), S_OK);
  std::memset(source.GetPixels(), 0, source.GetPixelBytes());  // transparent black blocks
  ImageSet result;
  ASSERT_EQ(DecompressImages(source.GetImages(), source.GetImageCount(), source.GetMetadata(),
                             DXGI_FORMAT_UNKNOWN, result),
            S_OK);
  ASSERT_EQ(result.GetImageCount(), 8u);
  EXPECT_EQ(result.GetImage(3, 1, 0)->width, 1u);
  // Filling the result with 0xFF first proves that the single-image call writes: the alpha byte
  // can become 0 only through the decode.
  std::memset(result.GetPixels(), 0xFF, result.GetPixelBytes());
  ASSERT_EQ(DecompressImage(*source.GetImage(3, 1, 0), *result.GetImage(3, 1, 0)), S_OK);
  EXPECT_EQ(result.GetImage(3, 1, 0)->pixels[3], 0);
  SubImage noPixels = *source.GetImage(0, 0, 0);
  noPixels.pixels = nullptr;
  EXPECT_EQ(DecompressImage(noPixels, *result.GetImage(0, 0, 0)), E_POINTER);
}

}  // namespace
}  // namespace QEL
