// Mutated DDS files: every one must be refused or read within its bounds, never crash.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "library/core/MemoryStream.h"
#include "library/image/Bitmap.h"
#include "library/image/texture/Convert.h"
#include "library/image/texture/DdsMemory.h"
#include "library/image/texture/Decompress.h"
#include "library/image/texture/FormatInfo.h"
#include "support/ImageSets.h"

namespace QEL {
namespace {

// Fills a set for the metadata, saves it as a DDS file and copies the bytes out, since the blob
// dies with this call. EXPECT is used because gtest's ASSERT needs a function returning void.
std::vector<std::uint8_t> SavedFile(const ImageMetadata& metadata) {
  const FilledSet filled(metadata, 13, 1);
  const ImageSet& set = filled.set;
  ByteBlob blob;
  EXPECT_EQ(SaveDdsToMemory(set.GetImages(), set.GetImageCount(), set.GetMetadata(), 0, blob),
            S_OK);
  return std::vector<std::uint8_t>(blob.GetBuffer(), blob.GetBuffer() + blob.GetSize());
}

// A legacy file of the given pixel format with 4 by 4 pixels of bits each, plus palette bytes.
std::vector<std::uint8_t> LegacyFile(std::uint32_t flags, std::uint32_t bits, std::uint32_t r,
                                     std::uint32_t g, std::uint32_t b, std::uint32_t a,
                                     std::size_t extra) {
  // 0x37 fills everything first, pixels and palette included. Sixteen pixels of 24 bits take 48
  // bytes, so that file has 176.
  std::vector<std::uint8_t> file(128 + extra + 16 * bits / 8, 0x37);
  auto put = [&file](std::size_t offset, std::uint32_t v) { std::memcpy(&file[offset], &v, 4); };
  const std::uint32_t header[] = {DdsMagic, 124, 0x1007, 4, 4, 0, 0, 1};
  for (std::size_t i = 0; i < 8; ++i) put(i * 4, header[i]);
  for (std::size_t i = 32; i < 76; i += 4) put(i, 0);
  const std::uint32_t pixelFormat[] = {32, flags, 0, bits, r, g, b, a};
  for (std::size_t i = 0; i < 8; ++i) put(76 + i * 4, pixelFormat[i]);
  put(108, 0x1000);
  // Left at the fill value, the word at 112 would have the cube bit 0x200 set and describe a cube
  // map.
  for (std::size_t i = 112; i < 128; i += 4) put(i, 0);
  return file;
}

// Spreads over layouts with size rules of their own: a mip chain, block-compressed arrays, a cube
// map, a volume, packed and planar video formats, and legacy files whose pixels are expanded on
// loading. The 1024 extra bytes are a palette of 256 four-byte entries.
std::vector<std::vector<std::uint8_t>> SeedFiles() {
  return {
      SavedFile(Describe(DXGI_FORMAT_R8G8B8A8_UNORM, 3, 7, 5, 1, 1, 3)),
      SavedFile(Describe(DXGI_FORMAT_BC7_UNORM, 3, 8, 8, 1, 2, 4)),
      SavedFile(Describe(DXGI_FORMAT_BC1_UNORM, 3, 4, 4, 1, 6, 3, TextureMiscCube)),
      SavedFile(Describe(DXGI_FORMAT_BC6H_UF16, 3, 5, 3, 1, 1, 1)),
      SavedFile(Describe(DXGI_FORMAT_R16G16B16A16_FLOAT, 4, 4, 4, 4, 1, 2)),
      SavedFile(Describe(DXGI_FORMAT_YUY2, 3, 6, 2, 1, 1, 1)),
      SavedFile(Describe(DXGI_FORMAT_NV12, 3, 4, 4, 1, 1, 1)),
      LegacyFile(DdsPixelFormatRgb, 24, 0xff0000, 0xff00, 0xff, 0, 0),
      LegacyFile(DdsPixelFormatPalette8, 16, 0, 0, 0, 0, 1024),
      LegacyFile(DdsPixelFormatLuminance, 8, 0xf, 0, 0, 0xf0, 0),
      LegacyFile(DdsPixelFormatRgb, 16, 0xe0, 0x1c, 0x3, 0xff00, 0),
  };
}

// Loads the bytes as the program does (all load options) and runs what follows a load:
// decompression or conversion to B8G8R8A8_UNORM. Gives the number of loads that succeeded.
int Exercise(const std::vector<std::uint8_t>& bytes) {
  int loaded = 0;
  // The bitmap the program makes of the file exists only for a file the library loads,
  // and has the size of its first image.
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  std::unique_ptr<Bitmap> bitmap(Bitmap::LoadDds(stream));
  for (DdsLoadFlags flags : {DdsLoadNone, DdsLoadExpand16Bit | DdsLoadExpandLuminance | DdsLoadForceRgb,
                             DdsLoadLegacyDword}) {
    ImageMetadata metadata;
    ImageSet set;
    const HRESULT hr = LoadDdsFromMemory(bytes.data(), bytes.size(), flags, &metadata, set);
    // Checked in one direction: a set that loads while the bitmap is null is no failure here.
    if (flags == DdsLoadNone && bitmap) {
      EXPECT_FALSE(FAILED(hr));
      EXPECT_EQ(static_cast<std::size_t>(bitmap->GetWidth()), metadata.width);
      EXPECT_EQ(static_cast<std::size_t>(bitmap->GetHeight()), metadata.height);
    }
    if (FAILED(hr)) {
      EXPECT_EQ(set.GetImageCount(), 0u);
      continue;
    }
    ++loaded;
    EXPECT_GT(set.GetImageCount(), 0u);
    // Expansion can turn one byte into four, as from a palette index to RGBA, so four times the
    // file size is the ceiling.
    EXPECT_LE(set.GetPixelBytes(), bytes.size() * 4)
        << "the set never outgrows what the file describes";
    ImageSet decoded;
    if (IsCompressedFormat(metadata.format)) {
      // The result code is dropped here and for the conversion below: a refusal is acceptable, and
      // the point is that the images can be read through without leaving their bounds.
      DecompressImages(set.GetImages(), set.GetImageCount(), metadata, DXGI_FORMAT_UNKNOWN,
                       decoded);
    } else if (metadata.format != DXGI_FORMAT_B8G8R8A8_UNORM) {
      // ConvertImages rejects a target equal to the source format, which is why B8G8R8A8 sets are
      // left out.
      ConvertImages(set.GetImages(), set.GetImageCount(), metadata, DXGI_FORMAT_B8G8R8A8_UNORM, 0,
                    0.5f, decoded);
    }
  }
  return loaded;
}

// The mutations below start from these files, so they must load before they are damaged.
TEST(DdsReader, SeedFilesLoad) {
  for (const std::vector<std::uint8_t>& file : SeedFiles()) {
    ImageSet set;
    EXPECT_EQ(LoadDdsFromMemory(file.data(), file.size(), 0, nullptr, set), S_OK);
  }
}

TEST(DdsReader, EveryTruncationIsRefused) {
  for (const std::vector<std::uint8_t>& file : SeedFiles()) {
    // Cuts fall on and beside the ends of the magic (4), the legacy header (128) and the DX10
    // header (148), then in the middle and shortly before the end of the file.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(4), std::size_t(75),
                            std::size_t(127), std::size_t(128), std::size_t(147), std::size_t(148),
                            std::size_t(149), file.size() / 2, file.size() - 17, file.size() - 1}) {
      // The 8-bit luminance seed has just 128 + 16 = 144 bytes, so the cuts at 147 to 149 do not
      // apply to it.
      if (cut >= file.size()) continue;
      SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << file.size());
      ImageSet set;
      EXPECT_TRUE(FAILED(LoadDdsFromMemory(file.data(), cut, 0, nullptr, set)));
      EXPECT_EQ(set.GetImageCount(), 0u);
      // This copy ends exactly at the cut, unlike the buffer passed above, which goes on behind
      // the given length.
      const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + cut);
      if (!prefix.empty()) Exercise(prefix);
    }
  }
}

