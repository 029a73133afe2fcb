/*
 * Pins down how a MemoryStream grows, stores typed fields in order, and packs its contents into
 * compressed blocks and back. Writes advance the same position that reads use, so a test that
 * reads back what it wrote first returns to position 0. A block is an eight-byte raw size followed
 * by a zlib stream, and Compress and Decompress replace the contents of the stream they are called
 * on. The failure cases also fix what a refused call leaves behind.
 */
#include "library/core/MemoryStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace QEL {
namespace {

// The expected capacities fit two rules. The first write gets its length plus 16, but at least
// 256: 1000 gives 1016 and 4 gives 256. Later the buffer grows as soon as the size would reach the
// capacity, to one and a half times the old capacity plus the new write. So 4 + 246 + 6 reaches
// 256 and gives (256 + 6) * 1.5 = 393, while a total of 255 still fits.
TEST(MemoryStream, GrowthRule) {
  struct Case {
    std::vector<std::int64_t> writes;
    std::vector<std::int64_t> capacities;
  } cases[] = {
      {{4}, {256}},
      {{1000}, {1016}},
      {{250}, {266}},
      {{4, 246, 5}, {256, 256, 256}},
      {{4, 246, 6}, {256, 256, 393}},
      {{240, 1000}, {256, 1884}},
      {{4, 0}, {256, 256}},
  };
  std::vector<std::uint8_t> bytes(2000, 0xAB);
  for (const Case& c : cases) {
    MemoryStream stream;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      ASSERT_TRUE(stream.Write(bytes.data(), c.writes[i]));
      total += c.writes[i];
      EXPECT_EQ(stream.GetCapacity(), c.capacities[i]) << "write " << i << " of case starting " << c.writes[0];
    }
    EXPECT_EQ(stream.GetSize(), total);
    EXPECT_EQ(stream.GetPosition(), total);
  }
}

TEST(MemoryStream, TypedFieldsRoundTripLittleEndian) {
  MemoryStream stream;
  ASSERT_TRUE(stream.WriteInt8(-2));
  ASSERT_TRUE(stream.WriteUInt8(200));
  ASSERT_TRUE(stream.WriteInt16(-300));
  ASSERT_TRUE(stream.WriteUInt16(0xBEEF));
  ASSERT_TRUE(stream.WriteInt32(0x01020304));
  ASSERT_TRUE(stream.WriteUInt32(0xFFFFFFF0u));
  ASSERT_TRUE(stream.WriteInt64(-0x0102030405060708LL));
  ASSERT_TRUE(stream.WriteUInt64(0x8000000000000001ull));
  ASSERT_TRUE(stream.WriteFloat32(1.5f));
  ASSERT_TRUE(stream.WriteFloat64(-0.1));
  ASSERT_TRUE(stream.WriteBool(true));
  ASSERT_TRUE(stream.WriteBool(false));
  EXPECT_EQ(stream.GetSize(), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 1 + 1);
  const std::uint8_t int32Bytes[] = {4, 3, 2, 1};
  // The fields before this one take 1 + 1 + 2 + 2 = 6 bytes, without padding, so the 32-bit value
  // starts at offset 6 with its lowest byte first.
  EXPECT_EQ(std::memcmp(stream.GetData() + 6, int32Bytes, 4), 0);

  stream.SetPosition(0);
  std::int8_t i8;
  std::uint8_t u8;
  std::int16_t i16;
  std::uint16_t u16;
  std::int32_t i32;
  std::uint32_t u32;
  std::int64_t i64;
  std::uint64_t u64;
  float f32;
  double f64;
  // Both start as the opposite of what was written, so a read that reports success without storing
  // a value would show.
  bool yes = false, no = true;
  // The stream holds no type marks, so the reads must repeat the order of the writes exactly.
  ASSERT_TRUE(stream.ReadInt8(i8) && stream.ReadUInt8(u8) && stream.ReadInt16(i16) && stream.ReadUInt16(u16) &&
              stream.ReadInt32(i32) && stream.ReadUInt32(u32) && stream.ReadInt64(i64) && stream.ReadUInt64(u64) &&
              stream.ReadFloat32(f32) && stream.ReadFloat64(f64) && stream.ReadBool(yes) && stream.ReadBool(no));
  EXPECT_EQ(i8, -2);
  EXPECT_EQ(u8, 200);
  EXPECT_EQ(i16, -300);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(i32, 0x01020304);
  EXPECT_EQ(u32, 0xFFFFFFF0u);
  EXPECT_EQ(i64, -0x0102030405060708LL);
  EXPECT_EQ(u64, 0x8000000000000001ull);
  EXPECT_EQ(f32, 1.5f);
  EXPECT_EQ(f64, -0.1);
  EXPECT_TRUE(yes);
  EXPECT_FALSE(no);
  EXPECT_EQ(stream.GetRemaining(), 0);
  EXPECT_FALSE(stream.ReadUInt8(u8));
}

TEST(MemoryStream, ShortReadsConsumeNothing) {
  MemoryStream stream;
  stream.Write("abc", 3);
  stream.SetPosition(0);
  std::int32_t value = 7;
  // Three bytes cannot fill four, so the read fails as a whole: the position stays at 0 and the
  // caller's 7 is not partly overwritten.
  EXPECT_FALSE(stream.ReadInt32(value));
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(value, 7);
  char bytes[3];
  EXPECT_FALSE(stream.Read(bytes, -1));
  EXPECT_TRUE(stream.Read(bytes, 3));
  EXPECT_FALSE(stream.Read(bytes, 1));
  EXPECT_EQ(stream.GetPosition(), 3);

  MemoryStream empty;
  EXPECT_FALSE(empty.ReadUInt8(*reinterpret_cast<std::uint8_t*>(bytes)));
}

