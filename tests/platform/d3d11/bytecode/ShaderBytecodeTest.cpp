/*
 * Checks the binary form of ShaderBytecode by serializing one filled-in sample and parsing the
 * result. The round trip shows that Parse restores what Serialize wrote, and the other tests feed
 * Parse shortened, altered or out-of-range input and expect false. All of them start from Sample,
 * so it has to stay valid: if Parse refused it for some other reason, the refusal tests would pass
 * without proving anything.
 */
#include "platform/d3d11/ShaderBytecode.h"

#include <gtest/gtest.h>

namespace D3D11Layer {
namespace {

// Sits inside the limits that the range test crosses. The last copy of the second storage entry
// ends exactly at the larger stride, 32 + 272 = 304.
ShaderBytecode Sample() {
  ShaderBytecode b;
  b.stage = ShaderStage::Pixel;
  b.glsl = "#version 450\nvoid main() {}\n";
  b.constants = {{0, 28, 99}, {4, 32, 2}};
  b.textures = {{64, 1, 0}, {65, 3, -1}};
  b.storage = {{'t', 0, 32, 0, 0, {}}, {'t', 1, 33, 300, 304, {{0, 0, 4}, {4, 16, 12}, {16, 32, 272}}}};
  b.images = {{0, 16}};
  b.inputs = {{"POSITION0", 0}, {"TEXCOORD0", 1}};
  return b;
}

TEST(ShaderBytecode, RoundTripsEveryTable) {
  const ShaderBytecode original = Sample();
  const std::vector<BYTE> bytes = original.Serialize();
  ShaderBytecode parsed;
  ASSERT_TRUE(ShaderBytecode::Parse(bytes.data(), bytes.size(), &parsed));
  EXPECT_EQ(parsed.stage, original.stage);
  EXPECT_EQ(parsed.glsl, original.glsl);
  ASSERT_EQ(parsed.constants.size(), 2u);
  EXPECT_EQ(parsed.constants[1].slot, 4u);
  EXPECT_EQ(parsed.constants[0].registers, 99u);
  ASSERT_EQ(parsed.textures.size(), 2u);
  EXPECT_EQ(parsed.textures[1].samplerSlot, -1);
  EXPECT_EQ(parsed.storage[0].registerClass, 't');
  ASSERT_EQ(parsed.storage[1].copies.size(), 3u);
  EXPECT_EQ(parsed.storage[1].hlslStride, 300u);
  EXPECT_EQ(parsed.storage[1].copies[2].size, 272u);
  EXPECT_EQ(parsed.images[0].glUnit, 16u);
  EXPECT_EQ(parsed.inputs[1].semantic, "TEXCOORD0");
  // Comparing the bytes again also covers the fields not checked one by one above.
  EXPECT_EQ(parsed.Serialize(), bytes);
}

TEST(ShaderBytecode, RefusesEveryTruncation) {
  const std::vector<BYTE> bytes = Sample().Serialize();
  ShaderBytecode parsed;
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(ShaderBytecode::Parse(bytes.data(), size, &parsed)) << size;
  // A null pointer is refused even with a plausible size.
  EXPECT_FALSE(ShaderBytecode::Parse(nullptr, bytes.size(), &parsed));
}

TEST(ShaderBytecode, RefusesAnyFlippedByte) {
  const std::vector<BYTE> bytes = Sample().Serialize();
  ShaderBytecode parsed;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::vector<BYTE> damaged = bytes;
    // XOR with a nonzero value changes the byte whatever it held, so no turn tests undamaged
    // input.
    damaged[i] ^= 0x41;
    EXPECT_FALSE(ShaderBytecode::Parse(damaged.data(), damaged.size(), &parsed)) << i;
  }
}

// Well-formed, correctly summed bytes whose tables point past the register files.
TEST(ShaderBytecode, RefusesRegistersOutOfRange) {
  // Each case breaks one field of a fresh sample. The slot cases use the first value past D3D11's
  // limits, for instance 14 where b0 to b13 exist. The copy cases overrun a stride: 16 + 285 = 301
  // against 300, and 300 + 12 = 312 against 304.
  struct Case {
    const char* what;
    void (*damage)(ShaderBytecode&);
  } cases[] = {
      {"b14", [](ShaderBytecode& b) { b.constants[0].slot = 14; }},
      {"t128", [](ShaderBytecode& b) { b.textures[0].textureSlot = 128; }},
      {"s16", [](ShaderBytecode& b) { b.textures[0].samplerSlot = 16; }},
      {"s-2", [](ShaderBytecode& b) { b.textures[0].samplerSlot = -2; }},
      {"u8", [](ShaderBytecode& b) { b.images[0].slot = 8; }},
      {"unit", [](ShaderBytecode& b) { b.textures[0].glUnit = 100000; }},
      {"class", [](ShaderBytecode& b) { b.storage[0].registerClass = 'x'; }},
      {"empty glsl", [](ShaderBytecode& b) { b.glsl.clear(); }},
      {"huge cbuffer", [](ShaderBytecode& b) { b.constants[0].registers = 1u << 20; }},
      {"copy past the element", [](ShaderBytecode& b) { b.storage[1].copies[2].size = 285; }},
      {"copy past the std430 element", [](ShaderBytecode& b) { b.storage[1].copies[1].glOffset = 300; }},
      {"copies without strides", [](ShaderBytecode& b) { b.storage[1].hlslStride = 0; }},
      {"stride beyond D3D's", [](ShaderBytecode& b) { b.storage[1].glStride = 4096; }},
  };
  for (const Case& c : cases) {
    ShaderBytecode b = Sample();
    // Damage comes before Serialize, so the bytes agree with themselves and only a check of the
    // values can refuse them.
    c.damage(b);
    const std::vector<BYTE> bytes = b.Serialize();
    ShaderBytecode parsed;
    EXPECT_FALSE(ShaderBytecode::Parse(bytes.data(), bytes.size(), &parsed)) << c.what;
  }
}

}  // namespace
}  // namespace D3D11Layer