TEST(DdsReader, AbsurdHeaderFields) {
  struct Field {
    std::size_t offset;
    std::uint32_t value;
  };
  // Offsets 12 and 16 are height and width, 24 depth, 28 mip count, 88 bits per pixel, and 128
  // onwards the DX10 fields. An array size of 0x2AAAAAAB times six cube faces is 2^32 + 2, which
  // wraps to 2 in 32 bits. In seeds with a legacy header the offsets from 128 hit palette or pixel
  // bytes instead.
  const Field fields[] = {
      {12, 0xFFFFFFFF},  {16, 0xFFFFFFFF}, {12, 0},           {16, 0},           {24, 0xFFFFFFFF},
      {28, 0xFFFFFFFF},  {28, 40},         {28, 0},           {8, 0xFFFFFFFF},   {112, 0xFFFFFFFF},
      {80, 0xFFFFFFFF},  {88, 0xFFFFFFFF}, {88, 0},           {128, 0xFFFFFFFF}, {128, 113},
      {128, 190},        {132, 4},         {132, 2},          {136, 4},          {140, 0xFFFFFFFF},
      {140, 0x2AAAAAAB}, {140, 0},         {144, 0xFFFFFFFF}, {20, 0xFFFFFFFF},
  };
  for (const std::vector<std::uint8_t>& seed : SeedFiles())
    for (const Field& field : fields) {
      if (field.offset + 4 > seed.size()) continue;
      SCOPED_TRACE(testing::Message() << "offset " << field.offset << " value " << field.value);
      std::vector<std::uint8_t> file = seed;
      std::memcpy(&file[field.offset], &field.value, 4);
      Exercise(file);
    }
}

TEST(DdsReader, RandomBytes) {
  // A fixed seed makes mt19937 repeat its sequence, so a failing round can be run again.
  std::mt19937 random(20261218);
  const std::vector<std::vector<std::uint8_t>> seeds = SeedFiles();
  int loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> file = seeds[random() % seeds.size()];
    const int flips = 1 + random() % 8;
    for (int i = 0; i < flips; ++i) {
      // Mostly the headers, where a changed byte changes how the rest is read.
      const std::size_t span = random() % 4 ? std::min<std::size_t>(148, file.size()) : file.size();
      file[random() % span] = std::uint8_t(random());
    }
    // About one file in five is also cut to a random length from 0 to its full size.
    if (random() % 5 == 0) file.resize(random() % (file.size() + 1));
    if (file.empty()) continue;
    loaded += Exercise(file);
  }
  // Exercise adds up to 3 per file, one for each option set, so 3000 rounds can count to 9000.
  EXPECT_GT(loaded, 1000) << "the mutations must still reach the pixel copies and decoders";
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> noise(128 + random() % 512);
    for (std::uint8_t& byte : noise) byte = std::uint8_t(random());
    // With the magic and the sizes 124 and 32 in place, the random fields get past the first
    // header checks.
    std::memcpy(noise.data(), &DdsMagic, 4);
    const std::uint32_t sizes[2] = {124, 32};
    std::memcpy(&noise[4], &sizes[0], 4);
    std::memcpy(&noise[76], &sizes[1], 4);
    Exercise(noise);
  }
}

}  // namespace
}  // namespace QEL
