/*
 * Checks the BC7 block compressor: which arguments it refuses, how it walks the source rows, which
 * block modes each setting permits, and whether a caller's parallel loop changes the output. The
 * tests start from settings with everything enabled, narrow them to what they examine, compress a
 * small generated image and read the mode from the first byte of each 16-byte block. The parallel
 * hook stays set between calls, so the test that installs one puts null back at its end.
 */
#include "platform/bc7/BC7Compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Turns on the mode families and gives the partition thresholds nonzero values, since a threshold
// of zero takes its mode out of the search. Callers then switch off what they do not want. The
// tests pass 3 or 4 channels here; 2 is a count the compressor must refuse.
bc7_enc_settings AllModes(int channels) {
  bc7_enc_settings settings = {};
  for (bool& family : settings.mode_selection) family = true;
  for (int& iterations : settings.refineIterations) iterations = 2;
  settings.skip_mode2 = false;
  settings.fastSkipTreshold_mode1 = 12;
  settings.fastSkipTreshold_mode3 = 8;
  settings.fastSkipTreshold_mode7 = 8;
  settings.mode45_channel0 = 0;
  settings.refineIterations_channel = 2;
  settings.channels = channels;
  return settings;
}

// Gradients, noise, hard-edged shapes and a varying alpha: every mode has blocks it suits.
std::vector<uint8_t> TestImage(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  // The fixed seed gives the same noise on each run, so the tests that count modes get repeatable
  // input.
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, so the noise runs from -4 to 3.
      int noise = static_cast<int>(seed >> 29) - 4;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      // Cells of 7 by 5 pixels do not line up with the 4x4 blocks, so hard edges fall inside
      // blocks.
      bool inside = ((x / 7) + (y / 5)) % 3 == 0;
      int r = inside ? 220 : x * 255 / width;
      int g = inside ? 30 : y * 255 / height;
      int b = inside ? 90 : (x + y) * 127 / (width + height);
      // The gradients start at 0, where noise of -4 would wrap to 252 without the clamp.
      p[0] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(b + noise, 0, 255));
      // Alternates by block column: x 0 to 3 is opaque, while x 4 to 7 has an alpha that grows by
      // 16 a row and is back at 0 on row 16.
      p[3] = static_cast<uint8_t>(x % 8 < 4 ? 255 : (y * 16) & 255);
    }
  }
  return pixels;
}

// Takes tightly packed rows and sizes that are multiples of 4. A block covers 4x4 pixels in 16
// bytes, so a 32x32 image gives 8 * 8 * 16 = 1024 bytes. A refusal fails the test but does not
// stop it.
std::vector<uint8_t> Compress(std::vector<uint8_t>& pixels, int width, int height, const bc7_enc_settings& settings) {
  std::vector<uint8_t> blocks(static_cast<size_t>(width / 4) * (height / 4) * 16);
  rgba_surface surface{pixels.data(), width, height, width * 4};
  EXPECT_TRUE(CompressBlocksBC7(&surface, blocks.data(), &settings));
  return blocks;
}

// The mode is the number of zero bits below the lowest set bit of the first byte: 0x40 is mode 6.
// A zero byte names no mode, and __builtin_ctz is undefined for 0, hence the separate -1.
int ModeOf(const uint8_t* block) { return block[0] ? __builtin_ctz(block[0]) : -1; }

