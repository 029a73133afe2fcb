/*
 * Tests when windows are painted, which part of them is touched, and what their back buffers hold.
 * A test gives a window a fill colour with PaintWith, makes an area invalid, and lets Pump,
 * UpdateWindow or RDW_UPDATENOW bring the paint about; it then reads single pixels back through
 * VirtualScreen. The order of PaintWith and the first Pump matters, as it decides whether the
 * first paint already shows the colour. Further tests draw through device contexts and follow
 * buffers through resizing and destruction.
 */
#include "TestWindows.h"

#include <malloc.h>

#include <cstdlib>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Pixels read back have red in the high byte (0xRRGGBB), while a COLORREF has it in the low one:
// RGB(255, 0, 0) is 0x0000FF. The two kinds of constant must not be mixed.
constexpr DWORD kRedPixel = 0xFF0000;
constexpr DWORD kBluePixel = 0x0000FF;

class Painting : public TestWindows {};

TEST_F(Painting, RedrawWithUpdateNowPaintsBeforeItReturns) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
  HWND child = Make(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, frame);
  // Uses up the first paint before the colours are set, so a red or blue pixel later on can only
  // come from the redraws below.
  VirtualScreen::Pump();
  PaintWith(frame, kRed);
  PaintWith(child, kBlue);

  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  EXPECT_NE(VirtualScreen::Pixel(frame, 5, 5), kRedPixel) << "painted without being asked";
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(VirtualScreen::Pixel(frame, 5, 5), kRedPixel);
  EXPECT_EQ(VirtualScreen::Pixel(frame, 199, 99), kRedPixel);
  EXPECT_NE(VirtualScreen::Pixel(child, 5, 5), kBluePixel) << "children are left alone without RDW_ALLCHILDREN";

  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_EQ(VirtualScreen::Pixel(child, 5, 5), kBluePixel);
  // RDW_UPDATENOW has made both windows valid again, so no paint message is left for the pump.
  EXPECT_EQ(VirtualScreen::Pump(), 0) << "nothing left to paint";
}

TEST_F(Painting, InvalidatedWindowIsPaintedOnceWhenTheQueueIsEmpty) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  VirtualScreen::Pump();
  int paints = 0;
  Handle(frame, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_PAINT) ++paints;
    return false;
  });
  PaintWith(frame, kRed);
  InvalidateRect(frame, nullptr, FALSE);
  RECT part{0, 0, 10, 10};
  // This area lies inside the one already invalid, so the two calls have to end in a single paint.
  InvalidateRect(frame, &part, FALSE);
  PostMessageW(frame, WM_USER, 0, 0);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER)) << "posted messages come before paint";
  VirtualScreen::Pump();
  EXPECT_EQ(paints, 1);
  // Comparing the present count as well shows that an UpdateWindow with nothing invalid does not
  // even present the buffer again.
  int presents = VirtualScreen::PresentCount(frame);
  UpdateWindow(frame);
  EXPECT_EQ(paints, 1) << "UpdateWindow paints only what is invalid";
  EXPECT_EQ(VirtualScreen::PresentCount(frame), presents);
}

TEST_F(Painting, PaintingIsConfinedToTheInvalidArea) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  PaintWith(frame, kRed);
  VirtualScreen::Pump();
  // Changes the colour without invalidating anything. The red of the first paint stays, and only
  // what is painted from now on turns blue.
  PaintWith(frame, kBlue);
  RECT part{10, 10, 20, 20};
  InvalidateRect(frame, &part, FALSE);
  UpdateWindow(frame);
  EXPECT_EQ(VirtualScreen::Pixel(frame, 15, 15), kBluePixel);
  // x = 25 is past the right edge of the invalid area at 20, so the old red must survive although
  // the handler now fills with blue.
  EXPECT_EQ(VirtualScreen::Pixel(frame, 25, 15), kRedPixel);
}

