#pragma once
// The audio graph subset: a filter graph that either decodes a file through a sample grabber
// into a null renderer, or renders the file to the audio device for playback. Files are read
// with libsndfile and delivered as PCM: signed 16-bit interleaved, or unsigned 8-bit for 8-bit
// files; playback goes through SDL2's audio.
#include "platform/win32/Com.h"
#include "platform/win32/ui/User.h"

using REFERENCE_TIME = LONGLONG;
using OAHWND = HWND;
using LONG_PTR = std::intptr_t;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

constexpr LONG EC_COMPLETE = 0x01;
constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;
constexpr WORD WAVE_FORMAT_PCM = 1;

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

// Frees the format block that GetConnectedMediaType handed out.
void FreeMediaType(AM_MEDIA_TYPE& type);

extern const CLSID CLSID_FilterGraph;
extern const CLSID CLSID_SampleGrabber;
extern const CLSID CLSID_NullRenderer;
extern const IID IID_IGraphBuilder;
extern const IID IID_IBaseFilter;
extern const IID IID_IPin;
extern const IID IID_IEnumPins;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaSeeking;
extern const IID IID_IMediaFilter;
extern const IID IID_IMediaEvent;
extern const IID IID_IMediaEventEx;
extern const IID IID_IBasicAudio;
extern const IID IID_ISampleGrabber;
extern const IID IID_ISampleGrabberCB;
extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIASUBTYPE_PCM;
extern const GUID FORMAT_WaveFormatEx;

struct IBaseFilter;
struct IMediaSample;
struct IReferenceClock;

struct IPin : IUnknown {
  // VFW_E_NOT_CONNECTED when the pin has no peer.
  virtual HRESULT ConnectedTo(IPin** peer) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
};

struct IEnumPins : IUnknown {
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Reset() = 0;
};

struct IBaseFilter : IUnknown {
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
};

struct IGraphBuilder : IUnknown {
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  // The file as a source filter with one output pin; VFW_E_NOT_FOUND when it cannot be read.
  virtual HRESULT AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) = 0;
  // Source output to grabber input, grabber output to null-renderer input.
  virtual HRESULT Connect(IPin* output, IPin* input) = 0;
  // Builds the playback of the file on the audio device; fails without a device.
  virtual HRESULT RenderFile(LPCWSTR fileName, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Stop() = 0;
};

struct IMediaSeeking : IUnknown {
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
};

struct IMediaFilter : IUnknown {
  // Null runs the graph as fast as it decodes.
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
};

struct IMediaEvent : IUnknown {
  // E_ABORT when the time (milliseconds) runs out first.
  virtual HRESULT WaitForCompletion(LONG timeout, LONG* eventCode) = 0;
};

struct IMediaEventEx : IMediaEvent {
  // Completion is posted to the window as the message; a null window stops it.
  virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
};

// Volume in hundredths of a decibel (-10000 silence, 0 full); balance attenuates the other
// channel the same way (-10000 left only, 10000 right only).
struct IBasicAudio : IUnknown {
  virtual HRESULT put_Volume(LONG volume) = 0;
  virtual HRESULT get_Volume(LONG* volume) = 0;
  virtual HRESULT put_Balance(LONG balance) = 0;
  virtual HRESULT get_Balance(LONG* balance) = 0;
};

struct ISampleGrabberCB : IUnknown {
  virtual HRESULT SampleCB(double sampleTime, IMediaSample* sample) = 0;
  virtual HRESULT BufferCB(double sampleTime, BYTE* buffer, LONG length) = 0;
};

struct ISampleGrabber : IUnknown {
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT SetBufferSamples(BOOL buffer) = 0;
  // Which 1 calls BufferCB from the streaming thread; a null callback removes it.
  virtual HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) = 0;
};

// Makes the filter graph, the sample grabber or the null renderer.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
