/*
 * Checks the format queries, the pitch and mip level calculations, and the ImageSet and ByteBlob
 * storage that relies on such sizes. The format tests run tables of numeric format values with
 * hand-worked results. The ImageSet tests then confirm that a description becomes a contiguous run
 * of images with the expected order, sizes and indices, and that a refused description leaves
 * nothing behind. Loops over case tables use SCOPED_TRACE so that a failure names its case.
 */
#include <gtest/gtest.h>

#include "library/image/texture/FormatInfo.h"
#include "library/image/texture/ImageSet.h"

namespace QEL {
namespace {

// Lets the tables use plain numbers, including values such as 150 that the library must reject.
DXGI_FORMAT F(unsigned value) { return static_cast<DXGI_FORMAT>(value); }

TEST(FormatInfo, PitchesFollowTheFormatAndLayoutTable) {
  struct Case {
    unsigned format;
    std::size_t width, height;
    LayoutFlags flags;
    std::size_t rowPitch, slicePitch;
  };
  // Alignment flags round the row up before it is multiplied by the height: 3 pixels of 4 bytes
  // are 12, which becomes 16, 32, 64 or 4096. The forced sizes replace the format's own 32 bits,
  // so 24 bits give 3 * 3 = 9. For planar formats the slice also counts chroma rows: format 104 at
  // height 3 has 3 + 2 = 5 rows of 8 bytes, or 40, so an odd height rounds the chroma up.
  const Case cases[] = {
      {71, 4, 4, 0, 8, 8},      // BC1: one 8-byte block
      {77, 1, 1, 0, 16, 16},    // BC3: a partial block still takes a whole block
      {71, 0, 0, 0, 8, 8},      // a zero size counts one block
      {98, 6, 6, 0, 32, 64},    // BC7: 2 by 2 blocks
      {28, 3, 3, 0x1, 12, 36},  // dword rows
      {28, 3, 3, 0x2, 16, 48},  // 16-byte rows
      {28, 3, 3, 0x200, 4096, 12288},
      {28, 3, 3, 0x8, 64, 192},
      {28, 3, 3, 0x4, 32, 96},
      {28, 3, 1, 0x10000, 9, 9},  // forced 24 bits per pixel
      {28, 3, 1, 0x20000, 6, 6},
      {28, 3, 1, 0x40000, 3, 3},
      {66, 9, 2, 0, 2, 4},   // R1: bits rounded up to bytes
      {68, 3, 2, 0, 8, 16},  // pairs of pixels in 4 bytes
      {108, 3, 2, 0, 16, 32},
      {103, 3, 4, 0, 4, 24},  // NV12: rows of luma plus half as many of chroma
      {104, 3, 3, 0, 8, 40},
      {110, 5, 2, 0, 8, 32},
      {130, 3, 2, 0, 4, 16},
      {131, 4, 3, 0, 4, 28},
      {132, 4, 3, 0, 4, 28},
      {2, 5, 7, 0, 80, 560},
      {6, 2, 1, 0, 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height
                                    << " flags " << c.flags);
    std::size_t row = 0, slice = 0;
    // ASSERT ends the whole test at the first refused case, since the pitches would mean nothing
    // after that.
    ASSERT_TRUE(GetRowAndSlicePitch(F(c.format), c.width, c.height, row, slice, c.flags));
    EXPECT_EQ(row, c.rowPitch);
    EXPECT_EQ(slice, c.slicePitch);
  }
}

TEST(FormatInfo, PitchesThatDoNotFitAreRefused) {
  // Starting at 1 shows that the failing call itself sets both outputs to 0.
  std::size_t row = 1, slice = 1;
  EXPECT_FALSE(
      GetRowAndSlicePitch(F(2), std::size_t(1) << 40, std::size_t(1) << 40, row, slice, 0));
  EXPECT_EQ(row, 0u);
  EXPECT_EQ(slice, 0u);
  EXPECT_FALSE(GetRowAndSlicePitch(F(2), ~std::size_t(0), 1, row, slice, 0));
}

TEST(FormatInfo, BitsAndClassesOfFormats) {
  struct Case {
    unsigned format;
    std::uint32_t bitsPerPixel, bitsPerChannel;
    bool valid, compressed, typeless, planar, srgb, alpha;
  };
  // Bits per channel follow the widest channel: 11 for format 26, and 6 for BC1 because of its
  // 5:6:5 endpoints. Bits per pixel of a compressed format are an average, so BC1's 8 bytes over
  // 16 texels give 4. Numbers that are not valid formats report 0 and false throughout.
  const Case cases[] = {
      {0, 0, 0, false, false, false, false, false, false},
      {1, 128, 32, true, false, true, false, false, true},
      {6, 96, 32, true, false, false, false, false, false},
      {21, 64, 32, true, false, true, false, false, false},  // partly typeless
      {26, 32, 11, true, false, false, false, false, false},
      {29, 32, 8, true, false, false, false, true, true},
      {66, 1, 1, true, false, false, false, false, false},
      {67, 32, 14, true, false, false, false, false, false},
      {71, 4, 6, true, true, false, false, false, true},
      {78, 8, 6, true, true, false, false, true, true},
      {86, 16, 5, true, false, false, false, false, true},
      {94, 8, 16, true, true, true, false, false, false},
      {99, 8, 7, true, true, false, false, true, true},
      {103, 12, 8, true, false, false, true, false, false},
      {113, 8, 0, true, false, false, false, false, false},
      {116, 32, 10, true, false, false, false, false, true},
      {119, 24, 16, true, false, true, true, false, false},
      {121, 0, 0, false, false, false, false, false, false},  // a number the library does not know
      {150, 0, 0, false, false, false, false, false, false},
      {189, 32, 10, true, false, false, false, false, true},
      {190, 8, 4, true, false, false, false, false, false},
      {191, 0, 0, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    const DXGI_FORMAT f = F(c.format);
    EXPECT_EQ(GetFormatBitsPerPixel(f), c.bitsPerPixel);
    EXPECT_EQ(GetFormatBitsPerChannel(f), c.bitsPerChannel);
    EXPECT_EQ(IsValidFormat(f), c.valid);
    EXPECT_EQ(IsCompressedFormat(f), c.compressed);
    EXPECT_EQ(IsTypelessFormat(f, true), c.typeless);
    EXPECT_EQ(IsPlanarFormat(f), c.planar);
    EXPECT_EQ(IsSrgbFormat(f), c.srgb);
    EXPECT_EQ(FormatWithAlpha(f), c.alpha);
  }
  // The second argument decides whether partly typeless formats count, so format 21 is typeless in
  // the table above but not here.
  EXPECT_FALSE(IsTypelessFormat(F(21), false));
  EXPECT_TRUE(IsPalettizedFormat(F(111)));
  EXPECT_FALSE(IsPalettizedFormat(F(115)));
}

TEST(FormatInfo, ScanlineCounts) {
  // Block formats count rows of blocks: height 0 still gives 1, and 9 rounds up to 3.
  EXPECT_EQ(GetScanlineCount(F(71), 0), 1u);
  EXPECT_EQ(GetScanlineCount(F(71), 9), 3u);
  // Height 5 has 5 luma rows plus 3 chroma rows, the half being rounded up.
  EXPECT_EQ(GetScanlineCount(F(103), 5), 8u);
  EXPECT_EQ(GetScanlineCount(F(110), 5), 10u);
  EXPECT_EQ(GetScanlineCount(F(131), 3), 7u);
  EXPECT_EQ(GetScanlineCount(F(132), 3), 7u);
  EXPECT_EQ(GetScanlineCount(F(28), 5), 5u);
}

TEST(FormatInfo, MipLevelValidation) {
  // A 1 by 1 image has room for a single level, so 2 is refused.
  std::size_t levels = 2;
  EXPECT_FALSE(ValidateMipLevels(1, 1, levels));
  // The count is both input and output. Zero asks for the full chain and is replaced by its
  // length: 8x2, 4x1, 2x1, 1x1 makes 4.
  levels = 0;
  EXPECT_TRUE(ValidateMipLevels(8, 2, levels));
  EXPECT_EQ(levels, 4u);
  levels = 1;
  EXPECT_TRUE(ValidateMipLevels(1, 1, levels));
  EXPECT_EQ(levels, 1u);
  levels = 0;
  // Depth counts as well: 16, 8, 4, 2, 1 gives 5 levels although width and height reach 1 after
  // two. Asking for 6 is then one too many.
  EXPECT_TRUE(ValidateMipLevels3D(2, 2, 16, levels));
  EXPECT_EQ(levels, 5u);
  levels = 6;
  EXPECT_FALSE(ValidateMipLevels3D(2, 2, 16, levels));
}

// Builds a 2D description with a free choice of items and levels. The tests below also use it as a
// base and alter one field to make it invalid.
ImageMetadata Metadata2D(DXGI_FORMAT format, std::size_t w, std::size_t h, std::size_t items,
                         std::size_t levels) {
  ImageMetadata m;
  m.width = w, m.height = h, m.depth = 1, m.arraySize = items, m.mipLevels = levels;
  m.format = format, m.dimension = TextureDimension2D;
  return m;
}

TEST(ImageSet, MipChainOfAnArrayIsLaidOutItemByItem) {
  ImageSet set;
  ASSERT_EQ(set.Initialize2D(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 2, 2, 0, 0), S_OK);
  ASSERT_EQ(set.GetMetadata().mipLevels, 4u);
  ASSERT_EQ(set.GetImageCount(), 8u);
  const std::size_t sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
  // Walks the memory by adding each slice pitch, so a gap or a swapped order shows up as a pointer
  // mismatch. One item takes 64 + 16 + 8 + 4 = 92 bytes.
  const std::uint8_t* expected = set.GetPixels();
  for (std::size_t item = 0; item < 2; ++item)
    for (std::size_t mip = 0; mip < 4; ++mip) {
      const SubImage* image = set.GetImage(mip, item, 0);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->width, sizes[mip][0]);
      EXPECT_EQ(image->height, sizes[mip][1]);
      EXPECT_EQ(image->rowPitch, sizes[mip][0] * 4);
      EXPECT_EQ(image->pixels, expected) << "images follow each other in set order";
      expected += image->slicePitch;
    }
  // The walk must end exactly at the total size, here 2 * 92 = 184 bytes, with no padding left
  // over.
  EXPECT_EQ(set.GetPixelBytes(), std::size_t(expected - set.GetPixels()));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(set.GetPixels()) % 16, 0u);
  // One index at a time is just past its range: level 4 of 4, item 2 of 2, slice 1 of 1. The
  // answer is null, so callers must check before using the image.
  EXPECT_EQ(set.GetImage(4, 0, 0), nullptr);
  EXPECT_EQ(set.GetImage(0, 2, 0), nullptr);
  EXPECT_EQ(set.GetImage(0, 0, 1), nullptr);
}

TEST(ImageSet, VolumeLevelsHoldHalvingSlices) {
  ImageMetadata m;
  m.width = 4, m.height = 4, m.depth = 4, m.arraySize = 1, m.mipLevels = 0;
  m.format = DXGI_FORMAT_R8_UNORM, m.dimension = TextureDimension3D;
  ImageSet set;
  // Initialize resolves the level count 0 in the set's own metadata, while m keeps its 0. Index
  // lookups therefore have to go through the set's copy.
  ASSERT_EQ(set.Initialize(m, 0), S_OK);
  EXPECT_EQ(set.GetMetadata().mipLevels, 3u);
  EXPECT_EQ(set.GetImageCount(), 4u + 2u + 1u);
  EXPECT_EQ(m.GetImageIndex(0, 0, 3), NoImageIndex) << "the caller's mip count 0 is not a chain";
  const ImageMetadata& full = set.GetMetadata();
  // Levels are stored one after another with all their slices. Level 1 starts after 4 slices, so
  // its slice 1 is index 5, and level 2 starts at 4 + 2 = 6.
  EXPECT_EQ(full.GetImageIndex(1, 0, 1), 5u);
  EXPECT_EQ(full.GetImageIndex(2, 0, 0), 6u);
  // Level 1 has only slices 0 and 1, and a volume has only item 0.
  EXPECT_EQ(full.GetImageIndex(1, 0, 2), NoImageIndex);
  EXPECT_EQ(full.GetImageIndex(0, 1, 0), NoImageIndex);
  EXPECT_EQ(set.GetImage(1, 0, 1)->width, 2u);
  EXPECT_EQ(set.GetImage(2, 0, 0)->width, 1u);
}

TEST(ImageSet, BlockAlignedLevelsRoundUpBeforeHalving) {
  ImageSet set;
  ASSERT_EQ(set.Initialize(Metadata2D(DXGI_FORMAT_BC7_UNORM, 6, 6, 1, 3), LayoutBlockAlignedMips),
            S_OK);
  // Size 6 is rounded up to 8, the next level is 4, and the last stays at 4 instead of falling
  // below one block.
  const std::size_t expected[3] = {8, 4, 4};
  for (std::size_t mip = 0; mip < 3; ++mip) {
    EXPECT_EQ(set.GetImage(mip, 0, 0)->width, expected[mip]);
    EXPECT_EQ(set.GetImage(mip, 0, 0)->height, expected[mip]);
  }
}

TEST(ImageSet, RefusedDescriptionsLeaveTheSetEmpty) {
  struct Case {
    const char* what;
    ImageMetadata metadata;
    HRESULT expected;
  };
  // Four items cannot form a cube, which takes six faces. The variants after it break one rule
  // each: a 1D height other than 1, a volume with 2 items, and a dimension value that is none of
  // the known ones.
  ImageMetadata cube = Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 4, 1);
  cube.miscFlags = TextureMiscCube;
  ImageMetadata oneD = Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 2, 1, 1);
  oneD.dimension = TextureDimension1D;
  ImageMetadata volume = Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 2, 1);
  volume.dimension = TextureDimension3D;
  ImageMetadata otherDimension = Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1);
  otherDimension.dimension = 5;
  // A 4 by 4 image has 3 levels, so 4 is too many. In the last case a single slice already
  // overflows: 2^31 * 16 = 2^35 bytes per row, times 2^31 rows, is 2^66.
  const Case cases[] = {
      {"unknown format", Metadata2D(F(0), 4, 4, 1, 1), E_INVALIDARG},
      {"unlisted format", Metadata2D(F(150), 4, 4, 1, 1), E_INVALIDARG},
      {"palettized", Metadata2D(F(113), 4, 4, 1, 1), HRESULT_ERROR_NOT_SUPPORTED},
      {"zero width", Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 0, 4, 1, 1), E_INVALIDARG},
      {"zero items", Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 0, 1), E_INVALIDARG},
      {"too many levels", Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 4), E_INVALIDARG},
      {"cube of 4 faces", cube, E_INVALIDARG},
      {"1D with height", oneD, E_INVALIDARG},
      {"3D array", volume, E_INVALIDARG},
      {"no dimension", otherDimension, HRESULT_ERROR_NOT_SUPPORTED},
      {"layout beyond 64 bits",
       Metadata2D(DXGI_FORMAT_R32G32B32A32_FLOAT, std::size_t(1) << 31, std::size_t(1) << 31,
                  std::size_t(1) << 20, 1),
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageSet set;
    // The set is filled first, so the empty state checked below must come from the refused call
    // and not from a fresh object.
    ASSERT_EQ(set.Initialize2D(DXGI_FORMAT_R8_UNORM, 2, 2, 1, 1, 0), S_OK);
    EXPECT_EQ(set.Initialize(c.metadata, 0), c.expected);
    EXPECT_EQ(set.GetImageCount(), 0u);
    EXPECT_EQ(set.GetPixels(), nullptr);
    EXPECT_EQ(set.GetMetadata().format, DXGI_FORMAT_UNKNOWN);
  }
}

