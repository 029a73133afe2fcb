#pragma once
// Short PCM wave files written for the audio tests.
#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Test {

// Interleaved samples: signed for 16-bit files, 0..255 for 8-bit files. False when the file
// cannot be written.
bool WriteWaveFile(const std::string& path, std::int32_t rate, std::int32_t channels, std::int32_t bits,
                   const std::vector<std::int32_t>& samples);

// A square wave of the given amplitude and period in frames, the same on every channel.
std::vector<std::int32_t> SquareWave(std::int64_t frames, std::int32_t channels, std::int32_t amplitude,
                                     std::int32_t period);

}  // namespace QEL::Test
