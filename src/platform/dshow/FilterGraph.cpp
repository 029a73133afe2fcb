/*
 * Builds and runs a small audio graph in one of two modes. With filters added and connected, Run
 * starts a thread that reads the source in blocks, hands each to the sample grabber and ends in
 * Complete; after RenderFile, Run plays the audio output instead, whose end callback leads to the
 * same Complete. Complete wakes WaitForCompletion and posts to the notify window. The mutex guards
 * the run, stop and completion flags and the window settings, which the caller's thread shares
 * with the streaming or audio thread. StopStreaming has to come before anything the thread uses is
 * torn down.
 */
#include "platform/dshow/FilterGraph.h"

#include <chrono>

namespace DShowLayer {

FilterGraph::~FilterGraph() {
  // The thread uses the filters and this object, and the output's end callback captures this, so
  // both are ended before any filter is let go.
  StopStreaming();
  output.reset();
  for (Filter* filter : filters) {
    // Peers are raw pointers, and a filter held elsewhere can outlive the graph, so the links are
    // cut before the reference is given up.
    filter->Disconnect();
    filter->Release();
  }
}

HRESULT FilterGraph::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  void* answer = nullptr;
  // Each interface is a separate base with its own address, so the cast must happen before the
  // pointer becomes void*. IUnknown is answered with the IGraphBuilder base, which gives callers
  // one stable identity to compare.
  if (riid == IID_IUnknown || riid == IID_IGraphBuilder) answer = static_cast<IGraphBuilder*>(this);
  else if (riid == IID_IMediaControl) answer = static_cast<IMediaControl*>(this);
  else if (riid == IID_IMediaSeeking) answer = static_cast<IMediaSeeking*>(this);
  else if (riid == IID_IMediaFilter) answer = static_cast<IMediaFilter*>(this);
  else if (riid == IID_IMediaEvent) answer = static_cast<IMediaEvent*>(static_cast<IMediaEventEx*>(this));
  else if (riid == IID_IMediaEventEx) answer = static_cast<IMediaEventEx*>(this);
  else if (riid == IID_IBasicAudio) answer = static_cast<IBasicAudio*>(this);
  *object = answer;
  if (!answer) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR) {
  if (!filter) return E_POINTER;
  // Every filter a graph can hold is one of this layer's.
  Filter* own = static_cast<Filter*>(filter);
  // The graph keeps this reference until its destructor releases it. Adding the same filter twice
  // takes two references and lists it twice.
  own->AddRef();
  filters.push_back(own);
  return S_OK;
}

HRESULT FilterGraph::AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  std::unique_ptr<SoundFile> sound = SoundFile::Open(fileName, false);
  if (!sound) return VFW_E_NOT_FOUND;
  SourceFilter* source = new SourceFilter(std::move(sound));
  AddFilter(source, filterName);
  *filter = source;
  return S_OK;
}

HRESULT FilterGraph::Connect(IPin* output, IPin* input) {
  if (!output || !input) return E_POINTER;
  Pin* from = static_cast<Pin*>(output);
  Pin* to = static_cast<Pin*>(input);
  // Just two links pass: source to grabber, if the grabber accepts the format, and grabber to null
  // renderer, if the grabber already has a source. The chain therefore has to be connected from
  // the source onwards.
  if (from->GetDirection() != PINDIR_OUTPUT || to->GetDirection() != PINDIR_INPUT) return VFW_E_CANNOT_CONNECT;
  if (from->GetPeer() || to->GetPeer()) return VFW_E_ALREADY_CONNECTED;
  const Filter::Kind sourceKind = from->GetFilter().GetKind();
  const Filter::Kind targetKind = to->GetFilter().GetKind();
  bool fits = false;
  if (sourceKind == Filter::Kind::Source && targetKind == Filter::Kind::Grabber) {
    const auto& source = static_cast<const SourceFilter&>(from->GetFilter());
    fits = static_cast<const SampleGrabber&>(to->GetFilter()).Accepts(source.GetSound().GetFormat());
  } else if (sourceKind == Filter::Kind::Grabber && targetKind == Filter::Kind::NullRenderer) {
    fits = static_cast<const SampleGrabber&>(from->GetFilter()).GetConnectedFormat() != nullptr;
  }
  if (!fits) return VFW_E_CANNOT_CONNECT;
  from->SetPeer(to);
  to->SetPeer(from);
  return S_OK;
}

