#include <gtest/gtest.h>

#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/WindowState.h"

namespace {

// A resize the window manager made is turned into the WM_SIZING edge of the sides that moved.
TEST(SizingEdge, FollowsTheSidesThatMoved) {
  const RECT before{100, 100, 400, 300};
  struct Case {
    RECT after;
    UINT edge;
  } cases[] = {
      {{100, 100, 450, 300}, WMSZ_RIGHT},      {{50, 100, 400, 300}, WMSZ_LEFT},
      {{100, 80, 400, 300}, WMSZ_TOP},         {{100, 100, 400, 350}, WMSZ_BOTTOM},
      {{90, 90, 400, 300}, WMSZ_TOPLEFT},      {{100, 90, 420, 300}, WMSZ_TOPRIGHT},
      {{90, 100, 400, 320}, WMSZ_BOTTOMLEFT},  {{100, 100, 420, 320}, WMSZ_BOTTOMRIGHT},
      {{100, 100, 400, 300}, WMSZ_BOTTOMRIGHT}, {{110, 90, 420, 300}, WMSZ_TOP},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowLayer::SizingEdge(before, c.after), c.edge)
        << c.after.left << "," << c.after.top << "," << c.after.right << "," << c.after.bottom;
  }
}

}  // namespace