TEST(MemoryStream, WritesThatWouldPassTwoGibibytesFail) {
  MemoryStream stream;
  std::uint8_t byte = 1;
  // Only one byte stands behind the pointer, so the length has to be refused before any copying.
  // The capacity of 0 shows that nothing was allocated either.
  EXPECT_FALSE(stream.Write(&byte, MemoryStream::kMaxCapacity));
  EXPECT_EQ(stream.GetCapacity(), 0);
  EXPECT_FALSE(stream.Write(&byte, -5));
  EXPECT_TRUE(stream.Write(&byte, 1));
  EXPECT_EQ(stream.GetSize(), 1);
}

TEST(CompressedBlock, EmptyContentGivesTheSixteenByteBlock) {
  MemoryStream empty;
  MemoryStream block;
  ASSERT_TRUE(block.Compress(empty));
  // The first eight bytes are the raw size, 0; the other eight are the zlib stream for no content.
  const std::uint8_t expected[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  ASSERT_EQ(block.GetSize(), 16);
  EXPECT_EQ(block.GetCapacity(), 16);
  EXPECT_EQ(block.GetPosition(), 0);
  EXPECT_EQ(std::memcmp(block.GetData(), expected, 16), 0);

  MemoryStream back;
  // These four bytes must vanish: unpacking an empty block is a success that empties the target,
  // not a failure.
  back.WriteInt32(3);
  EXPECT_TRUE(back.Decompress(block));
  EXPECT_EQ(back.GetSize(), 0);
}

TEST(CompressedBlock, IsTheRawSizeAndZlibDefaultStream) {
  std::vector<std::uint8_t> content;
  std::mt19937 random(5);
  // Two bytes in three come from a repeating run of eleven letters and the third is random, so the
  // data shrinks but not trivially. The fixed seed gives the same content on each run.
  for (int i = 0; i < 100000; ++i) content.push_back(i % 3 ? static_cast<std::uint8_t>('a' + i % 11) : random());
  MemoryStream source;
  source.Write(content.data(), static_cast<std::int64_t>(content.size()));
  MemoryStream block;
  ASSERT_TRUE(block.Compress(source));
  EXPECT_EQ(source.GetSize(), static_cast<std::int64_t>(content.size()));

  std::vector<std::uint8_t> zlibOut(compressBound(content.size()));
  // On entry this tells compress2 how much room there is; on return it holds the length actually
  // written.
  uLongf zlibSize = zlibOut.size();
  ASSERT_EQ(compress2(zlibOut.data(), &zlibSize, content.data(), content.size(), 6), Z_OK);
  std::int64_t rawSize = 0;
  std::memcpy(&rawSize, block.GetData(), 8);
  EXPECT_EQ(rawSize, static_cast<std::int64_t>(content.size()));
  ASSERT_EQ(block.GetSize(), static_cast<std::int64_t>(zlibSize) + 8);
  EXPECT_EQ(block.GetCapacity(), block.GetSize());
  EXPECT_EQ(std::memcmp(block.GetData() + 8, zlibOut.data(), zlibSize), 0);

  MemoryStream back;
  ASSERT_TRUE(back.Decompress(block));
  ASSERT_EQ(back.GetSize(), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(back.GetCapacity(), back.GetSize());
  EXPECT_EQ(back.GetPosition(), 0);
  EXPECT_EQ(std::memcmp(back.GetData(), content.data(), content.size()), 0);
}

// With eight bytes or fewer there is no zlib data after the size field. Decompress refuses such a
// block before it touches the target, so the four bytes already there survive.
TEST(CompressedBlock, BlocksOfEightBytesOrLessLeaveTheTargetAlone) {
  for (int length : {0, 1, 8}) {
    MemoryStream source;
    source.Write("\0\0\0\0\0\0\0\0", length);
    MemoryStream target;
    target.WriteInt32(42);
    EXPECT_FALSE(target.Decompress(source));
    EXPECT_EQ(target.GetSize(), 4);
  }
}

TEST(CompressedBlock, ARawSizeOffByOneGivesAnEmptyStream) {
  MemoryStream source;
  source.Write("some content, some content, some content", 40);
  MemoryStream block;
  ASSERT_TRUE(block.Compress(source));
  // The zlib data is intact and unpacks to 40 bytes, but the size field claims 39 or 41. Unlike a
  // block that is too short, this failure costs the target its old contents and its buffer.
  for (std::int64_t delta : {-1, 1}) {
    MemoryStream damaged;
    std::int64_t raw = 40 + delta;
    damaged.Write(&raw, 8);
    damaged.Write(block.GetData() + 8, block.GetSize() - 8);
    MemoryStream target;
    target.WriteInt32(1);
    EXPECT_FALSE(target.Decompress(damaged)) << delta;
    EXPECT_EQ(target.GetSize(), 0);
    EXPECT_EQ(target.GetCapacity(), 0);
    EXPECT_EQ(target.GetData(), nullptr);
  }
}

// Source and target are one object here, so neither call may drop the old bytes before it has
// finished reading them.
TEST(CompressedBlock, AStreamCanCompressAndDecompressItself) {
  MemoryStream stream;
  stream.Write("abcabcabcabcabc", 15);
  ASSERT_TRUE(stream.Compress(stream));
  ASSERT_TRUE(stream.Decompress(stream));
  ASSERT_EQ(stream.GetSize(), 15);
  EXPECT_EQ(std::memcmp(stream.GetData(), "abcabcabcabcabc", 15), 0);
}

}  // namespace
}  // namespace QEL
