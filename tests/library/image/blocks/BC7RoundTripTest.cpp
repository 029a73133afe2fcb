// The encoder's blocks decoded again by the library's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library/image/texture/BlockDecoders.h"
#include "platform/bc7/BC7Compressor.h"

#include <png.h>

namespace {

// Builds the settings shared by the tests: four mode families on, two refinement passes, mode 2
// skipped. Clearing the structure first keeps fields not set here at zero. Only four-channel
// settings give mode 7 a threshold above zero, as that mode carries alpha. Some tests change
// single fields of the copy they get.
bc7_enc_settings Profile(int channels) {
  bc7_enc_settings settings = {};
  for (bool& family : settings.mode_selection) family = true;
  for (int& iterations : settings.refineIterations) iterations = 2;
  settings.skip_mode2 = true;
  settings.fastSkipTreshold_mode1 = 12;
  settings.fastSkipTreshold_mode3 = 8;
  settings.fastSkipTreshold_mode7 = channels == 4 ? 8 : 0;
  settings.mode45_channel0 = 0;
  settings.refineIterations_channel = 2;
  settings.channels = channels;
  return settings;
}

// Four bytes per pixel in the order red, green, blue, alpha, with rows packed without padding; the
// vector holds width * height * 4 bytes.
struct Image {
  int width;
  int height;
  std::vector<uint8_t> pixels;
};

// Smooth gradients, mild noise, hard-edged shapes of other colours and an alpha ramp
// with a cut-out.
Image Synthetic(int width, int height) {
  Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  uint32_t seed = 99;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so noise runs from -1 to 0.875 and, doubled below, moves a
      // channel by at most 2.
      float noise = static_cast<float>(seed >> 28) / 8.0f - 1.0f;
      float fx = static_cast<float>(x) / width;
      float fy = static_cast<float>(y) / height;
      float rgb[3] = {40 + 180 * fx, 200 - 150 * fy, 90 + 60 * std::sin(6 * fx + 3 * fy)};
      int dx = x - width / 3;
      int dy = y - height / 2;
      // A disc around (width / 3, height / 2) with a radius of width / 5. Its hard edge runs
      // through blocks and forces two colour groups into one block.
      if (dx * dx + dy * dy < width * width / 25) {
        rgb[0] = 250;
        rgb[1] = 210;
        rgb[2] = 20;
      } else if (x > width * 2 / 3 && y < height / 3) {
        rgb[0] = 20;
        rgb[1] = 40 + 100 * fy;
        rgb[2] = 230;
      }
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
      // lround returns a long, so the limits are long as well; clamping comes before the cast,
      // which would wrap.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(std::lround(rgb[c] + 2 * noise), 0L, 255L));
      // The lower left corner is fully transparent. Elsewhere alpha falls from 255 on the left to
      // about 128 on the right.
      p[3] = static_cast<uint8_t>(y > height * 3 / 4 && x < width / 4 ? 0 : std::lround(255 * (1 - 0.5f * fx)));
    }
  }
  return image;
}

// Compresses an image into 16 bytes per 4 x 4 block. Both sides must be multiples of 4, as the
// division would otherwise leave the buffer too small for the partial blocks. The surface only
// borrows the pixels, with a stride of width * 4 bytes.
std::vector<uint8_t> Encode(Image& image, const bc7_enc_settings& settings) {
  std::vector<uint8_t> blocks(static_cast<size_t>(image.width / 4) * (image.height / 4) * 16);
  rgba_surface surface{image.pixels.data(), image.width, image.height, image.width * 4};
  EXPECT_TRUE(CompressBlocksBC7(&surface, blocks.data(), &settings));
  return blocks;
}

// Reverses Encode, taking the blocks row by row from the top left. Decoded channels from 0 to 1
// are scaled by 255 and rounded to bytes, so the result can be compared directly with the source.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& blocks, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (int by = 0; by < height / 4; ++by) {
    for (int bx = 0; bx < width / 4; ++bx) {
      float decoded[16][4];
      QEL::DecodeBC7Block(&blocks[(static_cast<size_t>(by) * (width / 4) + bx) * 16], decoded);
      for (int i = 0; i < 16; ++i) {
        // Entry i lies in row i / 4 and column i % 4 of its block: entry 6 of the second block in
        // the first row is pixel (6, 1).
        uint8_t* p = &pixels[((static_cast<size_t>(by) * 4 + i / 4) * width + bx * 4 + i % 4) * 4];
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(std::lround(decoded[i][c] * 255.0f));
      }
    }
  }
  return pixels;
}

