/*
 * Checks the timer table of ViewStatistics: how timers are named by group, how times add up in the
 * slot of the current frame, and how the sixteen slots are reused.
 */
#include "library/d3d/d3d11/ViewStatistics.h"

#include <gtest/gtest.h>

namespace QEL {
namespace {

TEST(ViewStatistics, FrameNamesGoToGroupZeroAndPassNamesToEveryPassGroup) {
  ViewStatistics stats;
  stats.NameTimers();
  EXPECT_EQ(stats.Get(0, 0).name, String(u"Frame"));
  EXPECT_EQ(stats.Get(0, 2).name, String(u"Draw"));
  for (std::int32_t g = 1; g < ViewStatistics::kGroups; ++g) {
    EXPECT_EQ(stats.Get(g, 0).name, String(u"Pass")) << g;
    EXPECT_EQ(stats.Get(g, 5).name, String(u"Events - Sort")) << g;
    EXPECT_EQ(stats.Get(g, 10).name, String(u"Render - Set Material")) << g;
  }
  EXPECT_FALSE(stats.Get(0, 4).used) << "group 0 has no cull timer";
  // These entries stay unnamed and unused in a pass group.
  for (std::int32_t e : {3, 6, 7, 11, 15}) EXPECT_FALSE(stats.Get(1, e).used) << e;
}

TEST(ViewStatistics, NamingAgainKeepsCountsAndTimes) {
  ViewStatistics stats;
  stats.NameTimers();
  stats.AddTime(1, 5, 0.25);
  // Naming may run again on live statistics, so it must not reset what was measured.
  stats.NameTimers();
  EXPECT_EQ(stats.Get(1, 5).count[0], 1);
  EXPECT_DOUBLE_EQ(stats.Get(1, 5).seconds[0], 0.25);
}

TEST(ViewStatistics, TheRingKeepsSixteenFramesAndClearsASlotBeforeReusingIt) {
  ViewStatistics stats;
  // Each frame adds two times. Frame 15 adds 1.0 + 15 and 1.0, hence the 17.0 expected in slot 15
  // and the count of 2 in slot 1.
  for (int frame = 0; frame < 16; ++frame) {
    stats.AddTime(0, 0, 1.0 + frame);
    stats.AddTime(0, 0, 1.0);
    stats.NextFrame();
  }
  EXPECT_EQ(stats.GetFrameCounter(), 16);
  EXPECT_EQ(stats.Get(0, 0).count[0], 0) << "frame 16 reuses slot 0 and starts it empty";
  EXPECT_EQ(stats.Get(0, 0).count[1], 2);
  EXPECT_DOUBLE_EQ(stats.Get(0, 0).seconds[15], 17.0);
  stats.AddTime(0, 0, 0.5);
  EXPECT_DOUBLE_EQ(stats.Get(0, 0).seconds[0], 0.5);
}

TEST(ViewStatistics, OutOfRangeTimersAreIgnored) {
  ViewStatistics stats;
  // One past the last group, one below the first, and one past the last entry.
  stats.AddTime(8, 0, 1.0);
  stats.AddTime(-1, 0, 1.0);
  stats.AddTime(0, 16, 1.0);
  stats.SetTimerName(16, u"x", true);
  for (std::int32_t g = 0; g < ViewStatistics::kGroups; ++g)
    for (std::int32_t e = 0; e < ViewStatistics::kEntries; ++e) EXPECT_EQ(stats.Get(g, e).count[0], 0);
}

}  // namespace
}  // namespace QEL
