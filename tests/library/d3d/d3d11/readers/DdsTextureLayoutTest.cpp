/*
 * Checks how DdsTextureLayout turns a DDS header and its payload size into a list of subresources,
 * or refuses them with a reason. A DdsSpec describes one image, Fill writes it into a bitmap, and
 * ReadSpec hands that to Read. A table covers accepted and refused headers, a second test pins
 * offsets and pitches, and a third feeds in randomly damaged headers.
 */
#include "library/d3d/d3d11/DdsTextureLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "../DdsFixtures.h"
#include "library/image/BitmapDDS.h"

namespace QEL {
namespace {

void Put(std::uint8_t* at, std::uint32_t value) { test::PutDdsWord(at, value); }

// The defaults describe a valid 8 x 8 image with one level at 4 bytes per pixel: 8 * 8 * 4 = 256
// bytes. A case names just the fields in which it differs.
struct DdsSpec {
  std::uint32_t width = 8;
  std::uint32_t height = 8;
  std::uint32_t mips = 1;
  std::uint32_t caps2 = 0;
  bool dx10 = false;
  std::uint32_t format = 28;
  std::uint32_t dimension = 3;
  std::uint32_t misc = 0;
  std::uint32_t arraySize = 1;
  std::int32_t dataSize = 256;
};

// The DX10 words are written even when the flag says that the header has none, so the flag alone
// decides whether they count. An ASSERT needs a void function and leaves only this one when it
// fails.
void Fill(BitmapDDS& dds, const DdsSpec& s) {
  test::WriteDdsHeader(dds, s.width, s.height, s.mips, s.caps2);
  dds.hasDX10 = s.dx10 ? 1 : 0;
  Put(dds.dx10Header, s.format);
  Put(dds.dx10Header + 4, s.dimension);
  Put(dds.dx10Header + 8, s.misc);
  Put(dds.dx10Header + 12, s.arraySize);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s.dataSize), 7);
  ASSERT_TRUE(dds.SetData(bytes.data(), s.dataSize));
}

DdsTextureLayout::Refusal ReadSpec(const DdsSpec& spec, DdsTextureLayout& layout) {
  BitmapDDS dds;
  Fill(dds, spec);
  return layout.Read(dds);
}

TEST(DdsTextureLayout, PayloadsAreAcceptedOrRefusedByTheirHeaders) {
  using R = DdsTextureLayout::Refusal;
  // The cube bit together with the bits of the six faces.
  constexpr std::uint32_t kAllFaces = 0x200 | 0xFC00;
  // Sizes follow from the levels: 8, 4, 2 and 1 pixels square take 256 + 64 + 16 + 4 = 340 bytes,
  // and two levels take 320. A cube array of 2 has 2 * 6 = 12 slices. An 8-pixel side allows four
  // levels, so five are refused even with bytes to spare. BC1 stores 4 x 4 blocks of 8 bytes: four
  // blocks, then one, give 32 + 8.
  const struct {
    const char* name;
    DdsSpec spec;
    R expected;
    std::int32_t slices;
  } cases[] = {
      {"mip chain", {.mips = 4, .dataSize = 256 + 64 + 16 + 4}, R::kAccepted, 1},
      {"mip chain one byte short", {.mips = 4, .dataSize = 256 + 64 + 16 + 3}, R::kTruncated, 0},
      {"only level 0 present", {.mips = 4, .dataSize = 256}, R::kTruncated, 0},
      {"cube with six faces", {.caps2 = kAllFaces, .dataSize = 6 * 256}, R::kAccepted, 6},
      {"cube with two faces", {.caps2 = 0x200 | 0x400 | 0x800, .dataSize = 6 * 256}, R::kPartialCube, 0},
      {"cube short of its last face", {.caps2 = kAllFaces, .dataSize = 5 * 256}, R::kTruncated, 0},
      {"volume", {.caps2 = 0x200000}, R::kVolume, 0},
      {"array of three", {.mips = 2, .dx10 = true, .arraySize = 3, .dataSize = 3 * 320}, R::kAccepted, 3},
      {"array short of a slice", {.mips = 2, .dx10 = true, .arraySize = 3, .dataSize = 2 * 320}, R::kTruncated, 0},
      {"cube array", {.dx10 = true, .misc = 4, .arraySize = 2, .dataSize = 12 * 256}, R::kAccepted, 12},
      {"array size 0", {.dx10 = true, .arraySize = 0}, R::kBadArraySize, 0},
      {"array size 2049", {.dx10 = true, .arraySize = 2049}, R::kBadArraySize, 0},
      {"one-dimensional", {.dx10 = true, .dimension = 2}, R::kNotTwoDimensional, 0},
      {"volume by dimension", {.dx10 = true, .dimension = 4}, R::kNotTwoDimensional, 0},
      {"YUY2", {.dx10 = true, .format = 107}, R::kVideoFormat, 0},
      {"420 opaque", {.dx10 = true, .format = 106}, R::kVideoFormat, 0},
      {"format 0", {.dx10 = true, .format = 0}, R::kUnknownFormat, 0},
      {"format far out", {.dx10 = true, .format = 0xFFFFFFFF}, R::kUnknownFormat, 0},
      {"16 mips", {.width = 16384, .height = 16384, .mips = 16}, R::kBadMipCount, 0},
      {"more mips than halvings", {.mips = 5, .dataSize = 1024}, R::kBadMipCount, 0},
      {"width 0", {.width = 0}, R::kBadSize, 0},
      {"width above 16384", {.width = 16385}, R::kBadSize, 0},
      {"height far out", {.height = 0x80000000}, R::kBadSize, 0},
      {"BC1 with two mips", {.mips = 2, .dx10 = true, .format = 71, .dataSize = 32 + 8}, R::kAccepted, 1},
  };
  for (const auto& c : cases) {
    DdsTextureLayout layout;
    EXPECT_EQ(ReadSpec(c.spec, layout), c.expected) << c.name;
    // A refusal must leave the layout empty, so the expected slice count is 0 there.
    EXPECT_EQ(layout.arraySize, c.slices) << c.name;
    if (c.expected == R::kAccepted) {
      EXPECT_EQ(layout.subresources.GetCount(), layout.arraySize * layout.mipLevels) << c.name;
    } else {
      EXPECT_EQ(layout.subresources.GetCount(), 0) << c.name;
    }
  }
}

