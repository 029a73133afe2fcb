#pragma once
// Playback of a sound file on an SDL2 audio device, from a frame-exact position, with volume
// and balance in hundredths of a decibel.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dshow/SoundFile.h"

namespace DShowLayer {

class AudioOutput {
 public:
  // Null when no audio device opens. The end callback runs on SDL's audio thread.
  static std::unique_ptr<AudioOutput> Open(std::unique_ptr<SoundFile> sound, std::function<void()> onEnd);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  const SoundFile& GetSound() const { return *sound; }
  void Play();
  void Pause();
  void SeekToFrame(std::int64_t frame);
  std::int64_t GetFrame() const { return frame; }
  void SetVolume(LONG hundredthsOfDecibel);
  void SetBalance(LONG hundredthsOfDecibel);

 private:
  AudioOutput() = default;
  static void Fill(void* context, std::uint8_t* stream, int length);
  void UpdateGains();

  std::unique_ptr<SoundFile> sound;
  std::function<void()> onEnd;
  std::uint32_t device = 0;
  std::atomic<std::int64_t> frame{0};
  LONG volume = 0;
  LONG balance = 0;
  float gain = 1.0f;
  float leftGain = 1.0f;
  float rightGain = 1.0f;
  bool ended = false;
};

}  // namespace DShowLayer
