// BC7 encoding of a 2048x2048 photograph-like image and of the seven photographs of the
// shared data on all CPUs (Mpixel/s, and PSNR after decoding with the library's decoder;
// goals: 20 Mpixel/s on 16 CPUs, 40 dB on red, green and blue, on the photographs every
// one at least 40 dB and their mean at least 46 dB) and single-thread decoding of every
// block format (goal: 200 Mpixel/s).
// Baselines from the same run: encoding is set against copying the image through the same
// threads, decoding against widening the same number of 8-bit pixels to floats.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/image/texture/BlockDecoders.h"
#include "platform/bc7/BC7Compressor.h"

#include <png.h>

namespace {

// A multiple of 4, so the image splits into whole 4x4 blocks: 512 x 512 = 262,144 blocks of 16
// bytes, or one byte per pixel. CopyRows, Psnr and DecodeInput all rely on this size.
constexpr int kSize = 2048;

// The steady clock never runs backwards, so a change of the system time cannot distort the sums
// built from these differences.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Smooth colour gradients, film-grain noise, hard-edged shapes and an alpha ramp.
const std::vector<uint8_t>& TestImage() {
  // Built on the first call and shared by later ones. The fixed seed repeats the same random
  // sequence, so figures from different runs describe the same picture.
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::normal_distribution<float> grain(0.0f, 1.0f);
    struct Shape {
      float x, y, radius, colour[3];
      bool box;
    };
    std::vector<Shape> shapes;
    for (int i = 0; i < 60; ++i) {
      shapes.push_back({uniform(random) * kSize, uniform(random) * kSize, (0.02f + 0.1f * uniform(random)) * kSize,
                        {255 * uniform(random), 255 * uniform(random), 255 * uniform(random)}, uniform(random) < 0.5f});
    }
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        float fx = static_cast<float>(x) / kSize;
        float fy = static_cast<float>(y) / kSize;
        float v[4] = {128 + 100 * std::sin(fx * 6 + fy * 2), 128 + 90 * std::cos(fy * 5 - fx), 60 + 150 * fx * fy,
                      255 * fx};
        // A later shape overwrites the colour of an earlier one, so the last shape covering a
        // pixel wins. Alpha, v[3], is not touched and keeps its ramp from left to right.
        for (const Shape& s : shapes) {
          float dx = static_cast<float>(x) - s.x;
          float dy = static_cast<float>(y) - s.y;
          bool inside = s.box ? std::fabs(dx) < s.radius && std::fabs(dy) < s.radius * 0.6f
                              : dx * dx + dy * dy < s.radius * s.radius;
          if (inside) {
            // Inside a circle dy / radius lies between -1 and 1, so the shade runs from 0.6 at the
            // top to 1.0 at the bottom. A box reaches only 0.6 of its radius vertically, which
            // gives 0.68 to 0.92.
            float shade = 0.8f + 0.2f * dy / s.radius;
            for (int c = 0; c < 3; ++c) v[c] = s.colour[c] * shade;
          }
        }
        // One draw is shared by the three colours and a weaker one is added to each separately, so
        // the noise is mostly in brightness. Alpha gets none.
        float luminance = 2.0f * grain(random);
        for (int c = 0; c < 3; ++c) v[c] += luminance + 0.6f * grain(random);
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
        // The clamp has to come before the narrowing cast: a dark pixel pushed to -3 by the grain
        // would otherwise wrap to 253.
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, v[c]))));
      }
    }
    return pixels;
  }();
  return image;
}

// Fields not set here stay zero from the initialiser. The photograph benchmark starts from this
// record too and changes two fields for its sources without alpha.
bc7_enc_settings SystemSettings() {
  // The record the texture operations hand in for a source with alpha.
  bc7_enc_settings settings = {};
  for (bool& family : settings.mode_selection) family = true;
  for (int& iterations : settings.refineIterations) iterations = 2;
  settings.skip_mode2 = true;
  settings.fastSkipTreshold_mode1 = 12;
  settings.fastSkipTreshold_mode3 = 8;
  settings.fastSkipTreshold_mode7 = 8;
  settings.mode45_channel0 = 0;
  settings.refineIterations_channel = 2;
  settings.channels = 4;
  return settings;
}