// Each case spoils one argument of a valid 8x8 call, whose output would be four blocks or 64
// bytes. The 0xAB fill shows whether a refused call touched the destination.
TEST(BC7Compressor, RefusesBadArgumentsWithoutWriting) {
  std::vector<uint8_t> pixels = TestImage(8, 8);
  bc7_enc_settings good = AllModes(4);
  struct Case {
    const char* name;
    int width, height, stride, channels;
    bool nullPixels, nullDestination, nullSettings;
  } cases[] = {
      {"width not a multiple of 4", 6, 8, 32, 4, false, false, false},
      {"height not a multiple of 4", 8, 2, 32, 4, false, false, false},
      {"negative width", -4, 8, 32, 4, false, false, false},
      {"stride shorter than a row", 8, 8, 16, 4, false, false, false},
      {"negative stride", 8, 8, -32, 4, false, false, false},
      {"two channels", 8, 8, 32, 2, false, false, false},
      {"no pixels", 8, 8, 32, 4, true, false, false},
      {"no destination", 8, 8, 32, 4, false, true, false},
      {"no settings", 8, 8, 32, 4, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(64, 0xAB);
    rgba_surface surface{c.nullPixels ? nullptr : pixels.data(), c.width, c.height, c.stride};
    bc7_enc_settings settings = good;
    settings.channels = c.channels;
    EXPECT_FALSE(CompressBlocksBC7(&surface, c.nullDestination ? nullptr : out.data(),
                                   c.nullSettings ? nullptr : &settings));
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xAB));
  }
  // The pixel buffer only serves as a non-null destination here; the null surface is what must be
  // refused.
  EXPECT_FALSE(CompressBlocksBC7(nullptr, pixels.data(), &good));
  std::vector<uint8_t> out(16, 0xAB);
  // An empty image is no error: the call must succeed and write nothing, even with a stride of 0.
  rgba_surface empty{pixels.data(), 0, 0, 0};
  EXPECT_TRUE(CompressBlocksBC7(&empty, out.data(), &good));
  EXPECT_EQ(out, std::vector<uint8_t>(16, 0xAB));
}

// Compresses the same pixels from rows of 48 and of 32 bytes and expects equal blocks. A reader
// that ignored the stride would take its second row from byte 32, the grey padding of the first.
TEST(BC7Compressor, RespectsTheStrideAndWritesBlocksInRasterOrder) {
  // A 8x4 image inside rows of 12 pixels: the padding must not leak into the blocks.
  std::vector<uint8_t> padded(12 * 4 * 4, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 12; ++x) {
      uint8_t* p = &padded[(y * 12 + x) * 4];
      uint8_t value = x < 4 ? 0 : (x < 8 ? 255 : 128);
      p[0] = p[1] = p[2] = value;
      p[3] = 255;
    }
  }
  std::vector<uint8_t> tight(8 * 4 * 4);
  for (int y = 0; y < 4; ++y) std::memcpy(&tight[y * 32], &padded[y * 48], 32);
  bc7_enc_settings settings = AllModes(3);
  std::vector<uint8_t> fromPadded(32);
  std::vector<uint8_t> fromTight(32);
  rgba_surface paddedSurface{padded.data(), 8, 4, 48};
  rgba_surface tightSurface{tight.data(), 8, 4, 32};
  ASSERT_TRUE(CompressBlocksBC7(&paddedSurface, fromPadded.data(), &settings));
  ASSERT_TRUE(CompressBlocksBC7(&tightSurface, fromTight.data(), &settings));
  EXPECT_EQ(fromPadded, fromTight);
  // Black first, white second: the two blocks differ.
  EXPECT_NE(std::memcmp(fromTight.data(), fromTight.data() + 16, 16), 0);
}