// Signal-to-noise ratio in decibels over a range of channels, such as 0 and 3 for colour or 3 and
// 1 for alpha. An average squared error of 1 gives about 48.1 dB. Identical input gives 99, since
// the division would have no finite result. Both vectors must have the same length.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int firstChannel, int channels) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    for (int c = firstChannel; c < firstChannel + channels; ++c) {
      double d = static_cast<double>(a[i + c]) - b[i + c];
      sum += d * d;
      ++count;
    }
  }
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * count / sum);
}

TEST(BC7RoundTrip, FullProfilesReachTheirQuality) {
  Image image = Synthetic(64, 64);
  // The encoder gets a mutable pointer to the pixels, so a copy is kept to show at the end that it
  // wrote nothing there.
  Image source = image;

  std::vector<uint8_t> rgba = Decode(Encode(image, Profile(4)), 64, 64);
  EXPECT_GE(Psnr(source.pixels, rgba, 0, 3), 42.0);
  EXPECT_GE(Psnr(source.pixels, rgba, 3, 1), 42.0);

  std::vector<uint8_t> rgb = Decode(Encode(image, Profile(3)), 64, 64);
  EXPECT_GE(Psnr(source.pixels, rgb, 0, 3), 42.0);
  // Three channels: the source's alpha is ignored and every pixel decodes opaque.
  for (size_t i = 3; i < rgb.size(); i += 4) ASSERT_EQ(rgb[i], 255) << i / 4;
  EXPECT_EQ(image.pixels, source.pixels);
}

