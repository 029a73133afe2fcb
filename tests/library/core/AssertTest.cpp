#include "library/core/Assert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "library/core/String.h"

namespace QEL {
namespace {

// Without a debugger attached, neither call may stop the process: the code goes on.
TEST(ShouldNotHappen, IsReportedAndTheCodeGoesOn) {
  testing::internal::CaptureStderr();
  ShouldNotHappen();
  DebugOutput(String(u"Würfel kaputt"), true);
  DebugOutput(String(u" / quiet"), false);
  std::string output = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "Should not happen\nWürfel kaputt / quiet");
}

TEST(Absolute, DropsTheSign) {
  EXPECT_EQ(Absolute(-2.5), 2.5);
  EXPECT_EQ(Absolute(3.0), 3.0);
  EXPECT_FALSE(std::signbit(Absolute(-0.0)));
}

}  // namespace
}  // namespace QEL
