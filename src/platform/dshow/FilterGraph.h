#pragma once
// The filter graph with its control interfaces. Run on a graph whose source feeds a sample
// grabber starts the streaming thread, which pushes the decoded file to the grabber's callback
// and then signals completion; run on a rendered file plays it on the audio device.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dshow/AudioOutput.h"
#include "platform/dshow/DShow.h"
#include "platform/dshow/Filters.h"
#include "platform/win32/ComObject.h"

namespace DShowLayer {

class FilterGraph : public Win32Layer::ComObject<IGraphBuilder>,
                    public IMediaControl,
                    public IMediaSeeking,
                    public IMediaFilter,
                    public IMediaEventEx,
                    public IBasicAudio {
 public:
  // Frames the streaming thread hands on in one buffer.
  static constexpr std::int64_t kBufferFrames = 4096;

  FilterGraph() = default;
  ~FilterGraph() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ComObject::AddRef(); }
  ULONG Release() override { return ComObject::Release(); }

  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  HRESULT AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) override;
  HRESULT Connect(IPin* output, IPin* input) override;
  HRESULT RenderFile(LPCWSTR fileName, LPCWSTR playList) override;

  HRESULT Run() override;
  HRESULT Stop() override;

  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetCurrentPosition(LONGLONG* position) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;

  HRESULT SetSyncSource(IReferenceClock* clock) override;

  HRESULT WaitForCompletion(LONG timeout, LONG* eventCode) override;
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;

  HRESULT put_Volume(LONG volume) override;
  HRESULT get_Volume(LONG* volume) override;
  HRESULT put_Balance(LONG balance) override;
  HRESULT get_Balance(LONG* balance) override;

 private:
  // The grabber whose input a source feeds, or null.
  SampleGrabber* FindDecodingChain(SourceFilter*& source) const;
  void Stream(SourceFilter* source, SampleGrabber* grabber);
  void Complete();
  void StopStreaming();

  std::vector<Filter*> filters;
  std::unique_ptr<AudioOutput> output;
  std::thread streaming;
  bool stopRequested = false;
  bool clocked = true;
  bool running = false;
  bool complete = false;
  std::mutex lock;
  std::condition_variable completed;
  std::condition_variable woken;
  OAHWND notifyWindow = nullptr;
  LONG notifyMessage = 0;
  LONG volume = 0;
  LONG balance = 0;
};

}  // namespace DShowLayer
