/*
 * Plays a document's sound file through a DirectShow filter graph and condenses it into a row of
 * byte levels, which GetWaveformLevel averages over a range of frames. LoadDocumentAudio does both
 * in turn: DecodeWaveform pulls the file through a sample grabber into AudioFrameCallback, then a
 * new graph renders the file for playback. ready means that Init obtained every interface, loaded
 * that a file was rendered; playback calls test them first. Init must have succeeded before a file
 * can load, since the reloads start from a ready graph.
 */
#include "application/AudioSystem.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "application/AttributeReads.h"
#include "application/DocumentScene.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/ui/Messages.h"

namespace QEL {

namespace {

constexpr LONG kNotConnected = VFW_E_NOT_CONNECTED;
// A decode graph that will not run is given up after ten tries, about five seconds of waiting in
// all.
constexpr std::int32_t kRunAttempts = 10;
constexpr DWORD kRunRetryMilliseconds = 500;
// Decoding runs unclocked, far faster than playback; a graph that needs more than this plus a
// twentieth of the file's duration has stalled, and the user-interface thread stops waiting.
constexpr double kDecodeWaitBaseMilliseconds = 10000.0;
// A ten-minute file may take 10000 + 600 * 50 = 40000 milliseconds.
constexpr double kDecodeWaitPerSecond = 50.0;

// Nulls the pointer as well, so a second call does nothing.
template <class T>
void ReleaseInterface(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// On success the caller owns the new reference; on failure the target keeps its old value.
template <class T>
bool QueryInto(IUnknown* from, REFIID iid, T*& into) {
  void* object = nullptr;
  if (from->QueryInterface(iid, &object) != S_OK) return false;
  into = static_cast<T*>(object);
  return true;
}

// The caller has to release the filter.
IBaseFilter* CreateFilter(REFCLSID clsid) {
  void* object = nullptr;
  if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object) != S_OK) return nullptr;
  return static_cast<IBaseFilter*>(object);
}

// The filter's first pin of the direction that is not connected yet; null when none.
IPin* GetUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  IEnumPins* pins = nullptr;
  if (!filter || filter->EnumPins(&pins) != S_OK) return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    IPin* peer = nullptr;
    PIN_DIRECTION direction;
    // Only the exact "not connected" answer marks a pin as free; any other error rules it out. A
    // connected pin hands back a counted peer, which is dropped at once.
    const HRESULT connected = pin->ConnectedTo(&peer);
    if (peer) peer->Release();
    if (connected == kNotConnected && pin->QueryDirection(&direction) == S_OK && direction == wanted) {
      // The reference from Next passes to the caller; pins passed over are released here.
      found = pin;
    } else {
      pin->Release();
    }
  }
  pins->Release();
  return found;
}

// The first pin of the source that connects to the target's free input wins.
bool ConnectPinToFilter(IGraphBuilder* graph, IBaseFilter* source, IBaseFilter* target) {
  IPin* input = GetUnconnectedPin(target, PINDIR_INPUT);
  if (!input) return false;
  IEnumPins* pins = nullptr;
  bool connected = false;
  if (source->EnumPins(&pins) == S_OK) {
    IPin* pin = nullptr;
    while (!connected && pins->Next(1, &pin, nullptr) == S_OK) {
      // Connect may put decoders between the two pins, which is how a compressed file reaches the
      // grabber's PCM input.
      connected = graph->Connect(pin, input) == S_OK;
      pin->Release();
    }
    pins->Release();
  }
  input->Release();
  return connected;
}

bool ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
  IPin* output = GetUnconnectedPin(from, PINDIR_OUTPUT);
  IPin* input = GetUnconnectedPin(to, PINDIR_INPUT);
  const bool connected = output && input && graph->Connect(output, input) == S_OK;
  if (output) output->Release();
  if (input) input->Release();
  return connected;
}

