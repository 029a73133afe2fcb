#pragma once
// Timeline audio: the document's audio file decoded once into a coarse waveform of 441 values
// a second for the animation view, and a playback graph started, stopped and sought with the
// timeline at the document's volume and balance.
#include <cstdint>
#include <memory>

#include "library/core/String.h"
#include "platform/dshow/DShow.h"

namespace QEL {

// The decoder's buffer callback: each value is the mean absolute amplitude of one window of
// nAvgBytesPerSec / 441 bytes (at least 1), 8-bit samples as |b - 128| × 2, 16-bit ones as
// |s| / 128. It runs on the graph's streaming thread while the caller waits for completion.
class AudioFrameCallback : public ISampleGrabberCB {
 public:
  AudioFrameCallback(const WAVEFORMATEX* format, std::uint8_t* waveform, std::int32_t capacity);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // The object lives on its caller's stack.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double sampleTime, IMediaSample* sample) override;
  HRESULT BufferCB(double sampleTime, BYTE* buffer, LONG length) override;

  std::uint64_t GetValuesWritten() const { return valuesWritten; }

 private:
  const WAVEFORMATEX* format;
  std::uint64_t buffersReceived = 0;
  std::uint64_t bytesBefore = 0;
  std::uint64_t valuesWritten = 0;
  std::uint64_t windowSum = 0;
  std::uint8_t* waveform;
  std::int32_t capacity;
  // The first byte of a 16-bit sample that the previous buffer cut in two.
  bool splitSample = false;
  BYTE splitLowByte = 0;
};

class AudioSystem {
 public:
  static constexpr UINT kGraphMessage = 0x8020;
  static constexpr std::int32_t kValuesPerSecond = 441;

  AudioSystem() = default;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  ~AudioSystem();

  // A fresh graph whose events go to the window; an error box when it cannot be made.
  void Init(HWND window);
  void Release();
  void DecodeWaveform(const String& path);
  // Rebuilds the waveform and the playback graph from the current document.
  void LoadDocumentAudio();
  void ApplyVolumeAndBalance();
  void SeekToCurrentFrame();
  // 0..1 over the frame range; 0 without a waveform.
  double GetWaveformLevel(double startFrame, double endFrame) const;

  void StartPlayback();
  void StopPlayback();
  bool IsAudioAvailable() const { return ready && loaded && waveform; }

  HWND GetWindow() const { return notifyWindow; }
  bool IsReady() const { return ready; }
  bool IsLoaded() const { return loaded; }
  const std::uint8_t* GetWaveform() const { return waveform.get(); }
  std::int32_t GetWaveformLength() const { return waveform ? waveformLength : 0; }
  // Null while not ready.
  IBasicAudio* GetBasicAudio() const { return basicAudio; }
  IMediaSeeking* GetMediaSeeking() const { return mediaSeeking; }

 private:
  void ReleaseInterfaces();

  HWND notifyWindow = nullptr;
  bool ready = false;
  bool loaded = false;
  IGraphBuilder* graphBuilder = nullptr;
  IBasicAudio* basicAudio = nullptr;
  IMediaControl* mediaControl = nullptr;
  IMediaSeeking* mediaSeeking = nullptr;
  IMediaFilter* mediaFilter = nullptr;
  IMediaEvent* mediaEvent = nullptr;
  IMediaEventEx* mediaEventEx = nullptr;
  std::unique_ptr<std::uint8_t[]> waveform;
  std::int32_t waveformLength = 0;
};

}  // namespace QEL
