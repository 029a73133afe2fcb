/*
 * Creates and then resizes windows with ordinary and extreme sizes, and checks that each side ends
 * up between 0 and 8192 and that stderr mentions a limit exactly when one was applied.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestWindows.h"

namespace {

using WindowSizes = TestWindows;

// Sizes no screen holds are limited, with a line on the debugger output, and such windows
// still paint without running out of memory.
TEST_F(WindowSizes, AbsurdSizesAreLimitedAndSaidSo) {
  struct Case {
    int width, height;
    int expectedWidth, expectedHeight;
    // One changed side is enough: -50 by 40 is reported for its width alone, while 0 by 0 is
    // within the limits and stays silent.
    bool said;
  } cases[] = {
      {100000, 100000, 8192, 8192, true}, {-50, 40, 0, 40, true}, {300, -100000, 300, 0, true},
      {640, 480, 640, 480, false},        {0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    HWND created = CreateWindowExW(0, W(kPlain), nullptr, WS_POPUP | WS_VISIBLE, 0, 0, c.width, c.height, nullptr,
                                   nullptr, nullptr, nullptr);
    const std::string createLine = testing::internal::GetCapturedStderr();
    ASSERT_NE(created, nullptr);
    PaintWith(created, RGB(10, 20, 30));
    RECT rect{};
    GetWindowRect(created, &rect);
    EXPECT_EQ(rect.right - rect.left, c.expectedWidth) << c.width;
    EXPECT_EQ(rect.bottom - rect.top, c.expectedHeight) << c.height;
    EXPECT_EQ(createLine.find("limited to") != std::string::npos, c.said) << createLine;
    // The colour was set after creation, so this forces a paint that fills the limited client area
    // at once.
    RedrawWindow(created, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    testing::internal::CaptureStderr();
    // Asks for the unlimited size again. The window already has the limited one, yet the line is
    // still expected.
    SetWindowPos(created, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOMOVE);
    const std::string moveLine = testing::internal::GetCapturedStderr();
    EXPECT_EQ(moveLine.find("SetWindowPos") != std::string::npos, c.said) << moveLine;
    RedrawWindow(created, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    VirtualScreen::Pump();
    DestroyWindow(created);
  }
}

}  // namespace
