#pragma once
// The three filters of the graph and their pins: the file source with one output, the sample
// grabber with an input and an output, the null renderer with one input. A pin lives inside its
// filter and counts references on it.
#include <memory>
#include <vector>

#include "platform/dshow/DShow.h"
#include "platform/dshow/SoundFile.h"
#include "platform/win32/ComObject.h"

namespace DShowLayer {

class Filter;

class Pin : public IPin {
 public:
  Pin(Filter& owner, PIN_DIRECTION direction) : owner(owner), direction(direction) {}

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT ConnectedTo(IPin** peer) override;
  HRESULT QueryDirection(PIN_DIRECTION* answer) override;

  Filter& GetFilter() const { return owner; }
  PIN_DIRECTION GetDirection() const { return direction; }
  Pin* GetPeer() const { return peer; }
  void SetPeer(Pin* pin) { peer = pin; }

 private:
  Filter& owner;
  PIN_DIRECTION direction;
  Pin* peer = nullptr;
};

class Filter : public Win32Layer::ComObject<IBaseFilter> {
 public:
  enum class Kind { Source, Grabber, NullRenderer };

  explicit Filter(Kind kind);
  ~Filter() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT EnumPins(IEnumPins** pins) override;

  Kind GetKind() const { return kind; }
  const std::vector<std::unique_ptr<Pin>>& GetPins() const { return pins; }
  // The first pin of the direction, or null.
  Pin* FindPin(PIN_DIRECTION direction) const;
  // Unlinks the pins from their peers.
  void Disconnect();

 private:
  Kind kind;
  std::vector<std::unique_ptr<Pin>> pins;
};

class SourceFilter : public Filter {
 public:
  explicit SourceFilter(std::unique_ptr<SoundFile> sound) : Filter(Kind::Source), sound(std::move(sound)) {}
  SoundFile& GetSound() const { return *sound; }

 private:
  std::unique_ptr<SoundFile> sound;
};

class SampleGrabber : public Filter, public ISampleGrabber {
 public:
  SampleGrabber() : Filter(Kind::Grabber) {}
  ~SampleGrabber() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return Filter::AddRef(); }
  ULONG Release() override { return Filter::Release(); }

  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT SetBufferSamples(BOOL buffer) override;
  HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) override;

  // Whether the stream of the format passes the media type set on the grabber.
  bool Accepts(const WAVEFORMATEX& format) const;
  // The format of the connected source, or null.
  const WAVEFORMATEX* GetConnectedFormat() const;
  // Hands one buffer to the callback, from the streaming thread.
  void Deliver(double sampleTime, BYTE* buffer, LONG length);

 private:
  GUID majorType{};
  GUID subType{};
  ISampleGrabberCB* callback = nullptr;
  LONG callbackKind = 0;
};

}  // namespace DShowLayer
