#pragma once
// The C runtime's system clock with milliseconds, as its 64-bit time-buffer record.
#include "platform/win32/Types.h"

using __time64_t = std::int64_t;

struct __timeb64 {
  __time64_t time;         // seconds since 1970-01-01 UTC
  unsigned short millitm;  // 0..999
  short timezone;          // minutes west of UTC
  short dstflag;           // non-zero during daylight saving time
};

errno_t _ftime64_s(__timeb64* timeBuffer);
