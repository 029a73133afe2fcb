// Bitmap resampling, and PNG and JPEG files through the image code and the codec layer,
// each against the plain library calls on the same 4096 x 4096 image in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "library/core/String.h"
#include "library/image/Bitmap.h"
#include "platform/gdiplus/Gdiplus.h"

// After the layer's headers: libjpeg defines TRUE and FALSE as macros unless they exist.
#include <jpeglib.h>
#include <png.h>

using namespace QEL;

namespace {

// PlainResample and BitmapResample write the reduced side out as 1024, a quarter of this, so a new
// value here needs those changed with it.
constexpr int kSide = 4096;

// Red steps up every 16 columns and green every 16 rows, while blue carries five bits of noise, so
// the codecs meet both flat areas and detail. Pixel x = 100, y = 40 gets red 6 and green 2. The
// fixed seed makes the same image in every run, which keeps timings and file sizes comparable.
std::unique_ptr<Bitmap> MakeImage() {
  std::unique_ptr<Bitmap> b(Bitmap::CreateNew(RGBA8, kSide, kSide));
  std::mt19937 random(1);
  auto* p = reinterpret_cast<std::uint32_t*>(b->GetPixels());
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      p[y * kSide + x] = 0xFF000000u | ((x / 16) & 0xFF) << 16 | ((y / 16) & 0xFF) << 8 | (random() & 0x1F);
  return b;
}

// Built on the first call and then shared by all the benchmarks, so none of them may write to its
// pixels.
Bitmap& Image() {
  static std::unique_ptr<Bitmap> image = MakeImage();
  return *image;
}

// GDI+ has to be running before its codecs are used. A nonzero token marks it as started, which
// turns later calls into no-ops.
void StartCodecs() {
  static ULONG_PTR token = 0;
  if (!token) {
    GdiplusStartupInput input;
    GdiplusStartup(&token, &input, nullptr);
  }
}

// A plain box filter 4:1 and a nearest 1:4 expansion, the least any resampler does.
void PlainResample(benchmark::State& state) {
  // Fetching the pixels here builds the image ahead of the timed loop.
  const auto* source = reinterpret_cast<const std::uint8_t*>(Image().GetPixels());
  std::vector<std::uint8_t> small(1024 * 1024 * 4), large(static_cast<std::size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    for (int y = 0; y < 1024; ++y)
      for (int x = 0; x < 1024; ++x)
        for (int k = 0; k < 4; ++k) {
          // Sixteen bytes add up to at most 4080, and 4080 / 16 = 255, so the average fits a byte
          // again; the division rounds down.
          unsigned sum = 0;
          for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) sum += source[((y * 4 + j) * kSide + x * 4 + i) * 4 + k];
          small[(y * 1024 + x) * 4 + k] = static_cast<std::uint8_t>(sum / 16);
        }
    // Each small pixel is repeated over a 4 x 4 block: x = 4095 reads column 1023, the last one.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) std::memcpy(&large[(y * kSide + x) * 4], &small[((y / 4) * 1024 + x / 4) * 4], 4);
    benchmark::DoNotOptimize(large.data());
  }
}

// Both bitmaps are allocated and freed within each iteration, so that cost is part of the time,
// whereas PlainResample reuses two buffers made before its loop.
void BitmapResample(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<Bitmap> small(Image().Resample(1024, 1024, true));
    std::unique_ptr<Bitmap> large(small->Resample(kSide, kSide, false));
    benchmark::DoNotOptimize(large->GetPixels());
  }
}

void PlainPng(benchmark::State& state) {
  for (auto _ : state) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kSide;
    png.height = kSide;
    png.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&png, "/tmp/vantor-bench-plain.png", 0, Image().GetPixels(), 0, nullptr);
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&read, "/tmp/vantor-bench-plain.png");
    // The format is set between the two read calls because PNG_IMAGE_SIZE and the conversion in
    // the second both depend on it.
    read.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(read));
    png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// The plain side writes its file the way the codec layer does, beside the target and
// renamed over it once flushed, and reads it back whole, so that both sides pay for that.
void PlainJpeg(benchmark::State& state) {
  const char* path = "/tmp/vantor-bench-plain.jpg";
  const char* temporary = "/tmp/vantor-bench-plain.jpg.saving";
  for (auto _ : state) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and leaves freeing it to the caller, done
    // below once the file is written.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = kSide;
    c.image_height = kSide;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, so that comes first, and they reset the
    // quality, so that comes after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, Bitmap::kJpegQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = Image().GetPixels() + static_cast<std::size_t>(c.next_scanline) * kSide * 4;
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    FILE* out = std::fopen(temporary, "wb");
    bool written = out && std::fwrite(buffer, 1, size, out) == size;
    // fclose stands before the earlier result so that the file is closed even after a short write;
    // its own failure counts too, since it flushes the last bytes.
    written = out && std::fclose(out) == 0 && written;
    std::free(buffer);
    if (!written || std::rename(temporary, path) != 0) {
      state.SkipWithError("the plain file could not be written");
      break;
    }
    FILE* in = std::fopen(path, "rb");
    std::vector<unsigned char> file(size);
    const bool read = in && std::fread(file.data(), 1, size, in) == size;
    if (in) std::fclose(in);
    if (!read) {
      state.SkipWithError("the plain file could not be read");
      break;
    }
    jpeg_decompress_struct d;
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), size);
    jpeg_read_header(&d, TRUE);
    // Reading the header picks a default output colour space, so this choice must follow it and
    // precede the start of decompression.
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    // Cleared as a bitmap's pixels are, by pages the system hands out zeroed.
    auto* pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(kSide) * kSide, 4));
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = pixels + static_cast<std::size_t>(d.output_scanline) * kSide * 4;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}

// Codec start-up stays outside the timed loop; one iteration is a save followed by a load of the
// same file.
void BitmapFile(benchmark::State& state, const char16_t* path) {
  StartCodecs();
  for (auto _ : state) {
    Bitmap::SaveToFile(path, Image());
    std::unique_ptr<Bitmap> back(Bitmap::LoadFromFile(path));
    benchmark::DoNotOptimize(back.get());
  }
}

void BitmapPng(benchmark::State& state) { BitmapFile(state, u"/tmp/vantor-bench.png"); }
void BitmapJpeg(benchmark::State& state) { BitmapFile(state, u"/tmp/vantor-bench.jpg"); }

}  // namespace

// Benchmarks run in this order by default, which puts each plain version right before its
// counterpart.
BENCHMARK(PlainResample)->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapResample)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapPng)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
