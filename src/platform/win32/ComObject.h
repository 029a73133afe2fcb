#pragma once
// The reference count every COM object of the layers keeps: made with one reference, deleted with
// the last, from any thread.
#include <atomic>
#include <initializer_list>

#include "platform/win32/Com.h"

namespace Win32Layer {

template <class Interface>
class ComObject : public Interface {
 public:
  virtual ~ComObject() = default;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // What QueryInterface answers: `as`, with a reference, for each of ids; E_NOINTERFACE otherwise.
  HRESULT Answer(void* as, REFIID riid, void** object, std::initializer_list<const IID*> ids) {
    if (!object) return E_POINTER;
    for (const IID* id : ids) {
      if (riid == *id) {
        AddRef();
        *object = as;
        return S_OK;
      }
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace Win32Layer
