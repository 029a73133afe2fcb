/*
 * Writes integer samples as an uncompressed RIFF/WAVE file and generates square waves to fill one.
 * The header sizes come from the sample count and bit depth, so the header is written in one pass,
 * ahead of the data.
 */
#include "support/WaveFiles.h"

#include <fstream>

namespace QEL::Test {

namespace {

// Writes the low bytes of the value, least significant first, as RIFF requires: 0x1234 in two
// bytes becomes 34 12.
void Put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool WriteWaveFile(const std::string& path, std::int32_t rate, std::int32_t channels, std::int32_t bits,
                   const std::vector<std::int32_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size()) * (bits / 8);
  const std::uint32_t block = static_cast<std::uint32_t>(channels * bits / 8);
  out.write("RIFF", 4);
  // The 36 counts what follows this field before the samples: 4 for WAVE, 24 for the format chunk,
  // 8 for the data header.
  Put(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  Put(out, 16, 4);
  Put(out, 1, 2);
  Put(out, static_cast<std::uint32_t>(channels), 2);
  Put(out, static_cast<std::uint32_t>(rate), 4);
  Put(out, static_cast<std::uint32_t>(rate) * block, 4);
  Put(out, block, 2);
  Put(out, static_cast<std::uint32_t>(bits), 2);
  out.write("data", 4);
  Put(out, bytes, 4);
  for (std::int32_t sample : samples) Put(out, static_cast<std::uint32_t>(sample), bits / 8);
  return static_cast<bool>(out);
}

std::vector<std::int32_t> SquareWave(std::int64_t frames, std::int32_t channels, std::int32_t amplitude,
                                     std::int32_t period) {
  std::vector<std::int32_t> samples;
  samples.reserve(static_cast<std::size_t>(frames * channels));
  for (std::int64_t frame = 0; frame < frames; ++frame) {
    // Period 4 and amplitude 100 give 100, 100, -100, -100; the period must not be zero.
    const std::int32_t value = (frame % period) < period / 2 ? amplitude : -amplitude;
    for (std::int32_t channel = 0; channel < channels; ++channel) samples.push_back(value);
  }
  return samples;
}

}  // namespace QEL::Test
