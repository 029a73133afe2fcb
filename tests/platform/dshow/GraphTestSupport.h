#pragma once
// What the graph tests share: a buffer callback that keeps every byte, interface queries and
// the first pin of a direction.
#include <vector>

#include "platform/dshow/DShow.h"

namespace DShowTest {

struct Collector : ISampleGrabberCB {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double, IMediaSample*) override { return 0; }
  HRESULT BufferCB(double, BYTE* buffer, LONG length) override {
    bytes.insert(bytes.end(), buffer, buffer + length);
    ++buffers;
    return 0;
  }
  std::vector<BYTE> bytes;
  int buffers = 0;
};

// Null when the object does not answer for the interface.
template <class T>
T* Query(IUnknown* from, REFIID iid) {
  void* object = nullptr;
  return from->QueryInterface(iid, &object) == S_OK ? static_cast<T*>(object) : nullptr;
}

inline IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  IEnumPins* pins = nullptr;
  if (filter->EnumPins(&pins) != S_OK) return nullptr;
  IPin* pin = nullptr;
  IPin* found = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    if (direction == wanted) found = pin;
    else pin->Release();
  }
  pins->Release();
  return found;
}

}  // namespace DShowTest
