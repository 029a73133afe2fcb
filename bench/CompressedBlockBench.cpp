// Compressed-block write and read of a 64 MiB mixed buffer against zlib's own one-shot
// calls on the same buffer in the same run; speed_ratio is zlib's time over the block's
// (1.0 = as fast as zlib, the goal is at least 0.9). Both sides get a fresh output buffer
// each time, as any one-shot caller must.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "library/core/MemoryStream.h"

namespace {

// 64u << 20 is 64 * 1,048,576 = 67,108,864 bytes, the raw size that every throughput figure below
// is based on.
constexpr std::size_t kSize = 64u << 20;

// Text-like runs (compressible) alternating with random stretches, as scene payloads mix
// names and attribute records with packed geometry.
const std::vector<std::uint8_t>& MixedBuffer() {
  // The lambda runs once, on the first call, so both benchmarks get the same bytes and building
  // them stays outside the timed loops. The fixed seed makes the data repeat from one run to the
  // next.
  static const std::vector<std::uint8_t> buffer = [] {
    std::vector<std::uint8_t> bytes(kSize);
    std::mt19937 random(2026);
    const char* words[] = {"Cube ", "Sphere ", "Position ", "Rotation ", "Material ", "0.000 ", "1.000 ", "\r\n"};
    std::size_t at = 0;
    while (at < kSize) {
      // A run is 4096 to 69,631 bytes long, and two of the three remainders make it text.
      std::size_t run = 4096 + random() % 65536;
      bool text = random() % 3 != 0;
      for (std::size_t i = 0; i < run && at < kSize;) {
        if (text) {
          // i counts bytes rather than words, so a word is cut off where its run or the buffer
          // ends. The test of at against kSize before each write is what keeps the last run within
          // the vector.
          for (const char* word = words[random() % 8]; *word && at < kSize && i < run; ++word, ++i) bytes[at++] = *word;
        } else {
          bytes[at++] = static_cast<std::uint8_t>(random());
          ++i;
        }
      }
    }
    return bytes;
  }();
  return buffer;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_BlockWriteVsCompress2(benchmark::State& state) {
  const std::vector<std::uint8_t>& input = MixedBuffer();
  QEL::MemoryStream source;
  source.Write(input.data(), static_cast<std::int64_t>(input.size()));
  double blockTime = 0, zlibTime = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // The stream is created inside the timed span so that growing its output counts, just as
    // malloc counts on zlib's side.
    QEL::MemoryStream block;
    bool ok = block.Compress(source);
    blockTime += Seconds(start);
    benchmark::DoNotOptimize(ok);

    start = std::chrono::steady_clock::now();
    // compressBound gives the worst-case output size. compress2 reads length as the capacity and
    // then overwrites it with the size produced, so it has to be set again in each iteration.
    uLongf length = compressBound(input.size());
    auto* zlibOut = static_cast<Bytef*>(std::malloc(length));
    int status = compress2(zlibOut, &length, input.data(), input.size(), Z_DEFAULT_COMPRESSION);
    std::free(zlibOut);
    zlibTime += Seconds(start);
    benchmark::DoNotOptimize(status);
    if (!ok || status != Z_OK) state.SkipWithError("compression failed");
  }
  // The times are sums over the loop, so the size is multiplied by the iterations too: three
  // rounds make 192 MiB.
  double megabytes = static_cast<double>(input.size()) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["block_MiBps"] = megabytes / blockTime;
  state.counters["zlib_MiBps"] = megabytes / zlibTime;
  state.counters["speed_ratio"] = zlibTime / blockTime;
}

void BM_BlockReadVsUncompress(benchmark::State& state) {
  const std::vector<std::uint8_t>& input = MixedBuffer();
  QEL::MemoryStream source;
  source.Write(input.data(), static_cast<std::int64_t>(input.size()));
  QEL::MemoryStream block;
  // Compressing once before the loop gives both decoders the same compressed bytes.
  if (!block.Compress(source)) {
    state.SkipWithError("compression failed");
    return;
  }
  double blockTime = 0, zlibTime = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    QEL::MemoryStream raw;
    bool ok = raw.Decompress(block);
    blockTime += Seconds(start);
    benchmark::DoNotOptimize(ok);

    start = std::chrono::steady_clock::now();
    uLongf length = input.size();
    auto* zlibOut = static_cast<Bytef*>(std::malloc(length));
    // zlib's stream is taken from byte 8 of the block, so the first 8 bytes are left out of both
    // the pointer and the length.
    int status = uncompress(zlibOut, &length, block.GetData() + 8, static_cast<uLong>(block.GetSize() - 8));
    std::free(zlibOut);
    zlibTime += Seconds(start);
    benchmark::DoNotOptimize(status);
    if (!ok || status != Z_OK) state.SkipWithError("decompression failed");
  }
  double megabytes = static_cast<double>(input.size()) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["block_MiBps"] = megabytes / blockTime;
  state.counters["zlib_MiBps"] = megabytes / zlibTime;
  state.counters["speed_ratio"] = zlibTime / blockTime;
}

BENCHMARK(BM_BlockWriteVsCompress2)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockReadVsUncompress)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
