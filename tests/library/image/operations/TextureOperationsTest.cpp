/*
 * Builds small DDS files byte by byte in memory and checks what payload parsing, bitmap loading,
 * set operations and surface size lookups make of them. DdsFile lays out the header and zeroed
 * data, a case may patch some bytes, and Stream hands them to the reader. The set cases start from
 * a Bitmap and chain convert, mip, compress and resize steps, storing the results back in
 * SetHolder. One ImageMetadata travels beside the set and is updated along the way, so the two
 * must stay paired.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "library/core/MemoryStream.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"
#include "library/image/TextureOperations.h"
#include "library/image/texture/ImageSet.h"

using namespace QEL;

namespace {

// Shifting out the low byte first gives little-endian order on any host: 0x20534444 becomes 44 44
// 53 20, the text "DDS ". There is no bounds check, so at + 4 must not exceed b.size().
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The first character goes to the lowest byte, so "DXT1" gives 0x31545844. n needs at least four
// characters, since n[3] is read regardless.
std::uint32_t Code(const char* n) {
  return static_cast<std::uint32_t>(n[0] | n[1] << 8 | n[2] << 16 | static_cast<std::uint32_t>(n[3]) << 24);
}

// "DDS ", a 124-byte header for width x height with the given FourCC, then the data.
std::vector<std::uint8_t> DdsFile(std::uint32_t width, std::uint32_t height, const char* fourCC,
                                  std::size_t dataBytes, bool dx10 = false, std::uint32_t misc2 = 0) {
  // 4 bytes of magic and 124 of header make 128, and the DX10 extension adds 20, so pixel data
  // starts at 128 or 148.
  std::vector<std::uint8_t> b(128 + (dx10 ? 20 : 0) + dataBytes, 0);
  Put32(b, 0, 0x20534444);
  Put32(b, 4, 124);
  Put32(b, 8, 0x1007);  // caps, height, width, pixel format
  Put32(b, 12, height);
  Put32(b, 16, width);
  Put32(b, 76, 32);
  Put32(b, 80, 0x4);
  Put32(b, 84, Code(dx10 ? "DX10" : fourCC));
  Put32(b, 108, 0x1000);
  if (dx10) {
    Put32(b, 128, 71);  // BC1
    Put32(b, 132, 3);
    Put32(b, 140, 1);
    Put32(b, 144, misc2);
  }
  return b;
}

std::unique_ptr<MemoryStream> Stream(const std::vector<std::uint8_t>& bytes) {
  auto s = std::make_unique<MemoryStream>();
  s->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, so it goes back to 0 for the reader.
  s->SetPosition(0);
  return s;
}

// Owns whichever set the pointer holds at scope exit, so a failed ASSERT, which returns early,
// still frees it. A copy of the holder would delete the same set twice.
struct SetHolder {
  ImageSet* set = nullptr;
  ~SetHolder() {
    if (set) {
      set->Release();
      delete set;
    }
  }
};

}  // namespace

TEST(DdsPayload, HeadersDecideWhatParses) {
  BitmapDDS payload;
  EXPECT_FALSE(payload.ParseFile(*Stream(DdsFile(1, 1, "DXT1", 0))));  // no surface bytes
  std::vector<std::uint8_t> short10 = DdsFile(1, 1, "", 0, true);
  short10.pop_back();
  EXPECT_FALSE(payload.ParseFile(*Stream(short10)));  // 147 bytes
  ASSERT_TRUE(payload.ParseFile(*Stream(DdsFile(1, 1, "", 8, true, 5))));
  EXPECT_EQ(payload.hasDX10, 1);
  EXPECT_EQ(payload.alphaMode, 0);  // 5 is no alpha mode
  // DXT4 is the premultiplied form of DXT5, and 2 is the premultiplied alpha mode. One 4 by 4
  // block takes 16 bytes.
  ASSERT_TRUE(payload.ParseFile(*Stream(DdsFile(4, 4, "DXT4", 16))));
  EXPECT_EQ(payload.alphaMode, 2);
  EXPECT_EQ(payload.dataSize, 16);
  std::vector<std::uint8_t> wrongMagic = DdsFile(1, 1, "DXT1", 8);
  wrongMagic[0] = 'X';
  EXPECT_FALSE(payload.ParseFile(*Stream(wrongMagic)));
}

TEST(DdsPayload, A1x1Bc1FileLoadsWithItsBlock) {
  std::vector<std::uint8_t> file = DdsFile(1, 1, "DXT1", 8);
  // 0xF800 in 5:6:5 is red 31, green 0, blue 0. The index bytes after the endpoints stay 0, so the
  // pixel takes the first endpoint.
  Put32(file, 128, 0xF800F800);  // both endpoints red
  std::unique_ptr<Bitmap> b(Bitmap::LoadDds(*Stream(file)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetType(), RGBA8DDS);
  EXPECT_EQ(b->GetWidth(), 1);
  ASSERT_NE(b->GetDDS(), nullptr);
  EXPECT_EQ(b->GetDDS()->dataSize, 8);
  std::uint32_t word;
  std::memcpy(&word, b->GetPixels(), 4);
  EXPECT_EQ(word, 0xFFFF0000u);
  // The same header without the block's bytes is refused outright.
  std::vector<std::uint8_t> cut = DdsFile(4, 4, "DXT1", 4);
  EXPECT_EQ(Bitmap::LoadDds(*Stream(cut)), nullptr);
}

TEST(TextureOperations, ConversionTargets) {
  std::unique_ptr<Bitmap> source(Bitmap::CreateNew(RGBA8, 4, 4));
  source->DrawFill({0, 0}, {3, 3}, {1, 0.5, 0, 1});
  ImageMetadata metadata;
  SetHolder h;
  h.set = ImageSetFromBitmap(*source, metadata);
  ASSERT_NE(h.set, nullptr);
  EXPECT_EQ(metadata.format, DXGI_FORMAT_B8G8R8A8_UNORM);
  // The format is already right, so the same pointer comes back. It goes to a second variable,
  // leaving h.set as the owner.
  ImageSet* same = ImageSetConvert(h.set, &metadata, DXGI_FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(same, h.set);
  h.set = ImageSetConvert(h.set, &metadata, DXGI_FORMAT_R16G16B16A16_FLOAT);
  ASSERT_NE(h.set, nullptr);
  EXPECT_EQ(metadata.format, DXGI_FORMAT_R16G16B16A16_FLOAT);  // the format asked for
  h.set = ImageSetConvert(h.set, &metadata, DXGI_FORMAT_BC7_UNORM);  // never compresses
  ASSERT_NE(h.set, nullptr);
  EXPECT_EQ(metadata.format, DXGI_FORMAT_R8G8B8A8_UNORM);
  std::unique_ptr<Bitmap> floats(Bitmap::CreateNew(RGBAFloat, 2, 2));
  EXPECT_EQ(ImageSetFromBitmap(*floats, metadata), nullptr);
}

TEST(TextureOperations, ResizeRefusesTinySidesAndKeepsTheSet) {
  std::unique_ptr<Bitmap> source(Bitmap::CreateNew(RGBA8, 8, 8));
  ImageMetadata metadata;
  SetHolder h;
  h.set = ImageSetFromBitmap(*source, metadata);
  // The result is not stored in h.set, because a null there would drop the set that a refusal must
  // leave usable.
  EXPECT_EQ(ImageSetResize(h.set, &metadata, 1, 512), nullptr);
  EXPECT_EQ(h.set->GetImageCount(), 1u);
  h.set = ImageSetResize(h.set, &metadata, 16, 4);
  ASSERT_NE(h.set, nullptr);
  EXPECT_EQ(metadata.width, 16u);
  EXPECT_EQ(metadata.height, 4u);
}

TEST(TextureOperations, Bc7LevelsRoundUpToWholeBlocks) {
  std::unique_ptr<Bitmap> source(Bitmap::CreateNew(RGBA8, 6, 6));
  source->DrawFill({0, 0}, {5, 5}, {0.2, 0.6, 0.9, 1});
  ImageMetadata metadata;
  SetHolder h;
  h.set = ImageSetFromBitmap(*source, metadata);
  h.set = ImageSetConvert(h.set, &metadata, DXGI_FORMAT_R8G8B8A8_UNORM);
  h.set = ImageSetGenerateMipMaps(h.set, &metadata);
  ASSERT_NE(h.set, nullptr);
  // Halving 6 with rounding down gives sides 6, 3 and 1, hence three levels. Rounded up to
  // multiples of 4 these become 8, 4 and 4 below.
  ASSERT_EQ(metadata.mipLevels, 3u);
  h.set = ImageSetCompressBC7(h.set, &metadata);
  ASSERT_NE(h.set, nullptr);
  ASSERT_EQ(h.set->GetImageCount(), 3u);
  const std::size_t expected[3] = {8, 4, 4};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(h.set->GetImages()[i].width, expected[i]);
    EXPECT_EQ(h.set->GetImages()[i].height, expected[i]);
  }
  EXPECT_EQ(metadata.width, 8u);
  EXPECT_EQ(metadata.format, DXGI_FORMAT_BC7_UNORM);
  std::unique_ptr<Bitmap> wrapped(ImageSetToBitmap(h.set, &metadata));
  ASSERT_NE(wrapped, nullptr);
  ASSERT_NE(wrapped->GetDDS(), nullptr);
  EXPECT_EQ(wrapped->GetDDS()->hasDX10, 1);
  // The payload decodes back to the colour it was made from.
  MemoryStream file;
  wrapped->GetDDS()->Write(file);
  std::unique_ptr<MemoryStream> dds(ImageSetToDdsStream(h.set, &metadata));
  ASSERT_NE(dds, nullptr);
  dds->SetPosition(0);
  std::unique_ptr<Bitmap> back(Bitmap::LoadDds(*dds));
  ASSERT_NE(back, nullptr);
  Color c;
  back->GetPixels()[3] = 255;
  std::uint32_t word;
  std::memcpy(&word, back->GetPixels(), 4);
  // Green 0.6 is 153 of 255 and lies in bits 8 to 15. The margin of 3 allows for the loss of BC7
  // coding.
  EXPECT_NEAR(static_cast<int>((word >> 8) & 0xFF), 153, 3);
}

TEST(DdsSurfaces, SizesAndLegacyFormats) {
  // For 5 by 5 in format 98, two by two blocks of 16 bytes make rows of 32 and 64 in all. Format
  // 103 adds half-height chroma to 4 rows of 4 bytes, giving 24. In format 66 nine one-bit pixels
  // need 2 bytes.
  struct Case {
    std::int32_t w, h, format, numBytes, rowBytes;
  } cases[] = {{1, 1, 71, 8, 8},     {5, 5, 98, 64, 32},   {0, 4, 71, 0, 0},      {3, 2, 28, 24, 12},
               {3, 2, 107, 16, 8},   {4, 4, 103, 24, 4},   {5, 2, 110, 32, 8},    {9, 1, 66, 2, 2}};
  for (const Case& c : cases) {
    std::int32_t numBytes = -1, rowBytes = -1;
    DdsSurfaceInfo(c.w, c.h, c.format, &numBytes, &rowBytes);
    EXPECT_EQ(numBytes, c.numBytes) << c.format;
    EXPECT_EQ(rowBytes, c.rowBytes) << c.format;
  }
  std::int32_t big = 0;
  // 65536 * 65536 * 16 bytes is 2^36, too much for 32 bits, so the size stops at INT32_MAX. The
  // row output can be null when it is not wanted.
  DdsSurfaceInfo(65536, 65536, 2, &big, nullptr);
  EXPECT_EQ(big, INT32_MAX);
  EXPECT_EQ(DdsBitsPerPixel(116), 0u);
  EXPECT_EQ(DdsBitsPerPixel(2), 128u);

  std::uint8_t pf[32] = {};
  auto set = [&pf](std::uint32_t flags, std::uint32_t fourCC, std::uint32_t bits, std::uint32_t r, std::uint32_t g,
                   std::uint32_t b, std::uint32_t a) {
    std::uint32_t values[8] = {32, flags, fourCC, bits, r, g, b, a};
    std::memcpy(pf, values, 32);
  };
  set(0x40, 0, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000);
  EXPECT_EQ(DdsFormatFromPixelFormat(pf), 24);
  set(0x4, Code("DXT5"), 0, 0, 0, 0, 0);
  EXPECT_EQ(DdsFormatFromPixelFormat(pf), 77);
  set(0x4, 113, 0, 0, 0, 0, 0);
  EXPECT_EQ(DdsFormatFromPixelFormat(pf), 10);
  set(0x40, 0, 24, 0xff0000, 0xff00, 0xff, 0);
  // DXGI has no 24-bit RGB format, so the answer is 0, the unknown format.
  EXPECT_EQ(DdsFormatFromPixelFormat(pf), 0);
}
