#include <gtest/gtest.h>

#include "platform/win32/ui/EventClock.h"

namespace {

TEST(EventClock, AnEventReadLateKeepsTheMomentItWasMade) {
  WindowLayer::EventClock clock;
  // The server's clock runs 1000 behind: an event read at once sets the offset.
  EXPECT_EQ(clock.Local(5000, 6000), 6000u);
  // One made 20 later but read only after a 700 long frame.
  EXPECT_EQ(clock.Local(5020, 6720), 6020u);
  // A reading sooner than any before corrects the offset.
  EXPECT_EQ(clock.Local(5100, 6095), 6095u);
  EXPECT_EQ(clock.Local(5200, 6400), 6195u);
  // An event sent without a time counts as made now.
  EXPECT_EQ(clock.Local(0, 7000), 7000u);
}

TEST(EventClock, BothClocksMayWrapAround) {
  WindowLayer::EventClock clock;
  EXPECT_EQ(clock.Local(0xFFFFFFF0u, 10), 10u);
  EXPECT_EQ(clock.Local(0x10, 40), 40u);
  EXPECT_EQ(clock.Local(0x20, 300), 56u);
}

}  // namespace
