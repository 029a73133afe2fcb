/*
 * Opens a sound file with libsndfile, derives the PCM format to deliver from its header, and reads
 * frames in that format. Reading goes through libsndfile's 16-bit conversion whatever the file's
 * encoding, and 8-bit output is narrowed from it. Read and Seek share the handle's position, so
 * each read continues where the last one or a seek left off.
 */
#include "platform/dshow/SoundFile.h"

#include <sndfile.h>

#include "platform/win32/Text.h"

namespace DShowLayer {

std::unique_ptr<SoundFile> SoundFile::Open(LPCWSTR path, bool sixteenBitOnly) {
  if (!path || !*path) return nullptr;
  SF_INFO info{};
  SNDFILE* handle = sf_open(Utf16ToUtf8(path).c_str(), SFM_READ, &info);
  if (!handle) return nullptr;
  // Later code divides by the rate and sizes buffers by the channels, so zero or negative values
  // are refused here. At 255 channels of 16 bits a frame is 510 bytes, which fits the WORD field.
  if (info.channels <= 0 || info.channels > 255 || info.samplerate <= 0 || info.frames < 0) {
    sf_close(handle);
    return nullptr;
  }
  std::unique_ptr<SoundFile> sound(new SoundFile);
  sound->file = handle;
  sound->frames = info.frames;
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  const bool eightBit = !sixteenBitOnly && (subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8);
  WAVEFORMATEX& format = sound->format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(info.channels);
  format.nSamplesPerSec = static_cast<DWORD>(info.samplerate);
  format.wBitsPerSample = eightBit ? 8 : 16;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  format.cbSize = 0;
  return sound;
}

SoundFile::~SoundFile() { sf_close(file); }

REFERENCE_TIME SoundFile::GetDuration() const {
  // Floating point keeps the product from overflowing 64 bits on long files; 22050 frames at 44100
  // Hz give 5000000.
  return static_cast<REFERENCE_TIME>(static_cast<long double>(frames) * 10000000.0L / format.nSamplesPerSec);
}

std::int64_t SoundFile::Read(BYTE* buffer, std::int64_t frameCount) {
  if (frameCount <= 0) return 0;
  if (format.wBitsPerSample == 16) return sf_readf_short(file, reinterpret_cast<short*>(buffer), frameCount);
  // libsndfile hands out no unsigned bytes: read 16-bit and keep the high byte, offset to 128.
  if (wideFrames < frameCount) {
    // The scratch buffer only grows, so repeated reads of one size allocate once.
    wide.reset(new short[static_cast<std::size_t>(frameCount) * format.nChannels]);
    wideFrames = frameCount;
  }
  const sf_count_t read = sf_readf_short(file, wide.get(), frameCount);
  const std::int64_t samples = read * format.nChannels;
  // Maps -32768 to 0, 0 to 128 and 32767 to 255.
  for (std::int64_t i = 0; i < samples; ++i) buffer[i] = static_cast<BYTE>((wide[i] >> 8) + 128);
  return read;
}

bool SoundFile::Seek(std::int64_t frame) { return sf_seek(file, frame, SEEK_SET) >= 0; }

}  // namespace DShowLayer
