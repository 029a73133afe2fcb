#pragma once
// The common base of every object a HANDLE stands for, so that waits and CloseHandle
// work on events, threads and whatever else the layer hands out.
#include "platform/win32/Types.h"

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Returns WAIT_OBJECT_0 or WAIT_TIMEOUT.
  virtual DWORD Wait(DWORD milliseconds) = 0;

  static KernelObject* FromHandle(HANDLE handle) { return static_cast<KernelObject*>(handle); }
};