TEST(ImageSet, ReinitialisingFromItsOwnDescriptionKeepsIt) {
  ImageSet set;
  ASSERT_EQ(set.Initialize2D(DXGI_FORMAT_R16_FLOAT, 5, 3, 1, 2, 0), S_OK);
  // The description comes from the set being reinitialised. If the argument refers to the set's
  // own metadata, clearing that before it is read would lose the size and format.
  ASSERT_EQ(set.Initialize(set.GetMetadata(), 0), S_OK);
  EXPECT_EQ(set.GetMetadata().width, 5u);
  EXPECT_EQ(set.GetImageCount(), 2u);
}

TEST(ImageSet, SetupSubImagesRefusesShortBlocksAndTables) {
  const ImageMetadata m = Metadata2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 3);
  // Exactly the bytes of the three levels: 4x4, 2x2 and 1x1 pixels of 4 bytes. One byte less, or a
  // table with 2 entries for 3 images, must be refused.
  std::uint8_t block[64 + 16 + 4];
  SubImage table[3];
  EXPECT_TRUE(SetupSubImages(block, sizeof block, m, 0, table, 3));
  EXPECT_FALSE(SetupSubImages(block, sizeof block - 1, m, 0, table, 3));
  EXPECT_FALSE(SetupSubImages(block, sizeof block, m, 0, table, 2));
}

TEST(ByteBlob, AllocationAndRelease) {
  ByteBlob blob;
  // A size of zero is an error rather than an empty allocation, and the blob stays empty.
  EXPECT_EQ(blob.Allocate(0), E_INVALIDARG);
  EXPECT_EQ(blob.GetSize(), 0u);
  ASSERT_EQ(blob.Allocate(100), S_OK);
  // The size reported is the one asked for, even though 100 is not a multiple of the 16-byte
  // alignment.
  EXPECT_EQ(blob.GetSize(), 100u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blob.GetBuffer()) % 16, 0u);
  // Release must reset the size along with the pointer, so that the two never disagree.
  blob.Release();
  EXPECT_EQ(blob.GetBuffer(), nullptr);
  EXPECT_EQ(blob.GetSize(), 0u);
}

}  // namespace
}  // namespace QEL
