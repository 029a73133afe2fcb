// Damaged packed files and compressed blocks: every one must be refused cleanly, without
// reading past the data or allocating what a header merely claims.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"

namespace QEL {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kMagic = PackedMagic("vntf");

Bytes SampleContent() {
  Bytes content;
  std::mt19937 random(7);
  // The fixed seed gives the same bytes on each run. Every fifth byte is random and the rest
  // repeat letters, so the content compresses but still leaves a block long enough to cut and
  // damage.
  for (int i = 0; i < 6000; ++i) content.push_back(i % 5 == 0 ? static_cast<std::uint8_t>(random()) : 'a' + i % 7);
  return content;
}

// The block starts with the raw size as a 64-bit integer, followed by the compressed data. Tests
// that damage one or the other rely on this boundary at byte 8.
Bytes BlockOf(const Bytes& content) {
  MemoryStream source;
  source.Write(content.data(), static_cast<std::int64_t>(content.size()));
  MemoryStream block;
  EXPECT_TRUE(block.Compress(source));
  return Bytes(block.GetData(), block.GetData() + block.GetSize());
}

template <typename T>
void Put(Bytes& bytes, std::size_t offset, T value) {
  // Copying works at offsets that are not aligned for the type, such as the 64-bit size at 12. The
  // caller must make sure that the value fits within the bytes.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

class PackedReaders : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side out of each other's files.
    // Leftovers under the same name are cleared first.
    folder = std::filesystem::path(testing::TempDir()) /
             ("vantor_readers_" + std::to_string(::getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  String Store(const Bytes& bytes) {
    std::filesystem::path file = folder / "damaged.vnt";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return String::FromUtf8(file.c_str());
  }

  Bytes PackedFile(const Bytes& payload, std::uint32_t compression = 1) {
    Bytes file(20);
    Put(file, 0, kMagic);
    Put(file, 4, std::uint32_t{1});
    Put(file, 8, compression);
    // The total covers the 20 header bytes as well as the payload.
    Put(file, 12, static_cast<std::uint64_t>(20 + payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
  }

  // Returns -1 when the file was read after all, so that an unexpected success differs from every
  // error the tests compare with. The stream is destroyed before that, as no caller needs it.
  std::int32_t ReadError(const Bytes& bytes) {
    File file;
    MemoryStream* stream = file.ReadPacked(Store(bytes), kMagic);
    if (stream) stream->Destroy();
    return stream ? -1 : file.GetError();
  }

  std::filesystem::path folder;
};

TEST_F(PackedReaders, TheIntactFileReads) {
  Bytes content = SampleContent();
  MemoryStream* stream = ReadPackedFile(Store(PackedFile(BlockOf(content))), kMagic);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->GetSize(), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(std::memcmp(stream->GetData(), content.data(), content.size()), 0);
  stream->Destroy();
}

TEST_F(PackedReaders, TruncatedFilesAreRefusedAsTruncated) {
  Bytes whole = PackedFile(BlockOf(SampleContent()));
  // The lengths sit around the end of the 20-byte header and around 32 bytes, the smallest size
  // that is not refused for its length alone. The header still claims the full size in every cut
  // that contains it.
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{19}, std::size_t{20},
                             std::size_t{31}, std::size_t{32}, std::size_t{40}, whole.size() / 2, whole.size() - 1}) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(ReadError(cut), File::ErrorTruncated) << length;
  }
}

TEST_F(PackedReaders, TotalSizesThatDisagreeWithTheLengthAreRefused) {
  Bytes whole = PackedFile(BlockOf(SampleContent()));
  std::uint64_t length = whole.size();
  // One more, one less and the bare header size test for an exact match. Adding 2^32 leaves the
  // low 32 bits correct, so a comparison in 32 bits would let it through; 2^63 and all ones turn
  // negative when taken as signed.
  const std::uint64_t claims[] = {length + 1, length - 1, 0, 20, length + (std::uint64_t{1} << 32),
                                  std::uint64_t{1} << 63, ~std::uint64_t{0}};
  for (std::uint64_t claimed : claims) {
    Bytes damaged = whole;
    Put(damaged, 12, claimed);
    EXPECT_EQ(ReadError(damaged), File::ErrorTruncated) << claimed;
  }
}

TEST_F(PackedReaders, BlocksWithImpossibleRawSizesAreRefusedWithoutAllocating) {
  Bytes content = SampleContent();
  Bytes block = BlockOf(content);
  std::int64_t raw = static_cast<std::int64_t>(content.size());
  // A raw size only one too large or too small has to fail as well, not just the absurd ones.
  for (std::int64_t claimed : {raw + 1, raw - 1, std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 31,
                               std::int64_t{1} << 40, INT64_MAX, INT64_MIN}) {
    Bytes damaged = block;
    Put(damaged, 0, claimed);
    EXPECT_EQ(ReadError(PackedFile(damaged)), File::ErrorMemory) << claimed;

    MemoryStream source;
    source.Write(damaged.data(), static_cast<std::int64_t>(damaged.size()));
    MemoryStream target;
    // Gives the target some content first, so the zero size and capacity below show that a failed
    // call also drops what was there before.
    target.WriteInt32(5);
    EXPECT_FALSE(target.Decompress(source)) << claimed;
    EXPECT_EQ(target.GetSize(), 0);
    EXPECT_EQ(target.GetCapacity(), 0);
  }
}

TEST_F(PackedReaders, BlocksCutAtAnyPointAreRefused) {
  Bytes content = SampleContent();
  Bytes block = BlockOf(content);
  // Starts with a single byte of compressed data after the raw size. It moves byte by byte up to
  // 40, where the stream's beginning is cut, then in steps of 97 to keep the test short.
  for (std::size_t length = 9; length < block.size(); length += (length < 40 ? 1 : 97)) {
    MemoryStream source;
    source.Write(block.data(), static_cast<std::int64_t>(length));
    MemoryStream target;
    EXPECT_FALSE(target.Decompress(source)) << length;
    EXPECT_EQ(target.GetSize(), 0) << length;
  }
}

TEST_F(PackedReaders, DamagedBlockBytesNeverYieldOtherContent) {
  Bytes content = SampleContent();
  Bytes block = BlockOf(content);
  std::mt19937 random(11);
  for (int trial = 0; trial < 400; ++trial) {
    Bytes damaged = block;
    int flips = 1 + trial % 4;
    for (int i = 0; i < flips; ++i) {
      // Spares the first 8 bytes, as the raw size has a test of its own.
      std::size_t at = 8 + random() % (damaged.size() - 8);
      // The value is between 1 and 255, so each flip really changes its byte.
      damaged[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
    }
    MemoryStream source;
    source.Write(damaged.data(), static_cast<std::int64_t>(damaged.size()));
    MemoryStream target;
    // Success is allowed if the content is still right; two flips on the same byte, for example,
    // can cancel each other out.
    if (target.Decompress(source)) {
      ASSERT_EQ(target.GetSize(), static_cast<std::int64_t>(content.size())) << trial;
      EXPECT_EQ(std::memcmp(target.GetData(), content.data(), content.size()), 0) << trial;
    } else {
      EXPECT_EQ(target.GetSize(), 0) << trial;
    }
  }
}

TEST_F(PackedReaders, RandomBytesAreRefused) {
  std::mt19937 random(3);
  for (std::size_t length : {std::size_t{5}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{200},
                             std::size_t{5000}}) {
    Bytes noise(length);
    for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
    EXPECT_NE(ReadError(noise), -1) << length;

    Bytes payload(length);
    for (std::uint8_t& byte : payload) byte = static_cast<std::uint8_t>(random());
    // Five random bytes make a file of 25, below the minimum of 32, so it counts as truncated.
    // With 31 the file has 51 bytes and a valid header, and the failure comes from the block
    // instead.
    EXPECT_EQ(ReadError(PackedFile(payload)), length + 20 < 32 ? File::ErrorTruncated : File::ErrorMemory) << length;

    MemoryStream source;
    source.Write(payload.data(), static_cast<std::int64_t>(payload.size()));
    MemoryStream target;
    target.Decompress(source);
    // Deflate cannot expand data by more than about 1032 to 1, so the target's size stays bounded
    // by the input, whatever raw size the random bytes claim.
    EXPECT_LE(target.GetSize(), static_cast<std::int64_t>(payload.size()) * 1032 + 1024);
  }
}

TEST_F(PackedReaders, StringRecordsClaimingMoreThanTheStreamFail) {
  // One byte follows the length, too little even for a claim of 1. The largest claims would
  // overflow 32 bits if a byte count were worked out from them carelessly.
  for (std::int32_t claimed : {1, 100, 0x3FFFFFFF, 0x7FFFFFFF}) {
    MemoryStream stream;
    stream.WriteInt32(claimed);
    stream.WriteUInt8(0x41);
    stream.SetPosition(0);
    String text(u"old");
    EXPECT_FALSE(text.Read(stream)) << claimed;
    // A failed read leaves the string empty and does not bring back the old text.
    EXPECT_TRUE(text.IsEmpty());
  }
}

}  // namespace
}  // namespace QEL
