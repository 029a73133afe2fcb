// The concrete textures against plain loops doing the same per-pixel work in the same run: a
// noise bake through the bake routine the texture thread runs, against the fractal noise of
// the same parameter record written pixel by pixel; and the bitmap texture's raw samples on its
// 8-bit path (against a bilinear loop over the same pixel words through the same tone table)
// and its float path (against the bitmap's own sample and three powers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BenchDocument.h"
#include "library/data/Noise.h"
#include "library/image/Bitmap.h"
#include "library/shading/TextureBitmap.h"
#include "library/shading/TextureNoise.h"

namespace {

using QEL::Bitmap;
using QEL::Color;

// Two groups of benchmarks share one pattern: time a plain loop, time the texture, and report the
// texture's time with the ratio of the two. NoiseBake fills one image through Fractal2D and
// another through BakeImage. The bitmap benchmarks prepare an ImageTexture and hand
// CompareSampling a lambda as the baseline, and both sides then read the same list from
// Coordinates. Every texture lives in a document local to its benchmark.
constexpr std::int32_t kBakeSide = 1024;
constexpr std::int32_t kImageSide = 2048;
constexpr std::int32_t kSamples = 4000000;
// Must stay a power of two, because CompareSampling wraps its index with a bit mask.
constexpr std::int32_t kCoordinates = 1 << 20;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RegisterTextures() {
  QEL::Noise::RegisterTemplate();
  QEL::RegisterClass(u"Texture", u"Texture", QEL::Texture::kClassId, -1, QEL::Texture::NewObject,
                     QEL::Texture::BuildAttributeTemplate);
  QEL::RegisterClass(u"TextureNoise", u"Noise Texture", QEL::TextureNoise::kClassId, 0x7005,
                     QEL::TextureNoise::NewObject, QEL::TextureNoise::BuildAttributeTemplate);
  QEL::RegisterClass(u"TextureBitmap", u"Bitmap Texture", QEL::TextureBitmap::kClassId, 0x7000,
                     QEL::TextureBitmap::NewObject, QEL::TextureBitmap::BuildAttributeTemplate);
}

template <typename Kind>
Kind* AddTexture(BenchDocument& document) {
  // Create can yield null; the texture joins the document's library only if it exists, and callers
  // check the result.
  Kind* texture = Kind::Create(&document);
  if (texture) document.GetClassLibrary()->AddObject(texture, nullptr);
  return texture;
}

// Filter type 0 is the plain sample the baseline takes; the default box filter samples nine
// times per pixel and is measured beside it.
void NoiseBake(benchmark::State& state, std::int32_t filterType) {
  BenchProgram& program = StartBenchProgram(RegisterTextures);
  BenchDocument document;
  program.document = &document;
  QEL::TextureNoise* texture = AddTexture<QEL::TextureNoise>(document);
  if (!texture) {
    state.SkipWithError("no noise texture");
    return;
  }
  texture->GetAttributes()->SetInt32(QEL::Texture::kFilterTypeId, filterType);
  // Comes after the filter type is set and before the parameters are read, so the cached values
  // reflect the setting.
  texture->CacheValues();
  // A copy, so the plain loop reads a local record with the same settings as the texture.
  const QEL::NoiseParameters parameters = *texture->GetParameters();
  double bakeTotal = 0.0, plainTotal = 0.0;
  for (auto _ : state) {
    // Both images are created and deleted outside the timed spans, so allocation counts for
    // neither side.
    Bitmap* plain = Bitmap::CreateNew(QEL::RGBA8, kBakeSide, kBakeSide);
    auto start = std::chrono::steady_clock::now();
    for (std::int32_t y = 0; y < kBakeSide; ++y) {
      for (std::int32_t x = 0; x < kBakeSide; ++x) {
        // Pixel x maps to x / 1024 without a half-pixel offset: pixel 512 samples at 0.5, and the
        // last pixel at 1023 / 1024.
        const double n = QEL::Noise::Fractal2D(parameters, 0.0, static_cast<double>(x) / kBakeSide,
                                               static_cast<double>(y) / kBakeSide);
        plain->SetPixel(QEL::PointInt{x, y}, Color{n, n, n, 1.0});
      }
    }
    plainTotal += Seconds(start);
    benchmark::DoNotOptimize(plain->GetPixels());
    Bitmap* image = Bitmap::CreateNew(QEL::RGBA8, kBakeSide, kBakeSide);
    start = std::chrono::steady_clock::now();
    texture->BakeImage(*image, nullptr, nullptr);
    const double elapsed = Seconds(start);
    bakeTotal += elapsed;
    // Only the bake is reported as iteration time, so the minimum time of 2 seconds counts bakes
    // and leaves the plain loops out.
    state.SetIterationTime(elapsed);
    delete image;
    delete plain;
  }
  texture->ReleaseSampling();
  program.document = nullptr;
  state.counters["bake_ms"] = 1000.0 * bakeTotal / state.iterations();
  state.counters["plain_ms"] = 1000.0 * plainTotal / state.iterations();
  state.counters["ratio"] = bakeTotal / plainTotal;
}

void BM_NoiseBakeUnfiltered(benchmark::State& state) { NoiseBake(state, QEL::Texture::kFilterNone); }
void BM_NoiseBakeDefaultFilter(benchmark::State& state) { NoiseBake(state, QEL::Texture::kFilterBox); }
BENCHMARK(BM_NoiseBakeUnfiltered)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NoiseBakeDefaultFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Coordinates spread over the image and a little beyond, where the indices clamp.
const std::vector<double>& Coordinates() {
  // Filled once on first use and then shared. The fixed seed gives the same coordinates in every
  // run, so results can be compared.
  static const std::vector<double> values = [] {
    std::vector<double> out(2 * kCoordinates);
    std::uint32_t state = 12345u;
    for (double& value : out) {
      // A linear congruential step; unsigned arithmetic wraps modulo 2^32, which the sequence
      // depends on.
      state = state * 1664525u + 1013904223u;
      // Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value from 0 up to but not
      // including 1. The scaling stretches this to -0.01 up to 1.01: 0 becomes -0.01 and 0.5 stays
      // 0.5.
      value = (state >> 8) / 16777216.0 * 1.02 - 0.01;
    }
    return out;
  }();
  return values;
}

// Keeps the document together with the texture and image made for it. MakeImageTexture fills it by
// reference because the program points at the document member while the texture is created, so the
// struct must not move.
struct ImageTexture {
  BenchDocument document;
  QEL::TextureBitmap* texture = nullptr;
  Bitmap* image = nullptr;
};

// A bitmap texture over an image of the type whose pixels are smooth gradients with a little
// noise, prepared for sampling.
bool MakeImageTexture(ImageTexture& made, std::int32_t type) {
  BenchProgram& program = StartBenchProgram(RegisterTextures);
  program.document = &made.document;
  made.texture = AddTexture<QEL::TextureBitmap>(made.document);
  made.image = Bitmap::CreateNew(type, kImageSide, kImageSide);
  if (!made.texture || !made.image) return false;
  // Red rises with x and green with y. Blue jumps between neighbours: at (10, 10) it is (70 + 130)
  // % 256 = 200, divided by 255.
  for (std::int32_t y = 0; y < kImageSide; ++y)
    for (std::int32_t x = 0; x < kImageSide; ++x)
      made.image->SetPixel(QEL::PointInt{x, y}, Color{x / 2048.0, y / 2048.0, ((x * 7 + y * 13) % 256) / 255.0, 1.0});
  made.texture->GetLevel2Attributes()->SetBitmap(QEL::TextureBitmap::kLoadedImageId, made.image);
  // Runs once the image is filled and attached, so that sampling is prepared from the final
  // pixels.
  made.texture->PrepareSampling();
  // Cleared here because the document belongs to the caller's local struct, which ends before the
  // program object does.
  program.document = nullptr;
  return true;
}

// The baseline's type is a template parameter, so the lambda can be inlined and its loop pays for
// no indirect call.
template <typename Baseline>
void CompareSampling(benchmark::State& state, QEL::TextureBitmap& texture, Baseline baseline) {
  const std::vector<double>& uv = Coordinates();
  double textureTotal = 0.0, plainTotal = 0.0;
  for (auto _ : state) {
    double sum = 0.0;
    auto start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < kSamples; ++i) {
      // The mask wraps the index at 1,048,576, so the 4,000,000 samples go through the coordinates
      // nearly four times. Doubling it skips from one u, v pair to the next.
      const std::int32_t k = 2 * (i & (kCoordinates - 1));
      const Color c = baseline(uv[k], uv[k + 1]);
      // Summing the channels gives each sample a use; without that and DoNotOptimize the compiler
      // could drop the whole loop.
      sum += c.red + c.green + c.blue;
    }
    plainTotal += Seconds(start);
    benchmark::DoNotOptimize(sum);
    start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < kSamples; ++i) {
      const std::int32_t k = 2 * (i & (kCoordinates - 1));
      const Color c = texture.SampleRaw(uv[k], uv[k + 1], 0.5);
      sum += c.red + c.green + c.blue;
    }
    const double elapsed = Seconds(start);
    benchmark::DoNotOptimize(sum);
    textureTotal += elapsed;
    state.SetIterationTime(elapsed);
  }
  state.counters["texture_ms"] = 1000.0 * textureTotal / state.iterations();
  state.counters["plain_ms"] = 1000.0 * plainTotal / state.iterations();
  state.counters["ratio"] = textureTotal / plainTotal;
}