// Converts only finite values in range: a frame rate read from a file may make the quotient
// anything.
std::int32_t ClampedIndex(double value, std::int32_t last) {
  // The negated test also catches NaN, for which every ordering comparison is false. With last at
  // 100, NaN and -3 give 0, 41.7 gives 41, and 250 or infinity gives 100.
  if (!(value > 0.0)) return 0;
  if (value >= last) return last;
  return static_cast<std::int32_t>(value);
}

// trunc(|s| / 128) of a little-endian signed 16-bit sample.
std::uint32_t ScaledMagnitude(const BYTE* bytes) {
  std::int16_t sample;
  std::memcpy(&sample, bytes, sizeof(sample));
  // Widened before abs, so -32768 becomes 32768 and then 256.
  return static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(sample))) >> 7;
}

// Sixteen samples a step in two independent sums: the waveform pass runs over every byte
// the file delivers, and its cost adds straight onto the decode. |s| is max(s, -s), whose
// only negative result, -32768, shifts logically to 256 as its magnitude should.
std::uint64_t SumSixteenBit(const BYTE* bytes, std::int64_t count) {
  constexpr std::int64_t kStep = 16;
  const __m128i ones = _mm_set1_epi16(1);
  __m128i sums[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
  std::int64_t k = 0;
  for (; k + kStep <= count; k += kStep) {
    for (int half = 0; half < 2; ++half) {
      const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * k + 16 * half));
      const __m128i magnitudes =
          _mm_srli_epi16(_mm_max_epi16(samples, _mm_sub_epi16(_mm_setzero_si128(), samples)), 7);
      // The multiply-add by one joins neighbouring magnitudes into 32-bit lanes. Each is at most
      // 256, so the two sums together gain up to 1024 a lane per step, and the lanes hold for just
      // under 128 MiB of samples in one call.
      sums[half] = _mm_add_epi32(sums[half], _mm_madd_epi16(magnitudes, ones));
    }
  }
  std::uint32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi32(sums[0], sums[1]));
  std::uint64_t sum = std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  // The remaining samples, fifteen at most, get the same magnitudes one at a time.
  for (; k < count; ++k) sum += ScaledMagnitude(bytes + 2 * k);
  return sum;
}

}  // namespace

// Both pointers must stay valid while buffers arrive: the format is read again for each buffer and
// the levels are written straight into the array.
AudioFrameCallback::AudioFrameCallback(const WAVEFORMATEX* format, std::uint8_t* waveform, std::int32_t capacity)
    : format(format), waveform(waveform), capacity(capacity) {}

HRESULT AudioFrameCallback::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
    *object = static_cast<ISampleGrabberCB*>(this);
    // No reference is added: the object lives on DecodeWaveform's stack, and its lifetime does not
    // follow a count.
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// DecodeWaveform registers the callback with method 1, which selects BufferCB, so this one has
// nothing to do.
HRESULT AudioFrameCallback::SampleCB(double, IMediaSample*) { return 0; }

