/*
 * Implements the filters that the graph links, and the pins through which they find each other. A
 * filter owns its pins, a pin counts its references on that filter, and two connected pins point
 * at each other without owning anything. The sample grabber looks through its input pin to the
 * source for the format, and passes buffers on to the callback it holds a reference to.
 */
#include "platform/dshow/Filters.h"

#include <cstdlib>
#include <cstring>

namespace DShowLayer {

namespace {

// Walks a filter's pins, holding a reference on the filter because the pins live and die with it.
class PinEnumerator : public Win32Layer::ComObject<IEnumPins> {
 public:
  explicit PinEnumerator(Filter& filter) : filter(filter) { filter.AddRef(); }
  ~PinEnumerator() override { filter.Release(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<IEnumPins*>(this), riid, object, {&IID_IUnknown, &IID_IEnumPins});
  }

  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override {
    // The fetched count may be omitted only when at most one pin is asked for, as the result code
    // then tells the whole story.
    if (!pins || (count > 1 && !fetched)) return E_POINTER;
    ULONG given = 0;
    const auto& all = filter.GetPins();
    while (given < count && next < all.size()) {
      pins[given] = all[next++].get();
      pins[given]->AddRef();
      ++given;
    }
    if (fetched) *fetched = given;
    // Asking a grabber for three pins yields two and S_FALSE; the two are valid and each carries a
    // reference the caller must release.
    return given == count ? S_OK : S_FALSE;
  }

  HRESULT Reset() override {
    next = 0;
    return S_OK;
  }

 private:
  Filter& filter;
  std::size_t next = 0;
};

}  // namespace

HRESULT Pin::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPin) {
    AddRef();
    *object = static_cast<IPin*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// A pin has no count of its own: holding a pin keeps its whole filter alive.
ULONG Pin::AddRef() { return owner.AddRef(); }
ULONG Pin::Release() { return owner.Release(); }

HRESULT Pin::ConnectedTo(IPin** answer) {
  if (!answer) return E_POINTER;
  *answer = peer;
  if (!peer) return VFW_E_NOT_CONNECTED;
  peer->AddRef();
  return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* answer) {
  if (!answer) return E_POINTER;
  *answer = direction;
  return S_OK;
}

Filter::Filter(Kind kind) : kind(kind) {
  // A source gets only an output, a null renderer only an input, and a grabber both, input first.
  if (kind != Kind::Source) pins.push_back(std::make_unique<Pin>(*this, PINDIR_INPUT));
  if (kind != Kind::NullRenderer) pins.push_back(std::make_unique<Pin>(*this, PINDIR_OUTPUT));
}

// Clears the peers' pointers to these pins before the pins are destroyed.
Filter::~Filter() { Disconnect(); }

HRESULT Filter::QueryInterface(REFIID riid, void** object) {
  return Answer(static_cast<IBaseFilter*>(this), riid, object, {&IID_IUnknown, &IID_IBaseFilter});
}

HRESULT Filter::EnumPins(IEnumPins** answer) {
  if (!answer) return E_POINTER;
  *answer = new PinEnumerator(*this);
  return S_OK;
}

Pin* Filter::FindPin(PIN_DIRECTION direction) const {
  for (const auto& pin : pins) {
    if (pin->GetDirection() == direction) return pin.get();
  }
  return nullptr;
}

void Filter::Disconnect() {
  for (const auto& pin : pins) {
    // Both ends are cleared, so no pin is left pointing at one that no longer points back.
    if (Pin* peer = pin->GetPeer()) peer->SetPeer(nullptr);
    pin->SetPeer(nullptr);
  }
}

SampleGrabber::~SampleGrabber() {
  if (callback) callback->Release();
}

HRESULT SampleGrabber::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ISampleGrabber) {
    AddRef();
    *object = static_cast<ISampleGrabber*>(this);
    return S_OK;
  }
  return Filter::QueryInterface(riid, object);
}

HRESULT SampleGrabber::SetMediaType(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  majorType = type->majortype;
  subType = type->subtype;
  return S_OK;
}

bool SampleGrabber::Accepts(const WAVEFORMATEX&) const {
  // A zero GUID, the initial value of both fields, places no restriction. The format itself is not
  // examined, since sources deliver PCM audio alone.
  const GUID none{};
  const bool major = majorType == none || majorType == MEDIATYPE_Audio;
  const bool sub = subType == none || subType == MEDIASUBTYPE_PCM;
  return major && sub;
}

// The pointer leads into the source's sound file, so it is good only while that source exists.
const WAVEFORMATEX* SampleGrabber::GetConnectedFormat() const {
  const Pin* input = FindPin(PINDIR_INPUT);
  if (!input || !input->GetPeer()) return nullptr;
  const Filter& source = input->GetPeer()->GetFilter();
  if (source.GetKind() != Kind::Source) return nullptr;
  return &static_cast<const SourceFilter&>(source).GetSound().GetFormat();
}

HRESULT SampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  const WAVEFORMATEX* format = GetConnectedFormat();
  if (!format) return VFW_E_NOT_CONNECTED;
  *type = AM_MEDIA_TYPE{};
  type->majortype = MEDIATYPE_Audio;
  type->subtype = MEDIASUBTYPE_PCM;
  type->bFixedSizeSamples = TRUE;
  type->lSampleSize = format->nBlockAlign;
  type->formattype = FORMAT_WaveFormatEx;
  // Allocated with malloc to match the free in FreeMediaType; the caller owns the block. On
  // failure the size is still zero from the reset above.
  type->pbFormat = static_cast<BYTE*>(std::malloc(sizeof(WAVEFORMATEX)));
  if (!type->pbFormat) return E_OUTOFMEMORY;
  std::memcpy(type->pbFormat, format, sizeof(WAVEFORMATEX));
  type->cbFormat = sizeof(WAVEFORMATEX);
  return S_OK;
}

HRESULT SampleGrabber::SetBufferSamples(BOOL) { return S_OK; }

HRESULT SampleGrabber::SetCallback(ISampleGrabberCB* given, LONG which) {
  if (given && which != 1) return E_NOTIMPL;
  // The new reference is taken before the old one is dropped, so setting the same callback again
  // cannot destroy it in between.
  if (given) given->AddRef();
  if (callback) callback->Release();
  callback = given;
  callbackKind = which;
  return S_OK;
}

void SampleGrabber::Deliver(double sampleTime, BYTE* buffer, LONG length) {
  // The callback's result is ignored. The buffer is reused for the next block, so the callback
  // must copy what it wants to keep.
  if (callback && callbackKind == 1) callback->BufferCB(sampleTime, buffer, length);
}

}  // namespace DShowLayer

void FreeMediaType(AM_MEDIA_TYPE& type) {
  std::free(type.pbFormat);
  // Clearing the fields makes a second call on the same structure harmless.
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) type.pUnk->Release();
  type.pUnk = nullptr;
}
