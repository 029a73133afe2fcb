/*
 * Tests how a library window and its native host window work together: the window class and styles
 * at creation, size limits, double clicks, timers, modal loops, closing, painting and hit tests.
 * Events enter as native messages or through VirtualScreen, which drags borders and moves the
 * clock. Posted messages and timers take effect only when Pump or a modal loop runs, whereas
 * SendMessageW and Redraw act before they return. RecordingWindow overrides the handlers to note
 * what arrived, so a test compares what went in natively with what the window was told.
 */
#include "library/gui/CQELWinWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

using HostWindow = WindowFixture;

// Notes the calls it gets instead of passing them on to Window. The sizes start at -1 so that a
// missing OnSizing call cannot look like a real size. Set type before the window is created,
// because the native class is chosen then.
struct RecordingWindow : Window {
  std::int32_t GetWindowType() const override { return type; }
  void OnMouseRButtonDouble(std::int32_t flags, const PointInt& point) override { Seen("right double", flags, point); }
  void OnMouseMButtonDouble(std::int32_t flags, const PointInt& point) override { Seen("middle double", flags, point); }
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override { Seen("left double", flags, point); }
  void OnSizing(std::int32_t width, std::int32_t height, std::int32_t, std::int32_t) override {
    sizingWidth = width;
    sizingHeight = height;
  }
  bool OnModalStart() override {
    ++modalStarts;
    return false;
  }
  void OnTimer(WindowTimer* entry, std::int32_t fireCount) override {
    timerIds.push_back(entry->timerId);
    fireCounts.push_back(fireCount);
  }
  void Seen(const char* what, std::int32_t flags, const PointInt& point) {
    seen.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(point.x) + "," +
                   std::to_string(point.y));
  }

  std::int32_t type = 0;
  std::vector<std::string> seen;
  std::int32_t sizingWidth = -1;
  std::int32_t sizingHeight = -1;
  int modalStarts = 0;
  std::vector<std::int32_t> timerIds;
  std::vector<std::int32_t> fireCounts;
};

// The buffer starts zeroed, so a failed call gives an empty name that matches no expected class.
std::u16string ClassOf(HWND window) {
  char16_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

TEST_F(HostWindow, TheNativeClassIsTheFinishedWindowsType) {
  RecordingWindow normal;
  RecordingWindow toolbox;
  toolbox.type = 1;
  ASSERT_TRUE(normal.CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, 40, 40}, 0));
  ASSERT_TRUE(toolbox.CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, 40, 40}, 0));
  EXPECT_EQ(ClassOf(Handle(normal)), u"CQELWinWindowNormal");
  EXPECT_EQ(ClassOf(Handle(toolbox)), u"CQELWinWindowToolbox");
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), u"CQELWinWindowNormal", &info));
  EXPECT_EQ(info.style, 0x0Bu);
  EXPECT_EQ(info.hbrBackground, nullptr);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), u"CQELWinWindowToolbox", &info));
  EXPECT_EQ(info.style, 0x20808u);
  // A popup is a top-most tool window without a parent.
  EXPECT_EQ(GetWindowLongPtrW(Handle(toolbox), GWL_EXSTYLE) & 0x88, 0x88);
  EXPECT_NE(GetWindowLongPtrW(Handle(toolbox), GWL_STYLE) & WS_POPUP, 0);
}

TEST_F(HostWindow, TopLevelWindowsAreOwnedByTheMainFrameAndSizedByTheirClientArea) {
  struct Case {
    std::int32_t maxWidth;
    std::int32_t maxHeight;
    bool fixedFrame;
    bool minimizeBox;
  };
  // A maximum of -1 means no limit. The minimize box goes with a fixed frame, or when both maxima
  // equal the minimum of 64 x 16; if only the width is fixed, as in the last case, the box stays.
  for (const Case& c : {Case{-1, -1, false, true}, Case{-1, -1, true, false}, Case{64, 16, false, false},
                        Case{64, -1, false, true}}) {
    Window window;
    window.SetSizeLimits(64, 16, c.maxWidth, c.maxHeight);
    ASSERT_TRUE(window.CreateTopLevel(Window::kPlaceAsGiven, u"Top", RectInt{30, 40, 330, 240}, 0, false,
                                      c.fixedFrame));
    HWND handle = Handle(window);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
    EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, c.minimizeBox) << c.maxWidth << c.fixedFrame;
    // These style bits are required in all four cases, the fixed frame included.
    EXPECT_EQ(style & 0xCC0000, 0xCC0000u);
    EXPECT_EQ(GetWindow(handle, GW_OWNER), mainFrame->m_hWnd);
    RECT client{};
    GetClientRect(handle, &client);
    // The rectangle given is the client area: 330 - 30 = 300 and 240 - 40 = 200. The third case
    // gets this size too, although its maximum is 64 x 16, so the limits do not cut the size given
    // at creation.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
  }
}