TEST_F(Painting, EraseUsesTheClassBackgroundUnlessTheWindowAnswersIt) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &TestWindows::Procedure;
  // Windows takes a system colour as a class background when it is given as the colour index plus
  // one.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = W(u"TestFace");
  WNDCLASSEXW existing;
  // A class stays registered for the life of the process, and registering it twice fails, so a
  // repeated run uses the existing one.
  if (!GetClassInfoExW(nullptr, windowClass.lpszClassName, &existing)) {
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
  }
  HWND plain = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, nullptr, u"TestFace");
  HWND answering = Make(WS_POPUP | WS_VISIBLE, {100, 0, 150, 50}, nullptr, u"TestFace");
  // Starts as TRUE, so the FALSE at the end shows that the paint handler really ran.
  BOOL erasedFlag = TRUE;
  Handle(answering, [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message == WM_ERASEBKGND) {
      *result = 1;
      return true;
    }
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      // This handler takes WM_PAINT over completely, so it has to call BeginPaint itself: that
      // makes the area valid and reports in fErase whether the background still needs erasing.
      BeginPaint(window, &paint);
      erasedFlag = paint.fErase;
      EndPaint(window, &paint);
      return true;
    }
    return false;
  });
  VirtualScreen::Pump();
  DWORD face = GetSysColor(COLOR_BTNFACE);
  // Swaps the red and blue bytes to get from a COLORREF to the pixel format: 0x112233 becomes
  // 0x330000 | 0x2200 | 0x11 = 0x332211.
  DWORD facePixel = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  EXPECT_EQ(VirtualScreen::Pixel(plain, 25, 25), facePixel);
  EXPECT_NE(VirtualScreen::Pixel(answering, 25, 25), facePixel);
  EXPECT_FALSE(erasedFlag);
}

TEST_F(Painting, ResizingRepaintsTheNewBackBufferAndKeepsItInStep) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  PaintWith(frame, kRed);
  VirtualScreen::Pump();
  // The window is 50 wide, so (60, 60) is outside its buffer, which is reported as 0xFFFFFFFF
  // rather than as a colour.
  EXPECT_EQ(VirtualScreen::Pixel(frame, 60, 60), 0xFFFFFFFFu);
  SetWindowPos(frame, nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER);
  VirtualScreen::Pump();
  EXPECT_EQ(VirtualScreen::Pixel(frame, 119, 79), kRedPixel);
  // The new buffer ends exactly at the new size: x = 119 is the last column and 120 is already
  // outside.
  EXPECT_EQ(VirtualScreen::Pixel(frame, 120, 79), 0xFFFFFFFFu);
}

// Back buffers of windows that went away or changed size are handed to later windows; none of them may
// show what the earlier owner drew.
TEST_F(Painting, NewAndResizedBackBuffersStartBlackAfterOthersWereDestroyed) {
  std::vector<HWND> painted;
  for (RECT rect : {RECT{0, 0, 100, 100}, RECT{0, 0, 300, 200}, RECT{0, 0, 640, 480}}) {
    painted.push_back(Make(WS_POPUP | WS_VISIBLE, rect));
    PaintWith(painted.back(), kRed);
  }
  VirtualScreen::Pump();
  for (HWND window : painted) {
    // Makes sure the buffers really hold red before they are given up; otherwise finding black
    // later would prove nothing.
    ASSERT_EQ(VirtualScreen::Pixel(window, 50, 50), kRedPixel);
    DestroyWindow(window);
  }

  // One window has exactly the size of a destroyed one, one is smaller than all of them, and one
  // is resized later, so different ways of reusing a buffer are tried.
  HWND same = Make(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  HWND smaller = Make(WS_POPUP | WS_VISIBLE, {0, 0, 90, 90});
  HWND growing = Make(WS_POPUP | WS_VISIBLE, {0, 0, 70, 70});
  PaintWith(growing, kBlue);
  VirtualScreen::Pump();
  // Takes the fill colour away, so the paint after the resize does not cover up what the grown
  // buffer holds.
  colors.erase(growing);
  SetWindowPos(growing, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  VirtualScreen::Pump();

  struct Probe {
    HWND window;
    int x, y;
    DWORD pixel;
  };
  // The last pixel of the old 70 x 70 area keeps its blue, while the first new column and the far
  // corner must be black, not the red of an earlier window.
  for (const Probe& probe : {Probe{same, 0, 0, 0}, Probe{same, 299, 199, 0}, Probe{smaller, 89, 89, 0},
                             Probe{growing, 69, 69, kBluePixel}, Probe{growing, 70, 0, 0},
                             Probe{growing, 599, 399, 0}}) {
    EXPECT_EQ(VirtualScreen::Pixel(probe.window, probe.x, probe.y), probe.pixel) << probe.x << ", " << probe.y;
  }
}

TEST_F(Painting, WindowDCDrawsIntoTheBackBuffer) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});
  VirtualScreen::Pump();
  HDC dc = GetDC(frame);
  ASSERT_NE(dc, nullptr);
  SetPixelV(dc, 3, 4, kBlue);
  EXPECT_EQ(GetPixel(dc, 3, 4), kBlue);
  ReleaseDC(frame, dc);
  // SetPixelV and GetPixel work with a COLORREF, but the buffer is read in the pixel format, hence
  // the other constant.
  EXPECT_EQ(VirtualScreen::Pixel(frame, 3, 4), kBluePixel);
}