HRESULT FilterGraph::RenderFile(LPCWSTR fileName, LPCWSTR) {
  StopStreaming();
  // The old playback is gone before the new file is opened, so a failed call leaves the graph
  // without an output.
  output.reset();
  std::unique_ptr<SoundFile> sound = SoundFile::Open(fileName, true);
  if (!sound) return VFW_E_NOT_FOUND;
  output = AudioOutput::Open(std::move(sound), [this] { Complete(); });
  if (!output) return VFW_E_NO_AUDIO_HARDWARE;
  // Volume and balance are kept in the graph, so values set before the file was rendered take
  // effect here.
  output->SetVolume(volume);
  output->SetBalance(balance);
  return S_OK;
}

SampleGrabber* FilterGraph::FindDecodingChain(SourceFilter*& source) const {
  for (Filter* filter : filters) {
    if (filter->GetKind() != Filter::Kind::Grabber) continue;
    Pin* input = filter->FindPin(PINDIR_INPUT);
    if (!input || !input->GetPeer()) continue;
    // The cast holds because Connect links a grabber's input to nothing but a source's output.
    source = static_cast<SourceFilter*>(&input->GetPeer()->GetFilter());
    return static_cast<SampleGrabber*>(filter);
  }
  return nullptr;
}

HRESULT FilterGraph::Run() {
  std::unique_lock<std::mutex> guard(lock);
  // Reaching the end does not clear running; only StopStreaming does. A further Run after
  // completion thus does nothing until Stop, which also joins the finished thread before a new one
  // is assigned to the same member.
  if (running) return S_OK;
  running = true;
  complete = false;
  // Released before playback or Complete starts, since Complete takes this same mutex.
  guard.unlock();
  if (output) {
    output->Play();
    return S_OK;
  }
  SourceFilter* source = nullptr;
  SampleGrabber* grabber = FindDecodingChain(source);
  if (!grabber) {
    // With nothing to stream the run counts as finished at once, so a waiting caller is not left
    // hanging.
    Complete();
    return S_OK;
  }
  stopRequested = false;
  streaming = std::thread([this, source, grabber] { Stream(source, grabber); });
  return S_OK;
}

void FilterGraph::Stream(SourceFilter* source, SampleGrabber* grabber) {
  SoundFile& sound = source->GetSound();
  const WAVEFORMATEX& format = sound.GetFormat();
  std::vector<BYTE> buffer(static_cast<std::size_t>(kBufferFrames) * format.nBlockAlign);
  const auto start = std::chrono::steady_clock::now();
  std::int64_t delivered = 0;
  while (true) {
    // The start time of the next buffer in seconds, counted from delivered frames so that rounding
    // does not add up. At 44100 Hz the second buffer starts at 4096 / 44100, about 0.093 s.
    const double time = static_cast<double>(delivered) / format.nSamplesPerSec;
    {
      std::unique_lock<std::mutex> guard(lock);
      const auto stopped = [this] { return stopRequested; };
      // With a clock, the wait ends at the buffer's due time or earlier on a stop request; without
      // one, only the flag is checked. A stop returns past Complete, so an interrupted stream does
      // not signal completion.
      if (clocked ? woken.wait_until(guard, start + std::chrono::duration<double>(time), stopped) : stopped()) return;
    }
    const std::int64_t frames = sound.Read(buffer.data(), kBufferFrames);
    if (frames <= 0) break;
    grabber->Deliver(time, buffer.data(), static_cast<LONG>(frames * format.nBlockAlign));
    delivered += frames;
  }
  Complete();
}

void FilterGraph::Complete() {
  OAHWND window = nullptr;
  LONG message = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    complete = true;
    // Copied under the lock and used after it, so waking and posting happen without holding the
    // mutex.
    window = notifyWindow;
    message = notifyMessage;
  }
  completed.notify_all();
  if (window) PostMessageW(window, static_cast<UINT>(message), EC_COMPLETE, 0);
}