TEST_F(HostWindow, DraggedBordersKeepTheSizeLimitsOnEveryEdge) {
  // Equal limits: no edge changes the client size.
  RecordingWindow fixed;
  fixed.SetSizeLimits(200, 100, 200, 100);
  ASSERT_TRUE(CreateFloating(fixed, 100, 100, 200, 100));
  HWND handle = Handle(fixed);
  // Each edge moves only its own sides, outwards and then inwards.
  const auto Moved = [](RECT rect, UINT edge, int by) {
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) rect.left -= by;
    if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) rect.right += by;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) rect.top -= by;
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) rect.bottom += by;
    return rect;
  };
  // The WMSZ values run without gaps from WMSZ_LEFT to WMSZ_BOTTOMRIGHT, so this covers four sides
  // and four corners. The outer rectangle is read anew for each drag, since an earlier one may
  // have moved the window.
  for (UINT edge = WMSZ_LEFT; edge <= WMSZ_BOTTOMRIGHT; ++edge) {
    for (int by : {37, -30}) {
      RECT outer{};
      GetWindowRect(handle, &outer);
      VirtualScreen::DragBorder(handle, edge, Moved(outer, edge, by));
      VirtualScreen::Pump();
      RECT client{};
      GetClientRect(handle, &client);
      EXPECT_EQ(client.right, 200) << edge << " " << by;
      EXPECT_EQ(client.bottom, 100) << edge << " " << by;
      // OnSizing is told the client size after the limits were applied, not the size that was
      // proposed.
      EXPECT_EQ(fixed.sizingWidth, 200) << edge << " " << by;
      EXPECT_EQ(fixed.sizingHeight, 100) << edge << " " << by;
    }
  }

  // Without a maximum a border goes as far as the border width plus 0x4000.
  RecordingWindow open;
  ASSERT_TRUE(CreateFloating(open, 0, 0, 200, 100));
  handle = Handle(open);
  RECT outer{};
  RECT client{};
  GetWindowRect(handle, &outer);
  GetClientRect(handle, &client);
  // A client rectangle starts at 0, so its right side is its width and the difference is what the
  // borders add.
  const int borderWidth = (outer.right - outer.left) - client.right;
  // 0x8000 is well beyond the 0x4000 that is allowed, so the drag is certain to be cut.
  const RECT huge{outer.left, outer.top, outer.left + 0x8000, outer.bottom};
  VirtualScreen::DragBorder(handle, WMSZ_RIGHT, huge);
  VirtualScreen::Pump();
  EXPECT_EQ(open.sizingWidth, 0x4000);
  GetWindowRect(handle, &outer);
  EXPECT_LE(outer.right - outer.left, borderWidth + 0x4000);
  // Below the minimum the dragged side stops; the other side stays where it was.
  GetWindowRect(handle, &outer);
  // Proposes an outer width of 5 by pulling the left side almost onto the right one. The test sets
  // no limits on this window, so the 64 is the minimum it has without them.
  const RECT tiny{outer.right - 5, outer.top, outer.right, outer.bottom};
  VirtualScreen::DragBorder(handle, WMSZ_LEFT, tiny);
  VirtualScreen::Pump();
  EXPECT_EQ(open.sizingWidth, 64);
}

TEST_F(HostWindow, DoubleClicksOfEveryButtonReachTheirOwnHandlers) {
  RecordingWindow window;
  ASSERT_TRUE(CreateFloating(window, 0, 0, 100, 100));
  HWND handle = Handle(window);
  SendMessageW(handle, WM_RBUTTONDBLCLK, MK_RBUTTON | MK_SHIFT, MAKELPARAM(4, 5));
  SendMessageW(handle, WM_MBUTTONDBLCLK, MK_MBUTTON | MK_CONTROL, MAKELPARAM(6, 7));
  SendMessageW(handle, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 9));
  // The handlers get the library's own flag bits, not the native ones. MK_RBUTTON | MK_SHIFT is 6
  // in the message and arrives as 34, MK_MBUTTON | MK_CONTROL is 24 and arrives as 20, and
  // MK_LBUTTON is 1 in both.
  EXPECT_EQ(window.seen, (std::vector<std::string>{"right double 34 4,5", "middle double 20 6,7", "left double 1 8,9"}));
}

