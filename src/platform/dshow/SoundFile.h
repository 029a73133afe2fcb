#pragma once
// A sound file read through libsndfile as the PCM the graph delivers: unsigned 8-bit for 8-bit
// files, signed 16-bit otherwise, interleaved, at the file's rate and channel count.
#include <cstdint>
#include <memory>

#include "platform/dshow/DShow.h"

struct sf_private_tag;

namespace DShowLayer {

class SoundFile {
 public:
  // Null when libsndfile cannot read the file.
  static std::unique_ptr<SoundFile> Open(LPCWSTR path, bool sixteenBitOnly);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  const WAVEFORMATEX& GetFormat() const { return format; }
  std::int64_t GetFrameCount() const { return frames; }
  // In 100-nanosecond units.
  REFERENCE_TIME GetDuration() const;

  // Up to frameCount frames into the buffer (frameCount × nBlockAlign bytes); 0 at the end.
  std::int64_t Read(BYTE* buffer, std::int64_t frameCount);
  bool Seek(std::int64_t frame);

 private:
  SoundFile() = default;

  ::sf_private_tag* file = nullptr;
  WAVEFORMATEX format{};
  std::int64_t frames = 0;
  std::unique_ptr<short[]> wide;
  std::int64_t wideFrames = 0;
};

}  // namespace DShowLayer