HRESULT AudioFrameCallback::BufferCB(double, BYTE* buffer, LONG length) {
  if (!buffer || length <= 0) return 0;
  // Below 441 bytes a second the window would be empty; one byte is the finest it can be.
  const std::int64_t window = std::max<std::int64_t>(format->nAvgBytesPerSec / AudioSystem::kValuesPerSecond, 1);
  const bool sixteenBit = format->wBitsPerSample == 16;
  const bool eightBit = format->wBitsPerSample == 8;
  std::int64_t i = 0;
  // The previous buffer ended inside a sample: its low byte was kept, and buffer[0] is the high
  // byte. Low 0x34 and high 0x12 make 4660, which adds 36; the whole samples then start at index
  // 1.
  if (sixteenBit && splitSample) {
    const auto sample = static_cast<std::int16_t>(splitLowByte | (buffer[0] << 8));
    windowSum += static_cast<std::uint64_t>(std::abs(static_cast<std::int32_t>(sample)) / 128);
    splitSample = false;
    i = 1;
  }
  while (true) {
    // Value n closes at byte n * window of the whole stream, so a window may span buffers, with
    // its sum carried in windowSum. With a window of 400, a first buffer of 1000 bytes closes
    // values 0, 1 and 2 at 0, 400 and 800 and carries 200 bytes over; in the next buffer value 3
    // closes at 1200 - 1000 = 200.
    std::int64_t edge = static_cast<std::int64_t>(valuesWritten) * window - static_cast<std::int64_t>(bytesBefore);
    const bool last = edge >= length;
    if (last) edge = length;
    if (sixteenBit) {
      // Whole samples only; a last byte on its own waits for the next buffer.
      const std::int64_t whole = std::min<std::int64_t>(edge, length - 1);
      if (i < whole) {
        // Rounds up, because a sample belongs to the window it starts in: five bytes before an odd
        // edge give three samples, and i ends one byte past the edge.
        const std::int64_t count = (whole - i + 1) / 2;
        windowSum += SumSixteenBit(buffer + i, count);
        i += 2 * count;
      }
      // True only for a single byte left at the end of the buffer.
      if (i < edge) {
        splitSample = true;
        splitLowByte = buffer[i];
        i = length;
      }
    } else if (eightBit) {
      std::uint64_t sum = 0;
      // Unsigned 8-bit samples rest at 128; doubling the distance maps 0 to 256 and 255 to 254.
      for (; i < edge; ++i) sum += static_cast<std::uint32_t>(std::abs(buffer[i] - 128) * 2);
      windowSum += sum;
    } else {
      // Other sample sizes only move the position on, so their levels stay zero.
      i = std::max(i, edge);
    }
    if (last) {
      bytesBefore += static_cast<std::uint64_t>(length);
      ++buffersReceived;
      return 0;
    }
    // A file may deliver more sound than its stated duration; values past the capacity are counted
    // but not stored.
    if (valuesWritten < static_cast<std::uint64_t>(capacity)) {
      // Full-scale 8-bit samples reach 256: kept at the top instead of wrapping to silence.
      waveform[valuesWritten] = static_cast<std::uint8_t>(std::min<std::uint64_t>(windowSum / window, 255));
    }
    ++valuesWritten;
    windowSum = 0;
  }
}

AudioSystem::~AudioSystem() { Release(); }

void AudioSystem::Init(HWND window) {
  void* object = nullptr;
  if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object) != S_OK) {
    MessageBoxW(nullptr, u"Audio System unable to create graph builder", u"Error", MB_OK);
    return;
  }
  graphBuilder = static_cast<IGraphBuilder*>(object);
  // The single & runs every query even after one has failed; what was obtained stays in its member
  // until Release.
  const bool all = QueryInto(graphBuilder, IID_IBasicAudio, basicAudio) &
                   QueryInto(graphBuilder, IID_IMediaControl, mediaControl) &
                   QueryInto(graphBuilder, IID_IMediaSeeking, mediaSeeking) &
                   QueryInto(graphBuilder, IID_IMediaFilter, mediaFilter) &
                   QueryInto(graphBuilder, IID_IMediaEvent, mediaEvent) &
                   QueryInto(graphBuilder, IID_IMediaEventEx, mediaEventEx);
  if (!all) {
    MessageBoxW(nullptr, u"Audio System failed to initialize", u"Error", MB_OK);
    return;
  }
  // Release leaves this window in place, because the reloads pass it back to Init.
  notifyWindow = window;
  ready = true;
  mediaEventEx->SetNotifyWindow(window, static_cast<LONG>(kGraphMessage), 0);
}

void AudioSystem::Release() {
  // Done while the interface still exists, so that the graph posts nothing more to the window.
  if (mediaEventEx) mediaEventEx->SetNotifyWindow(nullptr, 0, 0);
  ReleaseInterfaces();
  ready = false;
  loaded = false;
}

// Each pointer holds its own reference to the one graph, so all must be released before it can go
// away.
void AudioSystem::ReleaseInterfaces() {
  ReleaseInterface(mediaEventEx);
  ReleaseInterface(mediaEvent);
  ReleaseInterface(mediaFilter);
  ReleaseInterface(mediaSeeking);
  ReleaseInterface(mediaControl);
  ReleaseInterface(basicAudio);
  ReleaseInterface(graphBuilder);
}

