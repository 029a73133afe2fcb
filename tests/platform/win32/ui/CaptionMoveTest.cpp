/*
 * Checks that a press where a window answers the hit test as caption moves that window, and when
 * such a move ends. The fixture's handler records the window's messages in seen, answers the hit
 * test by position and, while snap is set, corrects the proposed rectangle. Drag queues the
 * pointer input and then pumps it, so a whole move runs within one Pump. The tests then read the
 * window's rectangle, the capture and the recorded messages.
 */
#include <algorithm>

#include "TestWindows.h"

namespace {

// A top-level window at (100, 100), 200 x 100, whose left strip (client x below 10) answers
// the hit test as a caption, as a tool bar's gripper does.
class CaptionMove : public TestWindows {
 protected:
  void SetUp() override {
    TestWindows::SetUp();
    window = Make(WS_POPUP | WS_VISIBLE, {100, 100, 300, 200});
    VirtualScreen::Pump();
    Handle(window, [this](HWND w, UINT m, WPARAM, LPARAM lp, LRESULT* result) {
      seen.push_back(m);
      if (m == WM_NCHITTEST) {
        // The hit test carries screen coordinates, while the strip is measured in client ones.
        POINT point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(w, &point);
        *result = point.x < 10 ? HTCAPTION : HTCLIENT;
        return true;
      }
      if (m == WM_MOVING && snap) {
        auto* proposed = reinterpret_cast<RECT*>(lp);
        // Integer division rounds down to a multiple of 50: 173 / 50 * 50 = 150. Shifting the
        // rectangle keeps its width.
        const int left = proposed->left / 50 * 50;
        OffsetRect(proposed, left - proposed->left, 0);
      }
      return false;
    });
  }

  // The user presses at the screen point, drags by the offset and releases, all before the
  // program looks at its queue.
  void Drag(POINT from, POINT by, bool release = true) {
    // The pointer arrives and its messages are handled first, so that seen starts with the press.
    VirtualScreen::MouseMove(from.x, from.y);
    VirtualScreen::Pump();
    seen.clear();
    VirtualScreen::MouseButton(0, true);
    VirtualScreen::MouseMove(from.x + by.x / 2, from.y + by.y / 2);
    VirtualScreen::MouseMove(from.x + by.x, from.y + by.y);
    if (release) VirtualScreen::MouseButton(0, false);
    VirtualScreen::Pump();
  }

  RECT Rect() const {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
  }

  bool Saw(UINT message) const { return std::find(seen.begin(), seen.end(), message) != seen.end(); }

  HWND window = nullptr;
  bool snap = false;
  std::vector<UINT> seen;
};

TEST_F(CaptionMove, APressOnTheCaptionMovesTheWindowByThePointersOffsetUntilTheRelease) {
  // Screen x 105 is client x 5, within the strip. The window goes from (100, 100) to (100 + 240,
  // 100 - 60).
  Drag({105, 150}, {240, -60});
  EXPECT_EQ(Rect().left, 340);
  EXPECT_EQ(Rect().top, 40);
  EXPECT_EQ(Rect().right - Rect().left, 200) << "a move keeps the size";
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(Saw(WM_LBUTTONDOWN) || Saw(WM_LBUTTONUP) || Saw(WM_MOUSEMOVE))
      << "the move takes the pointer's messages";
  const auto enter = std::find(seen.begin(), seen.end(), WM_ENTERSIZEMOVE);
  const auto moving = std::find(seen.begin(), seen.end(), WM_MOVING);
  const auto move = std::find(seen.begin(), seen.end(), WM_MOVE);
  const auto exit = std::find(seen.begin(), seen.end(), WM_EXITSIZEMOVE);
  // A message not seen yields the end iterator. Only the last in the chain needs its own check,
  // since a missing earlier one already breaks the comparison below.
  ASSERT_NE(exit, seen.end());
  EXPECT_TRUE(enter < moving && moving < move && move < exit);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_EXITSIZEMOVE), 1);

  seen.clear();
  VirtualScreen::MouseMove(500, 500);
  VirtualScreen::Pump();
  EXPECT_EQ(Rect().left, 340) << "the window stays once the button is up";
}

TEST_F(CaptionMove, TheWindowsMovingHandlerCorrectsWhereItGoes) {
  snap = true;
  Drag({105, 150}, {73, 20});
  // The proposed left of 173 snaps to 150. The offset counts from the press: adding steps to the
  // snapped place would give 136, back to 100, then 137, back to 100 again.
  EXPECT_EQ(Rect().left, 150);
  EXPECT_EQ(Rect().top, 120);
}

TEST_F(CaptionMove, EscapePutsTheWindowBackWhereItWas) {
  VirtualScreen::MouseMove(105, 150);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseMove(400, 400);
  // Escape is queued while the button is still down; the release after it must not move the window
  // again.
  VirtualScreen::Key(VK_ESCAPE, true);
  VirtualScreen::Key(VK_ESCAPE, false);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  EXPECT_EQ(Rect().left, 100);
  EXPECT_EQ(Rect().top, 100);
  EXPECT_TRUE(Saw(WM_EXITSIZEMOVE));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CaptionMove, APressInTheClientAreaIsAClickAndMovesNothing) {
  // Client x 50 lies outside the strip, so the ordinary button messages arrive.
  Drag({150, 150}, {20, 20});
  EXPECT_EQ(Rect().left, 100);
  EXPECT_EQ(Rect().top, 100);
  EXPECT_TRUE(Saw(WM_LBUTTONDOWN));
  EXPECT_TRUE(Saw(WM_LBUTTONUP));
  EXPECT_FALSE(Saw(WM_ENTERSIZEMOVE));
}

TEST_F(CaptionMove, AChildAnsweringCaptionStaysInItsParent) {
  HWND child = Make(WS_CHILD | WS_VISIBLE, {20, 20, 80, 80}, window);
  bool pressed = false;
  Handle(child, [&pressed](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
    if (m == WM_LBUTTONDOWN) pressed = true;
    if (m != WM_NCHITTEST) return false;
    *result = HTCAPTION;
    return true;
  });
  // The point lies in the child, whose corner is at screen (120, 120), and right of the parent's
  // strip. The child gets a plain press despite its caption answer, and neither window moves.
  Drag({130, 130}, {100, 100});
  RECT rect;
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.left, 120);
  EXPECT_EQ(Rect().left, 100);
  EXPECT_TRUE(pressed);
}

TEST_F(CaptionMove, AMoveWhoseReleaseNeverComesEndsWhenTheInputRunsOut) {
  // With the button still down and the queue empty, the move must end by itself, keep the last
  // position and release the capture.
  Drag({105, 150}, {50, 0}, false);
  EXPECT_EQ(Rect().left, 150);
  EXPECT_TRUE(Saw(WM_EXITSIZEMOVE));
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
