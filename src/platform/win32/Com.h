#pragma once
// The component-object basics shared by every layer that hands out interfaces
// (renderer, image codecs, streams): GUIDs, IUnknown and reference counting.
#include <cstring>

#include "platform/win32/Types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

extern const IID IID_IUnknown;

// No apartment or OLE state exists here: the start-up and shut-down calls succeed and do nothing.
inline HRESULT OleInitialize(void*) { return S_OK; }
inline void OleUninitialize() {}
inline HRESULT CoInitialize(void*) { return S_OK; }
inline void CoUninitialize() {}
