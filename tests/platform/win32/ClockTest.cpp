/*
 * Checks `_ftime64_s` against `std::time`, allowing one second because the two are read at
 * separate moments, and expects `EINVAL` for a null buffer.
 */
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

TEST(Clock, TimeBufferMatchesTheSystemClock) {
  __timeb64 now{};
  ASSERT_EQ(_ftime64_s(&now), 0);
  const std::time_t reference = std::time(nullptr);
  EXPECT_LE(now.time > reference ? now.time - reference : reference - now.time, 1);
  EXPECT_LT(now.millitm, 1000);
  EXPECT_TRUE(now.dstflag == 0 || now.dstflag == 1);
  EXPECT_EQ(_ftime64_s(nullptr), EINVAL);
}