// Decodes through a silent chain of source, grabber and null renderer. The old waveform is dropped
// first, so a file that cannot be connected leaves none. After the first failed step connected
// stays false and the later steps are skipped.
void AudioSystem::DecodeWaveform(const String& path) {
  waveform.reset();
  waveformLength = 0;
  if (!ready) return;
  mediaControl->Stop();
  Release();
  Init(notifyWindow);
  if (!ready || path.IsEmpty()) return;

  IBaseFilter* grabberFilter = CreateFilter(CLSID_SampleGrabber);
  IBaseFilter* nullFilter = CreateFilter(CLSID_NullRenderer);
  ISampleGrabber* grabber = nullptr;
  IBaseFilter* source = nullptr;
  WAVEFORMATEX format{};
  bool connected = grabberFilter && nullFilter && QueryInto(grabberFilter, IID_ISampleGrabber, grabber) &&
                   graphBuilder->AddFilter(grabberFilter, u"Sample Grabber") == S_OK &&
                   graphBuilder->AddFilter(nullFilter, u"Null Filter") == S_OK;
  if (connected) {
    AM_MEDIA_TYPE type{};
    // Set before any pin is connected, since the accepted type is what steers the connection
    // towards decoded PCM.
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
    connected = grabber->SetMediaType(&type) == S_OK &&
                graphBuilder->AddSourceFilter(path.GetText(), u"Source", &source) == S_OK &&
                ConnectPinToFilter(graphBuilder, source, grabberFilter) &&
                ConnectFilters(graphBuilder, grabberFilter, nullFilter) && grabber->SetBufferSamples(FALSE) == S_OK;
  }
  if (connected) {
    AM_MEDIA_TYPE type{};
    connected = grabber->GetConnectedMediaType(&type) == S_OK && type.formattype == FORMAT_WaveFormatEx &&
                type.pbFormat && type.cbFormat >= sizeof(WAVEFORMATEX);
    // Copied out because FreeMediaType frees the block; the size test ensures that it holds a
    // whole WAVEFORMATEX.
    if (connected) std::memcpy(&format, type.pbFormat, sizeof(WAVEFORMATEX));
    FreeMediaType(type);
  }
  LONGLONG duration = 0;
  if (connected) connected = mediaSeeking->GetDuration(&duration) == S_OK && duration >= 0;
  const LONGLONG seconds = duration / 10000000;
  // The duration counts units of 100 ns, and the bound keeps the length within 32 bits. The extra
  // second covers the fraction the division drops: at 441 values a second, 2.5 seconds give 2 *
  // 441 + 441 = 1323 values.
  if (connected && seconds < (0x7FFFFFFF / kValuesPerSecond) - 1) {
    waveformLength = static_cast<std::int32_t>(seconds) * kValuesPerSecond + kValuesPerSecond;
    // Zeroed, so a stretch the decoder does not deliver reads as silence.
    waveform.reset(new (std::nothrow) std::uint8_t[waveformLength]());
    if (!waveform) waveformLength = 0;
  }
  if (waveform) {
    AudioFrameCallback callback(&format, waveform.get(), waveformLength);
    grabber->SetCallback(&callback, 1);
    mediaFilter->SetSyncSource(nullptr);
    const auto limit = static_cast<LONG>(kDecodeWaitBaseMilliseconds + seconds * kDecodeWaitPerSecond);
    for (std::int32_t attempt = 0; attempt < kRunAttempts; ++attempt) {
      // Only S_OK counts: S_FALSE, a graph still on its way to running, is tried again.
      if (mediaControl->Run() == S_OK) {
        LONG code = 0;
        mediaEvent->WaitForCompletion(limit, &code);
        break;
      }
      Sleep(kRunRetryMilliseconds);
    }
    // The streaming thread ends before the callback on this stack goes away.
    mediaControl->Stop();
    grabber->SetCallback(nullptr, 1);
  }
  // Reached on every path since the filters were created, so each reference taken above is dropped
  // here.
  for (IUnknown* made : {static_cast<IUnknown*>(source), static_cast<IUnknown*>(grabber),
                         static_cast<IUnknown*>(nullFilter), static_cast<IUnknown*>(grabberFilter)}) {
    if (made) made->Release();
  }
}