// Calls body once for each index from 0 to count - 1, in no fixed order and from several threads
// at once, so bodies must not write to the same data. It returns only after joining the workers,
// which lets callers pass a context on their own stack. The threads are started anew on each call,
// and that cost falls inside the caller's timing.
void ThreadsFor(int count, void* context, void (*body)(void* context, int index)) {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0 when the count is unknown; without the floor of one, no
  // index would be run.
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      // The atomic increment gives each index to one worker, and a worker that finishes early
      // simply takes more. Each one stops after drawing an index past the end, so with 512 rows
      // and 16 workers the counter ends at 528.
      for (int i = next++; i < count; i = next++) body(context, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

struct CopyJob {
  const uint8_t* source;
  uint8_t* destination;
};

// A row here is a row of blocks, four pixel rows high: 2048 pixels x 4 bytes x 4 rows = 32,768
// bytes. Valid rows are therefore 0 to 511, and their ranges do not overlap, so the threads need
// no lock.
void CopyRows(void* context, int row) {
  const CopyJob& job = *static_cast<const CopyJob*>(context);
  size_t bytes = static_cast<size_t>(kSize) * 16;
  std::memcpy(job.destination + bytes * row, job.source + bytes * row, bytes);
}

// Decodes each block and compares channels first to first + channels - 1 with the source: 0 and 3
// select red, green and blue, 3 and 1 select alpha alone. Both buffers must hold a full kSize x
// kSize image.
double Psnr(const std::vector<uint8_t>& source, const std::vector<uint8_t>& blocks, int first, int channels) {
  double sum = 0;
  int wide = kSize / 4;
  for (int b = 0; b < wide * wide; ++b) {
    float pixels[16][4];
    QEL::DecodeBC7Block(&blocks[static_cast<size_t>(b) * 16], pixels);
    for (int i = 0; i < 16; ++i) {
      // Turns block and pixel numbers into a byte offset. Block 513 is in block row 1, column 1,
      // and its pixel 6 is in row 1, column 2 of the block; that is image row 5, column 6, at byte
      // (5 * 2048 + 6) * 4 = 40,984.
      const uint8_t* p = &source[((static_cast<size_t>(b / wide) * 4 + i / 4) * kSize + (b % wide) * 4 + i % 4) * 4];
      for (int c = first; c < first + channels; ++c) {
        // The decoded value is brought back to the 8-bit scale and rounded first, so the error is
        // counted in whole steps as an 8-bit image would show it.
        double d = std::lround(pixels[i][c] * 255.0f) - p[c];
        sum += d * d;
      }
    }
  }
  // The peak squared over the mean squared error, in decibels: if every sample were off by one
  // step the result would be about 48.1 dB. The floor under the sum keeps an exact match from
  // dividing by zero.
  return 10.0 * std::log10(255.0 * 255.0 * kSize * kSize * channels / std::max(sum, 1e-9));
}

void BM_BC7EncodeAllCpus(benchmark::State& state) {
  std::vector<uint8_t> image = TestImage();
  std::vector<uint8_t> blocks(static_cast<size_t>(kSize) * kSize);
  std::vector<uint8_t> copy(image.size());
  bc7_enc_settings settings = SystemSettings();
  rgba_surface surface{image.data(), kSize, kSize, kSize * 4};
  // The setting is made outside any object and outlasts this call, so it is cleared again after
  // the loop. The encoder then spreads its work through the same function as the copy it is
  // compared with.
  SetBC7ParallelFor(ThreadsFor);
  double encodeTime = 0, copyTime = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bool ok = CompressBlocksBC7(&surface, blocks.data(), &settings);
    encodeTime += Seconds(start);
    // SkipWithError does not leave the loop body; the copy below still runs in this round.
    if (!ok) state.SkipWithError("encoding refused");

    start = std::chrono::steady_clock::now();
    CopyJob job{image.data(), copy.data()};
    ThreadsFor(kSize / 4, &job, CopyRows);
    copyTime += Seconds(start);
    benchmark::DoNotOptimize(copy.data());
  }
  SetBC7ParallelFor(nullptr);
  // Pixels and times are both totals over all rounds, so the counters are averages weighted by
  // time. speed_vs_copy is a fraction of the copying speed: 10 ms of copying against 200 ms of
  // encoding gives 0.05.
  double megapixels = static_cast<double>(kSize) * kSize / 1e6 * static_cast<double>(state.iterations());
  state.counters["Mpixel_per_s"] = megapixels / encodeTime;
  state.counters["speed_vs_copy"] = copyTime / encodeTime;
  state.counters["cpus"] = std::thread::hardware_concurrency();
  // Quality is computed once, after the timing, from the blocks the last round left behind.
  state.counters["psnr_rgb_dB"] = Psnr(image, blocks, 0, 3);
  state.counters["psnr_alpha_dB"] = Psnr(image, blocks, 3, 1);
}

// The photographs of the shared data, RGBA8 rows; empty when they are not there.
struct Photo {
  // Photos() keeps only pictures whose width and height are multiples of 4; PsnrRgb and the row
  // copy depend on that.
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Loads on the first call and keeps the result. It is all or nothing: a folder counts only if all
// seven pictures load, otherwise its partial result is dropped and the next folder is tried, so
// the mean is never taken over a smaller set.
const std::vector<Photo>& Photos() {
  static const std::vector<Photo> photos = [] {
    std::vector<Photo> loaded;
    static const char* const kNames[] = {"city", "courtyard", "forest", "interior", "night", "sunrise", "sunset"};
    for (const char* folder : {VANTOR_SOURCE_DIR "/../shared/data/photos", VANTOR_SOURCE_DIR "/../../shared/data/photos"}) {
      for (const char* name : kNames) {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        const std::string path = std::string(folder) + "/" + name + ".png";
        if (!png_image_begin_read_from_file(&png, path.c_str())) break;
        // Must be set between the two read calls: libpng converts to this format, and
        // PNG_IMAGE_SIZE below computes the buffer size from it.
        png.format = PNG_FORMAT_RGBA;
        Photo photo{name, static_cast<int>(png.width), static_cast<int>(png.height),
                    std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
        // A row stride of 0 asks libpng for tightly packed rows, the layout that the surface
        // stride of width * 4 and PsnrRgb's indexing expect.
        if (!png_image_finish_read(&png, nullptr, photo.pixels.data(), 0, nullptr) || photo.width % 4 ||
            photo.height % 4)
          break;
        loaded.push_back(std::move(photo));
      }
      if (loaded.size() == std::size(kNames)) return loaded;
      loaded.clear();
    }
    return loaded;
  }();
  return photos;
}

// The same measure as Psnr, but with the photograph's own dimensions and always over red, green
// and blue.
double PsnrRgb(const Photo& photo, const std::vector<uint8_t>& blocks) {
  double sum = 0;
  const int wide = photo.width / 4;
  for (int b = 0; b < wide * (photo.height / 4); ++b) {
    float pixels[16][4];
    QEL::DecodeBC7Block(&blocks[static_cast<size_t>(b) * 16], pixels);
    for (int i = 0; i < 16; ++i) {
      const size_t x = static_cast<size_t>(b % wide) * 4 + i % 4, y = static_cast<size_t>(b / wide) * 4 + i / 4;
      const uint8_t* p = &photo.pixels[(y * photo.width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        double d = std::lround(pixels[i][c] * 255.0f) - p[c];
        sum += d * d;
      }
    }
  }
  const double samples = static_cast<double>(photo.width) * photo.height * 3;
  return 10.0 * std::log10(255.0 * 255.0 * samples / std::max(sum, 1e-9));
}

// The photographs at the settings the texture operations hand in for a source without
// alpha, on all CPUs: PSNR of red, green and blue per photograph, their mean and lowest,
// and the encoding speed against copying the same pixels through the same threads.
void BM_BC7EncodePhotos(benchmark::State& state) {
  const std::vector<Photo>& photos = Photos();
  if (photos.empty()) {
    state.SkipWithError("the photographs of ../shared/data/photos are missing");
    return;
  }
  bc7_enc_settings settings = SystemSettings();
  settings.fastSkipTreshold_mode7 = 0;
  settings.channels = 3;
  std::vector<std::vector<uint8_t>> blocks(photos.size());
  // Four bytes per pixel become one: a 1024 x 768 picture has 3,145,728 bytes of pixels and needs
  // 786,432 bytes of blocks.
  for (size_t i = 0; i < photos.size(); ++i) blocks[i].resize(photos[i].pixels.size() / 4);
  SetBC7ParallelFor(ThreadsFor);
  double encodeTime = 0, copyTime = 0, megapixels = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < photos.size(); ++i) {
      // Copied before the clock starts. Encoding and the baseline then read the same buffer.
      std::vector<uint8_t> source = photos[i].pixels;
      rgba_surface surface{source.data(), photos[i].width, photos[i].height, photos[i].width * 4};
      auto start = std::chrono::steady_clock::now();
      if (!CompressBlocksBC7(&surface, blocks[i].data(), &settings)) state.SkipWithError("encoding refused");
      encodeTime += Seconds(start);
      std::vector<uint8_t> copy(source.size());
      // Unlike CopyJob this carries the photograph, because the row length differs from picture to
      // picture. The lambda below captures nothing, as it must to convert to the plain function
      // pointer ThreadsFor takes.
      struct RowCopy {
        const Photo* photo;
        const uint8_t* source;
        uint8_t* destination;
      } job{&photos[i], source.data(), copy.data()};
      start = std::chrono::steady_clock::now();
      ThreadsFor(photos[i].height / 4, &job, [](void* context, int row) {
        const RowCopy& c = *static_cast<const RowCopy*>(context);
        const size_t bytes = static_cast<size_t>(c.photo->width) * 16;
        std::memcpy(c.destination + bytes * row, c.source + bytes * row, bytes);
      });
      copyTime += Seconds(start);
      benchmark::DoNotOptimize(copy.data());
      megapixels += static_cast<double>(photos[i].width) * photos[i].height / 1e6;
    }
  }
  SetBC7ParallelFor(nullptr);
  double sum = 0, lowest = 1e9;
  for (size_t i = 0; i < photos.size(); ++i) {
    const double psnr = PsnrRgb(photos[i], blocks[i]);
    state.counters["psnr_" + photos[i].name] = psnr;
    sum += psnr;
    lowest = std::min(lowest, psnr);
  }
  state.counters["psnr_mean_dB"] = sum / static_cast<double>(photos.size());
  state.counters["psnr_lowest_dB"] = lowest;
  state.counters["Mpixel_per_s"] = megapixels / encodeTime;
  state.counters["speed_vs_copy"] = copyTime / encodeTime;
}

// Decoding input: blocks of every mode a decoder distinguishes.
std::vector<uint8_t> DecodeInput(int format) {
  // 65,536 blocks of 16 bytes make 1 MiB for every format. The formats with 8-byte blocks read
  // only the first half.
  constexpr int kBlocks = 1 << 16;
  std::vector<uint8_t> blocks(static_cast<size_t>(kBlocks) * 16);
  std::mt19937 random(static_cast<uint32_t>(format));
  for (uint8_t& byte : blocks) byte = static_cast<uint8_t>(random());
  if (format == 6) {
    static constexpr uint8_t kModes[14] = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15};
    for (int b = 0; b < kBlocks; ++b) {
      uint8_t mode = kModes[b % 14];
      uint8_t& first = blocks[static_cast<size_t>(b) * 16];
      // BC6H marks its first two modes with two bits and the other twelve with five, so only those
      // low bits are replaced and the rest stay random. A byte of 183 becomes 181 for mode 1 and
      // 174 for mode 14. Purely random bits could also hit the reserved patterns.
      first = static_cast<uint8_t>(mode < 2 ? (first & ~3) | mode : (first & ~31) | mode);
    }
  } else if (format == 7) {
    // The encoder's own output: the mode mix of a real texture.
    std::vector<uint8_t> image(TestImage().begin(), TestImage().begin() + static_cast<size_t>(kSize) * 512 * 4);
    bc7_enc_settings settings = SystemSettings();
    // 2048 x 512 pixels are 512 x 128 = 65,536 blocks, exactly the size of the output buffer. This
    // height and kBlocks have to change together, or the encoder would write past the end or leave
    // random blocks.
    rgba_surface surface{image.data(), kSize, 512, kSize * 4};
    SetBC7ParallelFor(ThreadsFor);
    CompressBlocksBC7(&surface, blocks.data(), &settings);
    SetBC7ParallelFor(nullptr);
  }
  return blocks;
}

// Called for each block inside the timed loop, so the cost of the switch is part of the decoding
// time. Any format outside 1 to 6 is decoded as BC7.
void DecodeOne(int format, const uint8_t* block, float pixels[16][4]) {
  switch (format) {
    case 1: QEL::DecodeBC1Block(block, pixels); break;
    case 2: QEL::DecodeBC2Block(block, pixels); break;
    case 3: QEL::DecodeBC3Block(block, pixels); break;
    case 4: QEL::DecodeBC4Block(block, false, pixels); break;
    case 5: QEL::DecodeBC5Block(block, true, pixels); break;
    case 6: QEL::DecodeBC6HBlock(block, false, pixels); break;
    default: QEL::DecodeBC7Block(block, pixels); break;
  }
}

void BM_DecodeOneCpu(benchmark::State& state) {
  int format = static_cast<int>(state.range(0));
  std::vector<uint8_t> blocks = DecodeInput(format);
  size_t blockBytes = format == 1 || format == 4 ? 8 : 16;
  // Divides by 16 whatever the block size, so each format decodes 65,536 blocks and the baseline
  // widens the same number of pixels.
  size_t count = blocks.size() / 16;
  float pixels[16][4];
  double decodeTime = 0, widenTime = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (size_t b = 0; b < count; ++b) {
      DecodeOne(format, &blocks[b * blockBytes], pixels);
      // The same 16 pixels are overwritten for every block; this makes the compiler treat each
      // result as used instead of dropping the work.
      benchmark::DoNotOptimize(pixels);
    }
    decodeTime += Seconds(start);

    // The least a decoder does: 16 pixels of four bytes made floats.
    start = std::chrono::steady_clock::now();
    for (size_t b = 0; b < count; ++b) {
      // Sixteen RGBA pixels take 64 bytes, so the 1 MiB buffer holds only 16,384 such groups. The
      // remainder wraps the index, and block 16,384 reads from the start again instead of running
      // past the end.
      const uint8_t* bytes = &blocks[(b % (count / 4)) * 64];
      for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 4; ++c) pixels[i][c] = static_cast<float>(bytes[i * 4 + c]) * (1.0f / 255.0f);
      }
      benchmark::DoNotOptimize(pixels);
    }
    widenTime += Seconds(start);
  }
  double megapixels = static_cast<double>(count) * 16 / 1e6 * static_cast<double>(state.iterations());
  state.counters["Mpixel_per_s"] = megapixels / decodeTime;
  state.counters["speed_vs_widen"] = widenTime / decodeTime;
}

// Real time, because most of the work runs on other threads and the calling thread's CPU time
// would miss it.
BENCHMARK(BM_BC7EncodeAllCpus)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BC7EncodePhotos)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// 1 BC1, 2 BC2, 3 BC3, 4 BC4, 5 BC5 signed, 6 BC6H, 7 BC7.
BENCHMARK(BM_DecodeOneCpu)->DenseRange(1, 7)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