// The family flags stand for modes 0 and 2, then 1, 3 and 7, then 4 and 5, then 6; skip_mode2 and
// the thresholds thin out a family. With nothing left to try, mode 6 is the expected fallback.
// Each allowed mode must win at least one of the 64 blocks, so the check also relies on the
// variety in TestImage.
TEST(BC7Compressor, UsesEveryModeTheSettingsAllowAndNoOther) {
  const int size = 32;
  std::vector<uint8_t> pixels = TestImage(size, size);
  struct Case {
    const char* name;
    bool families[4];
    bool skipMode2;
    int threshold1, threshold3, threshold7;
    std::vector<int> allowed;
  } cases[] = {
      {"three subsets", {true, false, false, false}, false, 12, 8, 8, {0, 2}},
      {"three subsets without mode 2", {true, false, false, false}, true, 12, 8, 8, {0}},
      {"two subsets", {false, true, false, false}, false, 12, 8, 8, {1, 3, 7}},
      {"two subsets, mode 7 skipped", {false, true, false, false}, false, 12, 8, 0, {1, 3}},
      {"separate alpha", {false, false, true, false}, false, 12, 8, 8, {4, 5}},
      {"single subset", {false, false, false, true}, false, 12, 8, 8, {6}},
      {"none at all", {false, false, false, false}, false, 12, 8, 8, {6}},
      {"two subsets with no partition to try", {false, true, false, false}, false, 0, 0, 0, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bc7_enc_settings settings = AllModes(4);
    std::memcpy(settings.mode_selection, c.families, sizeof c.families);
    settings.skip_mode2 = c.skipMode2;
    settings.fastSkipTreshold_mode1 = c.threshold1;
    settings.fastSkipTreshold_mode3 = c.threshold3;
    settings.fastSkipTreshold_mode7 = c.threshold7;
    std::vector<uint8_t> blocks = Compress(pixels, size, size, settings);
    std::vector<int> used(8, 0);
    for (size_t b = 0; b < blocks.size(); b += 16) {
      int mode = ModeOf(&blocks[b]);
      // Stops the test before a block without a mode would index the counters with -1.
      ASSERT_GE(mode, 0);
      used[mode]++;
    }
    for (int mode = 0; mode < 8; ++mode) {
      bool allowed = std::find(c.allowed.begin(), c.allowed.end(), mode) != c.allowed.end();
      if (allowed) {
        EXPECT_GT(used[mode], 0) << "allowed mode " << mode << " never chosen";
      } else {
        EXPECT_EQ(used[mode], 0) << "mode " << mode;
      }
    }
  }
}

// Leaves only the family of modes 4 and 5 on, whose blocks carry a channel rotation. The first
// channel is a lower bound for it, so starting at 3 leaves rotation 3 as the only choice.
TEST(BC7Compressor, RotationSearchStartsAtTheFirstChannel) {
  const int size = 32;
  std::vector<uint8_t> pixels = TestImage(size, size);
  for (int first = 0; first < 4; ++first) {
    SCOPED_TRACE(first);
    bc7_enc_settings settings = AllModes(4);
    settings.mode_selection[0] = settings.mode_selection[1] = settings.mode_selection[3] = false;
    settings.mode45_channel0 = first;
    std::vector<uint8_t> blocks = Compress(pixels, size, size, settings);
    for (size_t b = 0; b < blocks.size(); b += 16) {
      int mode = ModeOf(&blocks[b]);
      ASSERT_TRUE(mode == 4 || mode == 5);
      // The two rotation bits follow the mode bit: in mode 5 they are bits 6 and 7, so a first
      // byte of 0xA0 gives 2.
      int rotation = (blocks[b] >> (mode + 1)) & 3;
      EXPECT_GE(rotation, first);
    }
  }
}

std::atomic<int> gHookCalls{0};

// Runs body once for each index below count, in no fixed order, on four threads that draw from a
// shared counter. The join must come before the return, because the threads use the locals by
// reference and the caller needs the work finished.
void ThreadedFor(int count, void* context, void (*body)(void* context, int index)) {
  gHookCalls++;
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = next++; i < count; i = next++) body(context, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

TEST(BC7Compressor, ParallelHookGivesTheSerialResult) {
  const int width = 64;
  const int height = 48;
  std::vector<uint8_t> pixels = TestImage(width, height);
  bc7_enc_settings settings = AllModes(4);
  SetBC7ParallelFor(nullptr);
  std::vector<uint8_t> serial = Compress(pixels, width, height, settings);
  SetBC7ParallelFor(ThreadedFor);
  gHookCalls = 0;
  std::vector<uint8_t> parallel = Compress(pixels, width, height, settings);
  SetBC7ParallelFor(nullptr);
  // Without this count, a hook that was never called would pass the comparison too.
  EXPECT_EQ(gHookCalls.load(), 1);
  EXPECT_EQ(parallel, serial);
}

}  // namespace
