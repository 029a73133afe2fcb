// The waveform of a ten-minute 44.1 kHz stereo file decoded through the audio graph and the
// buffer callback, against reading the same file with libsndfile alone, in the same run.
// layer_over_sndfile is the ratio of the two times.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "application/AudioSystem.h"

namespace {

// Writes a long test file once, then in each iteration reads it with plain libsndfile and decodes
// it through AudioSystem. The two times are summed separately, and their ratio shows what the
// audio layer costs beyond reading the file.
constexpr int kRate = 44100;
constexpr int kSeconds = 600;

std::string WriteLongFile() {
  const std::string path = (std::filesystem::temp_directory_path() / "vantor_waveform_bench.wav").string();
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // One second of interleaved stereo is computed and written 600 times, so the whole file never
  // has to fit in memory.
  std::vector<short> second(static_cast<std::size_t>(kRate) * 2);
  for (std::size_t i = 0; i < second.size(); ++i) {
    // i / 2 is the frame number, so left and right get the same value. A step of 0.0627 radians at
    // 44,100 frames per second is a tone of about 440 Hz.
    second[i] = static_cast<short>(12000 * std::sin(static_cast<double>(i / 2) * 0.0627));
  }
  for (int s = 0; s < kSeconds; ++s) sf_writef_short(file, second.data(), kRate);
  sf_close(file);
  return path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The plain read: every frame as 16-bit, in the graph's buffer size.
long long ReadWithSndfile(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // Room for 4096 frames of two samples, matching the frame count passed to each read.
  std::vector<short> buffer(4096 * 2);
  long long sum = 0;
  sf_count_t read = 0;
  while ((read = sf_readf_short(file, buffer.data(), 4096)) > 0) sum += buffer[0] + read;
  sf_close(file);
  return sum;
}

void BM_WaveformDecode(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles on an
  // iteration count.
  static const std::string path = WriteLongFile();
  // Each byte becomes one UTF-16 unit, which suits ASCII paths.
  const std::u16string wide(path.begin(), path.end());
  QEL::AudioSystem audio;
  audio.Init(nullptr);
  double layerTime = 0.0;
  double sndfileTime = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadWithSndfile(path));
    sndfileTime += Seconds(start);
    start = std::chrono::steady_clock::now();
    audio.DecodeWaveform(QEL::String(wide.c_str()));
    layerTime += Seconds(start);
    benchmark::DoNotOptimize(audio.GetWaveform());
  }
  const double iterations = static_cast<double>(state.iterations());
  // A frame is two 16-bit samples, 4 bytes: 44,100 * 600 * 4 / 1e6 = 105.84 MB per pass.
  const double megabytes = static_cast<double>(kRate) * kSeconds * 4 / 1e6;
  state.counters["waveform_values"] = audio.GetWaveformLength();
  state.counters["layer_ms"] = layerTime / iterations * 1e3;
  state.counters["sndfile_ms"] = sndfileTime / iterations * 1e3;
  state.counters["layer_MB_per_s"] = megabytes * iterations / layerTime;
  state.counters["layer_over_sndfile"] = layerTime / sndfileTime;
}

}  // namespace

BENCHMARK(BM_WaveformDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
