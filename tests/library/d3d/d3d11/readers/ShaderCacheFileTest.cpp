/*
 * Writes the shader cache to a stream, reads it back, and checks that damaged copies are refused.
 * The cache is global: SetUp fills it, keeps the written bytes in a member and empties it again.
 * Tests then pass those bytes, whole or altered, to ReadBytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/core/MemoryStream.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderDefinition.h"

namespace QEL {
namespace {

std::vector<std::uint8_t> Bytes(const MemoryStream& stream) {
  return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

bool ReadBytes(const std::vector<std::uint8_t>& bytes) {
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, so the stream is rewound before it is read.
  stream.SetPosition(0);
  return ReadShaderCache(stream);
}

// Copies with memcpy because the fields after the presence byte are not aligned to 4. The caller
// keeps at + 4 within the vector.
void PutInt32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  std::memcpy(&bytes[at], &value, 4);
}

class ShaderCacheFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearShaderCache();
    ShaderDefinition defines;
    defines.SetDefine(u"D3D_GLOBAL_SHADOWS", true);
    AddShader(u"d3d11shader_surface.fx", u"VS", nullptr, nullptr);
    // The two entries differ in entry point and in defines, so a lookup has to match both.
    AddShader(u"d3d11shader_surface.fx", u"PS", &defines, nullptr);
    MemoryStream stream;
    ASSERT_TRUE(WriteShaderCache(stream));
    valid = Bytes(stream);
    // Emptied so that entries found later can only come from reading the bytes.
    ClearShaderCache();
  }
  void TearDown() override { ClearShaderCache(); }
  std::vector<std::uint8_t> valid;
};

TEST_F(ShaderCacheFile, AWrittenCacheReadsBack) {
  ASSERT_TRUE(ReadBytes(valid));
  EXPECT_EQ(GetShaderCacheCount(), 2);
  ShaderDefinition defines;
  defines.SetDefine(u"D3D_GLOBAL_SHADOWS", true);
  EXPECT_NE(FindShader(u"d3d11shader_surface.fx", u"PS", &defines), nullptr);
  EXPECT_NE(FindShader(u"d3d11shader_surface.fx", u"VS", nullptr), nullptr);
}

TEST_F(ShaderCacheFile, DamagedPayloadsAreRefusedWithoutReadingPastThem) {
  // Offsets: version 0, capacity 4, count 8, first presence byte 12, first file-name length 13.
  struct Case {
    const char* what;
    std::size_t at;
    std::int32_t value;
  };
  const Case cases[] = {
      {"version 806", 0, 806},         {"count above capacity", 8, 1 << 20},
      {"negative count", 8, -1},       {"huge capacity", 4, 0x7FFFFFFF},
      {"huge name length", 13, 0x7FFFFFF0}, {"negative name length", 13, -5},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = valid;
    PutInt32(bytes, c.at, c.value);
    EXPECT_FALSE(ReadBytes(bytes)) << c.what;
  }
  std::vector<std::uint8_t> small = valid;
  // Both numbers are small and plausible alone; it is their relation that is wrong.
  PutInt32(small, 4, 16);
  PutInt32(small, 8, 20);
  EXPECT_FALSE(ReadBytes(small)) << "capacity 16, count 20";
  // Tries lengths from 0 up to 13 bytes short of the whole. Adding 12 on the left avoids the
  // unsigned wrap that subtracting it from a short size would cause.
  for (std::size_t length = 0; length + 12 < valid.size(); ++length) {
    std::vector<std::uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(ReadBytes(cut)) << "cut at " << length;
  }
  EXPECT_LE(GetShaderCacheCount(), 2);
}

}  // namespace
}  // namespace QEL