TEST_F(HostWindow, AOneShotTimerIsDeliveredOnceWhileItsNativeTimerRunsOn) {
  RecordingWindow window;
  ASSERT_TRUE(CreateFloating(window, 0, 0, 100, 100));
  // The callback captures nothing, so its results live in statics, which have to be cleared in
  // case the test runs more than once in a process.
  static int calls;
  static std::vector<std::int32_t> counts;
  calls = 0;
  counts.clear();
  WindowTimer once;
  window.AddTimer(&once, 0, 100, [](Window*, WindowTimer*, std::int32_t count) {
    ++calls;
    counts.push_back(count);
  });
  WindowTimer repeating;
  // Without a callback the timer is delivered to OnTimer instead, which is why timerIds holds only
  // the id 2.
  window.AddTimer(&repeating, WindowTimer::kRepeating, 100, nullptr);
  EXPECT_EQ(once.timerId, 1);
  EXPECT_EQ(repeating.timerId, 2);
  // Each step is one full interval of both timers, so the native timers come due three times. The
  // one-shot's callback runs at the first only, while the repeating timer counts 0, 1, 2.
  for (int i = 0; i < 3; ++i) {
    VirtualScreen::AdvanceClock(100);
    VirtualScreen::Pump();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(counts, std::vector<std::int32_t>{0});
  EXPECT_EQ(window.timerIds, (std::vector<std::int32_t>{2, 2, 2}));
  EXPECT_EQ(window.fireCounts, (std::vector<std::int32_t>{0, 1, 2}));
  // The one-shot is still in the host's list after its delivery, as its native timer has not been
  // killed.
  EXPECT_EQ(window.GetHostWindow()->FindTimer(&once), 1);

  // Setting a running timer again restarts its count.
  window.SetTimer(&repeating, WindowTimer::kRepeating, 100);
  VirtualScreen::AdvanceClock(100);
  VirtualScreen::Pump();
  // Without the restart this fourth delivery would carry the count 3.
  EXPECT_EQ(window.fireCounts.back(), 0);
}

TEST_F(HostWindow, HoverRestartsKeepTheTimerListBounded) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 0, 0, 100, 100));
  WindowTimer& hover = window.GetToolTipTimer();
  // Each set is paired with a kill, as hovering does again and again. If a kill left its entry
  // behind, the list would hold 10000 of them at the end.
  for (int i = 0; i < 10000; ++i) {
    window.SetTimer(&hover, WindowTimer::kRepeating, 500);
    window.KillTimer(&hover);
  }
  EXPECT_EQ(hover.timerId, -1);
  EXPECT_EQ(window.GetHostWindow()->GetTimerCount(), 0);
  EXPECT_EQ(window.GetHostWindow()->FindTimer(&hover), -1);
  // A killed timer is not delivered any more.
  window.SetTimer(&hover, WindowTimer::kRepeating, 500);
  // Killing resets timerId to -1, so the id is copied first to show that the timer had really been
  // started.
  const std::int32_t running = hover.timerId;
  window.KillTimer(&hover);
  VirtualScreen::AdvanceClock(1000);
  VirtualScreen::Pump();
  EXPECT_EQ(window.GetHostWindow()->FindTimer(&hover), -1);
  EXPECT_GT(running, 0);
}

TEST_F(HostWindow, AModalLoopNeedsAnEnabledOwnerAndEndsWithTwoOnClose) {
  RecordingWindow window;
  ASSERT_TRUE(CreateFloating(window, 0, 0, 100, 100));
  // With its owner disabled the loop returns 2 at once, before OnModalStart is called.
  mainFrame->EnableWindow(FALSE);
  EXPECT_EQ(window.RunModalLoop(), 2);
  EXPECT_EQ(window.modalStarts, 0);
  mainFrame->EnableWindow(TRUE);

  // The close is posted before the loop starts and waits in the queue; nothing else here would end
  // the loop. Closing a modal window ends only its loop: the native window survives, and the owner
  // is enabled again afterwards.
  PostMessageW(Handle(window), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.RunModalLoop(), 2);
  EXPECT_EQ(window.modalStarts, 1);
  EXPECT_TRUE(IsWindow(Handle(window)));
  EXPECT_TRUE(mainFrame->IsWindowEnabled());
  EXPECT_FALSE(window.GetHostWindow()->IsModal());

  Window never;
  // A window that was never created has no native window to run a loop for and gives the same 2.
  EXPECT_EQ(never.RunModalLoop(), 2);
}