void BM_BitmapSampleEightBit(benchmark::State& state) {
  ImageTexture made;
  if (!MakeImageTexture(made, QEL::RGBA8)) {
    state.SkipWithError("no image");
    return;
  }
  std::uint8_t table[256];
  QEL::TextureBitmap::BuildLevelTable(table, 1.0, 1.0 / 2.2);
  const std::uint8_t* pixels = made.image->GetPixels();
  // The same pixel words, taps and weights written out with the index kept in the image.
  auto plain = [&table, pixels](double u, double v) {
    const double x = kImageSide * u, y = kImageSide * v;
    // The index is held within 0 to 2047 and the neighbour below is held at 2047 too, so no read
    // leaves the image. At u = 0.5, x is 1024 and the neighbour is 1025; at u = 1, both are 2047.
    const std::int32_t ix = x < 0 ? 0 : (x >= kImageSide - 1 ? kImageSide - 1 : static_cast<std::int32_t>(x));
    const std::int32_t iy = y < 0 ? 0 : (y >= kImageSide - 1 ? kImageSide - 1 : static_cast<std::int32_t>(y));
    const std::int32_t ix1 = ix + 1 < kImageSide ? ix + 1 : kImageSide - 1;
    const std::int32_t iy1 = iy + 1 < kImageSide ? iy + 1 : kImageSide - 1;
    const double fx = x - ix, fy = y - iy;
    std::uint32_t p[4];
    // Copying four bytes reads a pixel as one word without breaking alignment or aliasing rules.
    std::memcpy(&p[0], pixels + 4 * (static_cast<std::int64_t>(iy) * kImageSide + ix), 4);
    std::memcpy(&p[1], pixels + 4 * (static_cast<std::int64_t>(iy) * kImageSide + ix1), 4);
    std::memcpy(&p[2], pixels + 4 * (static_cast<std::int64_t>(iy1) * kImageSide + ix), 4);
    std::memcpy(&p[3], pixels + 4 * (static_cast<std::int64_t>(iy1) * kImageSide + ix1), 4);
    // The four weights sum to 1. With fx = 0.25 and fy = 0.5 they are 0.375, 0.125, 0.375 and
    // 0.125.
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    double c[3] = {0, 0, 0};
    // The shifts 16, 8 and 0 take red, green and blue from the word, so 0x00FF8000 gives levels
    // 255, 128 and 0. Each level passes through the table before it is weighted, and the factor is
    // 1 / 255, which maps level 255 to 1.
    for (std::int32_t k = 0; k < 4; ++k)
      for (std::int32_t ch = 0; ch < 3; ++ch) c[ch] += table[(p[k] >> (16 - 8 * ch)) & 0xFF] * 0.0039215686 * w[k];
    return Color{c[0], c[1], c[2], 1.0};
  };
  CompareSampling(state, *made.texture, plain);
}
BENCHMARK(BM_BitmapSampleEightBit)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BitmapSampleFloat(benchmark::State& state) {
  ImageTexture made;
  if (!MakeImageTexture(made, QEL::RGBAFloat)) {
    state.SkipWithError("no image");
    return;
  }
  const Bitmap* image = made.image;
  const double inverseGamma = 1.0 / 2.2;
  // Here the power is applied after interpolation, once per channel, whereas the 8-bit baseline
  // converts each of the four taps through its table first. Alpha is fixed at 1.
  auto plain = [image, inverseGamma](double u, double v) {
    Color c;
    image->Sample(c, QEL::PointFloat{u, v}, 2);
    return Color{std::pow(c.red, inverseGamma), std::pow(c.green, inverseGamma), std::pow(c.blue, inverseGamma), 1.0};
  };
  CompareSampling(state, *made.texture, plain);
}
BENCHMARK(BM_BitmapSampleFloat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