// Drawing through a context opened before the window changed size or went away still lands
// in the buffer it was opened over. The buffers are large and the C library hands every block
// of that size back to the system at once, so drawing into a freed one faults.
TEST_F(Painting, AnOpenDeviceContextKeepsItsBufferThroughAResizeOrTheWindowsEnd) {
  // Makes the death test start the test program afresh for its child process instead of continuing
  // from a plain fork, which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "resized");
    const auto drawAfterwards = [&] {
      // Blocks above 64 KiB get a mapping of their own, which is removed when they are freed. Even
      // at one byte a pixel, 1000 x 800 is far above that. Setting the value also stops the C
      // library from raising the threshold by itself.
      mallopt(M_MMAP_THRESHOLD, 64 * 1024);
      HWND frame = Make(WS_POPUP | WS_VISIBLE, {0, 0, 1000, 800});
      HDC dc = GetDC(frame);
      if (!dc) std::_Exit(2);
      if (destroy)
        DestroyWindow(frame);
      else
        SetWindowPos(frame, nullptr, 0, 0, 1100, 900, SWP_NOMOVE | SWP_NOZORDER);
      HBRUSH brush = CreateSolidBrush(kBlue);
      RECT all{0, 0, 1000, 800};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      // Reads the last pixel of the old size, so the whole original buffer has to be usable, not
      // just its start.
      const bool drawn = GetPixel(dc, 999, 799) == kBlue;
      ReleaseDC(frame, dc);
      if (!destroy) {
        VirtualScreen::Pump();
        // After a resize the window must also have its new buffer: (1099, 899) is the last pixel
        // of 1100 x 900.
        if (VirtualScreen::Pixel(frame, 1099, 899) == 0xFFFFFFFFu) std::_Exit(3);
      }
      // Leaves the child process at once, without any teardown. Code 2 means no device context, 3
      // no buffer of the new size, 4 a lost drawing; a fault ends the process by a signal and so
      // does not count as 0 either.
      std::_Exit(drawn ? 0 : 4);
    };
    EXPECT_EXIT(drawAfterwards(), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(Painting, HiddenWindowsAreNotPainted) {
  HWND frame = Make(WS_POPUP, {0, 0, 40, 40});
  int paints = 0;
  Handle(frame, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    paints += message == WM_PAINT;
    return false;
  });
  InvalidateRect(frame, nullptr, TRUE);
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  VirtualScreen::Pump();
  // Even RDW_UPDATENOW does not paint a hidden window. Showing it then brings one paint, not one
  // for every earlier request.
  EXPECT_EQ(paints, 0);
  ShowWindow(frame, SW_SHOWNA);
  VirtualScreen::Pump();
  EXPECT_EQ(paints, 1);
}

}  // namespace