TEST_F(HostWindow, ClosingANonModalWindowDestroysItWithItsWindow) {
  int deleted = 0;
  // Allocated on the heap because closing deletes it. After the pump only the handle and the
  // counter may be used.
  auto* window = new CountedWindow(&deleted);
  ASSERT_TRUE(CreateFloating(*window, 0, 0, 100, 100));
  HWND handle = Handle(*window);
  EXPECT_EQ(registry.GetWindowCount(), 1);
  PostMessageW(handle, WM_CLOSE, 0, 0);
  VirtualScreen::Pump();
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(registry.GetWindowCount(), 0);

  // A window that refuses to close stays.
  struct Stubborn : CountedWindow {
    using CountedWindow::CountedWindow;
    // The close is dropped, so the counter stays at 1 and the test has to delete this window
    // itself.
    bool CanClose() override { return false; }
  };
  auto* stubborn = new Stubborn(&deleted);
  ASSERT_TRUE(CreateFloating(*stubborn, 0, 0, 100, 100));
  PostMessageW(Handle(*stubborn), WM_CLOSE, 0, 0);
  VirtualScreen::Pump();
  EXPECT_EQ(deleted, 1);
  delete stubborn;
  EXPECT_EQ(deleted, 2);
}

TEST_F(HostWindow, DestroyingTheParentDeletesTheChildWindowsAfterTheirLastMessage) {
  int deleted = 0;
  RowFrame parent(mainFrame);
  // The child belongs to its native window from here on: the test never deletes it.
  auto* child = new CountedWindow(&deleted);
  ASSERT_TRUE(child->CreateChild(&parent, RectInt{0, 0, 50, 50}, 1, false, true));
  mainFrame->DestroyWindow();
  // Both pointers would otherwise lead later code to a frame that has already been destroyed.
  mainFrame = nullptr;
  application.m_pMainWnd = nullptr;
  // No pump comes before this check, so the child is deleted within DestroyWindow itself.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(registry.GetWindowCount(), 0);
}

TEST_F(HostWindow, PaintingFillsTheBackBufferUnlessSuppressed) {
  Window shown;
  Window suppressed;
  ASSERT_TRUE(CreateFloating(shown, 0, 0, 60, 40));
  // Set before creation so that not even the first paint makes a back buffer.
  suppressed.SuppressPainting();
  ASSERT_TRUE(CreateFloating(suppressed, 100, 0, 60, 40));
  VirtualScreen::Pump();
  const int before = VirtualScreen::PresentCount(Handle(shown));
  EXPECT_GT(before, 0);
  ASSERT_NE(shown.GetHostWindow()->GetBackBuffer(), nullptr);
  EXPECT_EQ(suppressed.GetHostWindow()->GetBackBuffer(), nullptr);
  // A repaint happens before the request returns.
  shown.Redraw(u"test", Window::kRedrawAll);
  // There is no pump in between, and the count rises by exactly one.
  EXPECT_EQ(VirtualScreen::PresentCount(Handle(shown)), before + 1);
  // A size change drops the back buffer; the next paint makes one of the new size.
  shown.SetSize(80, 50);
  // Unlike Redraw, the paint after a size change waits in the queue until it is pumped.
  VirtualScreen::Pump();
  ASSERT_NE(shown.GetHostWindow()->GetBackBuffer(), nullptr);
  RECT client{};
  GetClientRect(Handle(shown), &client);
  BITMAP bitmap{};
  shown.GetHostWindow()->GetBackBuffer()->GetBitmap(&bitmap);
  EXPECT_EQ(bitmap.bmWidth, client.right);
  EXPECT_EQ(bitmap.bmHeight, client.bottom);
  EXPECT_EQ(VirtualScreen::Pixel(Handle(shown), 5, 5), 0xFF0000u) << "red: the background without a colour scheme";
}

TEST_F(HostWindow, IsUnderPointFindsTheTopmostVisibleWindow) {
  Window lower;
  Window upper;
  // The two popups overlap from 50 to 100 on both axes, and the one shown last lies on top. The
  // point (60, 60) is inside both, so it belongs to the upper one until that is hidden.
  ASSERT_TRUE(CreateShownPopup(lower, RectInt{0, 0, 100, 100}));
  ASSERT_TRUE(CreateShownPopup(upper, RectInt{50, 50, 150, 150}));
  EXPECT_TRUE(lower.IsUnderPoint(PointInt{10, 10}));
  EXPECT_FALSE(lower.IsUnderPoint(PointInt{60, 60}));
  EXPECT_TRUE(upper.IsUnderPoint(PointInt{60, 60}));
  upper.Show(false);
  EXPECT_TRUE(lower.IsUnderPoint(PointInt{60, 60}));
}

}  // namespace
}  // namespace QEL