void AudioSystem::LoadDocumentAudio() {
  const HCURSOR previous = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_WAIT)));
  DocumentScene* scene = CurrentScene();
  const String path = scene ? scene->GetAudioFile() : String();
  DecodeWaveform(path);
  if (ready) {
    mediaControl->Stop();
    // The decode graph ends in the null renderer and makes no sound, so playback gets a new graph.
    // Release also clears loaded, which stays false for an empty path.
    Release();
    Init(notifyWindow);
    if (ready && !path.IsEmpty()) loaded = graphBuilder->RenderFile(path.GetText(), nullptr) == S_OK;
  }
  // In this state the new sound joins in at the current frame without waiting for StartPlayback.
  if (scene && scene->GetPlayState() == 1) {
    SeekToCurrentFrame();
    if (loaded) mediaControl->Run();
  }
  SetCursor(previous);
}

void AudioSystem::ApplyVolumeAndBalance() {
  DocumentScene* scene = CurrentScene();
  const DataContainer* attributes = scene ? scene->GetAttributes() : nullptr;
  const double volume = ReadFloat64(attributes, DocumentScene::kAudioVolumeId);
  const double balance = ReadFloat64(attributes, DocumentScene::kAudioBalanceId);
  if (!ready) return;
  // DirectShow counts volume in hundredths of a decibel from -10000, silence, to 0, full: a
  // setting of 75 gives 7500 - 10000 = -2500. Clamping before the cast keeps large settings within
  // LONG.
  basicAudio->put_Volume(static_cast<LONG>(std::clamp(std::trunc(volume * 100.0), 0.0, 10000.0)) - 10000);
  basicAudio->put_Balance(static_cast<LONG>(std::clamp(std::trunc(balance * 100.0), -10000.0, 10000.0)));
}

void AudioSystem::SeekToCurrentFrame() {
  DocumentScene* scene = CurrentScene();
  if (!loaded || !scene) return;
  const double frame = ReadInt32(scene->GetAttributes(), DocumentScene::kCurrentFrameId);
  // In units of 100 ns: frame 45 at 30 frames a second is 1.5 seconds, or 15000000.
  LONGLONG position = static_cast<LONGLONG>(std::trunc(frame / scene->GetFramesPerSecond() * 10000000.0));
  mediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

// Averages the levels between two frames, both ends included, as a share of 255. At 30 frames and
// 441 values a second, frames 30 to 31 cover values 441 to 455, so the sum is divided by 15 * 255.
// A reversed range gives 0.
double AudioSystem::GetWaveformLevel(double startFrame, double endFrame) const {
  if (!waveform) return 0.0;
  DocumentScene* scene = CurrentScene();
  const double fps = scene ? scene->GetFramesPerSecond() : DocumentScene::kDefaultFramesPerSecond;
  const std::int32_t last = waveformLength - 2;
  const std::int32_t a = ClampedIndex(std::trunc(startFrame / fps * kValuesPerSecond), last);
  const std::int32_t b = ClampedIndex(std::trunc(endFrame / fps * kValuesPerSecond), last);
  if (b < a) return 0.0;
  double sum = 0.0;
  for (std::int32_t k = a; k <= b; ++k) sum += waveform[k];
  return std::clamp(sum / ((b - a + 1) * 255.0), 0.0, 1.0);
}

void AudioSystem::StartPlayback() {
  // Position and volume are set before Run, so the sound starts at the right place and loudness.
  SeekToCurrentFrame();
  ApplyVolumeAndBalance();
  if (loaded) mediaControl->Run();
}

void AudioSystem::StopPlayback() {
  // The position need not be kept, as StartPlayback seeks again.
  if (loaded) mediaControl->Stop();
}

}  // namespace QEL
