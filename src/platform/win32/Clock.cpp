/*
 * Takes seconds, milliseconds and the local zone from one reading of the wall clock.
 */
#include "platform/win32/Clock.h"

#include <cerrno>
#include <ctime>

errno_t _ftime64_s(__timeb64* timeBuffer) {
  if (!timeBuffer) return EINVAL;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  timeBuffer->time = static_cast<__time64_t>(now.tv_sec);
  timeBuffer->millitm = static_cast<unsigned short>(now.tv_nsec / 1000000);
  // The daylight hour is added back: at UTC+2 in summer, -120 + 60 gives -60.
  timeBuffer->timezone = static_cast<short>(-local.tm_gmtoff / 60 + (local.tm_isdst > 0 ? 60 : 0));
  timeBuffer->dstflag = static_cast<short>(local.tm_isdst > 0 ? 1 : 0);
  return 0;
}