void FilterGraph::StopStreaming() {
  {
    std::lock_guard<std::mutex> guard(lock);
    // Set under the lock so that the streaming thread cannot miss the wake-up between testing the
    // flag and going to sleep. Because of the join below, this must not run on the streaming
    // thread itself.
    stopRequested = true;
    running = false;
  }
  woken.notify_all();
  if (streaming.joinable()) streaming.join();
}

HRESULT FilterGraph::Stop() {
  StopStreaming();
  if (output) output->Pause();
  return S_OK;
}

HRESULT FilterGraph::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  if (output) {
    *duration = output->GetSound().GetDuration();
    return S_OK;
  }
  SourceFilter* source = nullptr;
  // Without a connected chain, the source added last supplies the duration.
  if (!FindDecodingChain(source)) {
    for (Filter* filter : filters) {
      if (filter->GetKind() == Filter::Kind::Source) source = static_cast<SourceFilter*>(filter);
    }
  }
  if (!source) return E_FAIL;
  *duration = source->GetSound().GetDuration();
  return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* position) {
  if (!position) return E_POINTER;
  if (!output) return E_FAIL;
  // Converts frames to 100-nanosecond units: frame 22050 at 44100 Hz gives 5000000, half a second.
  const long double rate = output->GetSound().GetFormat().nSamplesPerSec;
  *position = static_cast<LONGLONG>(output->GetFrame() * 10000000.0L / rate);
  return S_OK;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) {
  if ((currentFlags & AM_SEEKING_AbsolutePositioning) == 0) return S_OK;
  if (!current) return E_POINTER;
  if (!output) return E_FAIL;
  if (*current < 0) return E_INVALIDARG;
  // The small term added to the product below keeps a result that should be whole from being
  // truncated to the frame before.
  const long double rate = output->GetSound().GetFormat().nSamplesPerSec;
  // Frame-exact: the frame that starts at or before the position.
  const auto frame = static_cast<std::int64_t>(*current * rate / 10000000.0L + 1e-9L);
  output->SeekToFrame(frame);
  return S_OK;
}

HRESULT FilterGraph::SetSyncSource(IReferenceClock* clock) {
  // Only the presence of a clock matters: the pointer is neither stored nor called, and pacing
  // uses the steady clock.
  clocked = clock != nullptr;
  return S_OK;
}

HRESULT FilterGraph::WaitForCompletion(LONG timeout, LONG* eventCode) {
  if (!eventCode) return E_POINTER;
  *eventCode = 0;
  std::unique_lock<std::mutex> guard(lock);
  // The flag stays set until the next Run, so waiting after the end returns at once.
  const auto done = [this] { return complete; };
  if (static_cast<DWORD>(timeout) == INFINITE) {
    completed.wait(guard, done);
  } else if (!completed.wait_for(guard, std::chrono::milliseconds(timeout), done)) {
    return E_ABORT;
  }
  *eventCode = EC_COMPLETE;
  return S_OK;
}

HRESULT FilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR) {
  std::lock_guard<std::mutex> guard(lock);
  notifyWindow = window;
  notifyMessage = message;
  return S_OK;
}

HRESULT FilterGraph::put_Volume(LONG value) {
  if (value < -10000 || value > 0) return E_INVALIDARG;
  volume = value;
  if (output) output->SetVolume(value);
  return S_OK;
}

HRESULT FilterGraph::get_Volume(LONG* value) {
  if (!value) return E_POINTER;
  *value = volume;
  return S_OK;
}

HRESULT FilterGraph::put_Balance(LONG value) {
  if (value < -10000 || value > 10000) return E_INVALIDARG;
  balance = value;
  if (output) output->SetBalance(value);
  return S_OK;
}

HRESULT FilterGraph::get_Balance(LONG* value) {
  if (!value) return E_POINTER;
  *value = balance;
  return S_OK;
}

}  // namespace DShowLayer