// The seven photographs of the shared data, opaque; empty when they are not there.
std::vector<Image> Photographs() {
  static const char* const kNames[] = {"city", "courtyard", "forest", "interior", "night", "sunrise", "sunset"};
  std::vector<Image> photos;
  // A folder counts only if it yields all seven pictures. The first one that is missing,
  // unreadable or not a multiple of 4 on both sides ends that folder, and the next one starts from
  // an empty list, so the quality limits are never measured on part of the set.
  for (const char* folder : {VANTOR_PHOTO_FOLDERS, VANTOR_PHOTO_FOLDERS_UP}) {
    for (const char* name : kNames) {
      png_image png{};
      png.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_file(&png, (std::string(folder) + "/" + name + ".png").c_str())) break;
      // The format has to be set before PNG_IMAGE_SIZE is used, since the buffer size is worked
      // out from it.
      png.format = PNG_FORMAT_RGBA;
      Image photo{static_cast<int>(png.width), static_cast<int>(png.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
      if (!png_image_finish_read(&png, nullptr, photo.pixels.data(), 0, nullptr) || photo.width % 4 || photo.height % 4)
        break;
      photos.push_back(std::move(photo));
    }
    if (photos.size() == std::size(kNames)) return photos;
    photos.clear();
  }
  return photos;
}

// Calls body once for each index from 0 to count - 1. The threads draw indices from one atomic
// counter, so a slow index does not hold up the others. Joining before the return keeps context
// and the captured locals valid for as long as they are used.
void AllThreads(int count, void* context, void (*body)(void* context, int index)) {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
  // started.
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
    threads.emplace_back([&] {
      for (int i = next++; i < count; i = next++) body(context, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// Foliage, sky gradients, architecture and a dark scene at the settings the texture
// operations use for a source without alpha. Endpoints only rounded to their nearest
// stored values, or partitions left out on their estimates alone, come to a mean near
// 45.4 dB and 38.8 on the foliage.
TEST(BC7RoundTrip, PhotographsReachTheirQuality) {
  std::vector<Image> photos = Photographs();
  // Skipping returns from the test here, before the parallel function is installed.
  if (photos.empty()) GTEST_SKIP() << "the photographs of the shared data are not there";
  SetBC7ParallelFor(AllThreads);
  double sum = 0;
  for (Image& photo : photos) {
    const Image source = photo;
    const double psnr = Psnr(source.pixels, Decode(Encode(photo, Profile(3)), photo.width, photo.height), 0, 3);
    // EXPECT does not leave the test on failure, so the loop finishes and the parallel function is
    // removed again below.
    EXPECT_GE(psnr, 39.0);
    sum += psnr;
  }
  SetBC7ParallelFor(nullptr);
  EXPECT_GE(sum / static_cast<double>(photos.size()), 46.0);
}

TEST(BC7RoundTrip, EveryModeFamilyEncodesFaithfully) {
  Image image = Synthetic(32, 32);
  struct Case {
    const char* name;
    int family;
    int channels;
    double minimum;
  } cases[] = {
      {"modes 0 and 2, RGB", 0, 3, 38.0},     {"modes 1, 3 and 7, RGB", 1, 3, 40.0},
      {"modes 1, 3 and 7, RGBA", 1, 4, 37.0}, {"modes 4 and 5, RGBA", 2, 4, 36.0},
      {"mode 6, RGBA", 3, 4, 35.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bc7_enc_settings settings = Profile(c.channels);
    // Exactly one family stays on, so a weak mode cannot hide behind a better one.
    for (int f = 0; f < 4; ++f) settings.mode_selection[f] = f == c.family;
    // Family 0 holds modes 0 and 2, so mode 2, which the profile skips, is allowed here.
    settings.skip_mode2 = false;
    std::vector<uint8_t> decoded = Decode(Encode(image, settings), 32, 32);
    // With three channels the blocks decode opaque while the source has an alpha ramp, so alpha is
    // left out of the comparison.
    EXPECT_GE(Psnr(image.pixels, decoded, 0, c.channels == 4 ? 4 : 3), c.minimum);
  }
}

TEST(BC7RoundTrip, MoreRefinementNeverHurtsMuch) {
  Image image = Synthetic(32, 32);
  bc7_enc_settings none = Profile(4);
  for (int& iterations : none.refineIterations) iterations = 0;
  none.refineIterations_channel = 0;
  bc7_enc_settings many = Profile(4);
  for (int& iterations : many.refineIterations) iterations = 8;
  many.refineIterations_channel = 8;
  double without = Psnr(image.pixels, Decode(Encode(image, none), 32, 32), 0, 4);
  double with = Psnr(image.pixels, Decode(Encode(image, many), 32, 32), 0, 4);
  // Quality may fall by 0.1 dB at most between no passes and eight.
  EXPECT_GE(with, without - 0.1);
}

TEST(BC7RoundTrip, FlatAndTwoColourBlocksComeBackAlmostExactly) {
  struct Case {
    const char* name;
    uint8_t left[4];
    uint8_t right[4];
  } cases[] = {
      {"black", {0, 0, 0, 255}, {0, 0, 0, 255}},
      {"white", {255, 255, 255, 255}, {255, 255, 255, 255}},
      {"odd grey, half alpha", {127, 127, 127, 128}, {127, 127, 127, 128}},
      {"uneven colour", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"transparent", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"red beside blue", {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"opaque beside clear", {200, 100, 50, 255}, {10, 20, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image{4, 4, std::vector<uint8_t>(64)};
    // The two left columns take one colour and the two right columns the other, so a single block
    // has to hold both.
    for (int i = 0; i < 16; ++i) std::memcpy(&image.pixels[i * 4], i % 4 < 2 ? c.left : c.right, 4);
    std::vector<uint8_t> decoded = Decode(Encode(image, Profile(4)), 4, 4);
    // The bytes are promoted to int before the subtraction, so a negative difference survives
    // until abs.
    for (size_t i = 0; i < decoded.size(); ++i) EXPECT_LE(std::abs(decoded[i] - image.pixels[i]), 2) << i;
  }
}

TEST(BC7RoundTrip, HardContentStaysBounded) {
  // Content no mode fits well still has to come back as the best approximation, not garbage.
  struct Case {
    const char* name;
    // Gives channel c of pixel (x, y); noise is a fresh random word. Lambdas without captures
    // convert to this plain pointer. In the checkerboard the condition reads as (c == 3 or x + y
    // odd), which keeps alpha at 255.
    uint8_t (*pixel)(int x, int y, int c, uint32_t noise);
    // Lowest accepted ratio in decibels. The 14 dB for white noise allow a typical error of about
    // 51 levels, because sixteen unrelated colours do not fit one block.
    double minimum;
  } cases[] = {
      {"white noise", [](int, int, int, uint32_t noise) { return static_cast<uint8_t>(noise >> 24); }, 14.0},
      {"one-pixel checkerboard",
       [](int x, int y, int c, uint32_t) { return static_cast<uint8_t>(c == 3 || (x + y) % 2 ? 255 : 0); }, 45.0},
      {"noisy alpha over flat colour",
       [](int, int, int c, uint32_t noise) { return static_cast<uint8_t>(c == 3 ? noise >> 24 : 90); }, 35.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image{16, 16, std::vector<uint8_t>(16 * 16 * 4)};
    uint32_t seed = 5;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        for (int ch = 0; ch < 4; ++ch) {
          // The seed advances for each channel, so the channels of a noisy pixel are not copies of
          // one another.
          seed = seed * 1664525u + 1013904223u;
          image.pixels[(y * 16 + x) * 4 + ch] = c.pixel(x, y, ch, seed);
        }
      }
    }
    std::vector<uint8_t> decoded = Decode(Encode(image, Profile(4)), 16, 16);
    EXPECT_GE(Psnr(image.pixels, decoded, 0, 4), c.minimum);
  }
}

}  // namespace