TEST(DdsTextureLayout, SubresourcesFollowEachOtherSliceBySlice) {
  DdsTextureLayout layout;
  ASSERT_EQ(ReadSpec({.mips = 2, .dx10 = true, .arraySize = 2, .dataSize = 640}, layout),
            DdsTextureLayout::kAccepted);
  // One slice takes 256 + 64 = 320 bytes, so slice 1 starts at 320 and its second level at 320 +
  // 256 = 576. Rows are 8 * 4 = 32 and 4 * 4 = 16 bytes.
  const std::int64_t offsets[] = {0, 256, 320, 576};
  const std::int32_t rows[] = {32, 16, 32, 16};
  ASSERT_EQ(layout.subresources.GetCount(), 4);
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(layout.subresources[i].offset, offsets[i]) << i;
    EXPECT_EQ(layout.subresources[i].rowPitch, rows[i]) << i;
  }
  // Block formats count rows of blocks: an 8 x 8 BC1 level has two rows of 8 bytes.
  ASSERT_EQ(ReadSpec({.mips = 2, .dx10 = true, .format = 71, .dataSize = 40}, layout), DdsTextureLayout::kAccepted);
  // Two blocks of 8 bytes lie side by side in level 0; level 1 is a single block. The layout still
  // held the previous image, so this also shows that Read replaces old results.
  EXPECT_EQ(layout.subresources[0].rowPitch, 16);
  EXPECT_EQ(layout.subresources[1].slicePitch, 8);
}

TEST(DdsTextureLayout, MutatedHeadersNeverPointPastThePayload) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(18);
  BitmapDDS base;
  Fill(base, {.mips = 4, .caps2 = 0x200 | 0xFC00, .dataSize = 6 * 340});
  for (std::int32_t round = 0; round < 4000; ++round) {
    BitmapDDS dds;
    std::memcpy(dds.header, base.header, sizeof dds.header);
    std::memcpy(dds.dx10Header, base.dx10Header, sizeof dds.dx10Header);
    // Odd rounds have the DX10 header and even ones don't, so both ways of reading are exercised.
    dds.hasDX10 = round % 2 ? 1 : 0;
    Put(dds.dx10Header, 28);
    Put(dds.dx10Header + 4, 3);
    Put(dds.dx10Header + 12, 1);
    // Anything from 1 byte to the full 2040 of a cube with four levels, so many payloads are too
    // short for their header.
    const std::int32_t size = 1 + static_cast<std::int32_t>(random() % (6 * 340));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 1);
    ASSERT_TRUE(dds.SetData(bytes.data(), size));
    for (std::int32_t flips = 0; flips < 3; ++flips) {
      // Treats the two headers as one range of bytes: positions past the first header continue in
      // the second.
      const std::uint32_t at = random() % (sizeof dds.header + sizeof dds.dx10Header);
      std::uint8_t* byte = at < sizeof dds.header ? dds.header + at : dds.dx10Header + (at - sizeof dds.header);
      *byte = static_cast<std::uint8_t>(random());
    }
    DdsTextureLayout layout;
    // A refusal is a correct answer to a damaged header; the bounds matter when the layout is
    // accepted.
    if (layout.Read(dds) != DdsTextureLayout::kAccepted) continue;
    // Subresources follow each other, so the end of the last one is the furthest byte that the
    // layout refers to.
    const DdsSubresource& last = layout.subresources[layout.subresources.GetCount() - 1];
    ASSERT_LE(last.offset + last.slicePitch, dds.dataSize) << round;
  }
}

}  // namespace
}  // namespace QEL
