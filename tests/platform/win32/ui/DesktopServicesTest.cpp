/*
 * Checks cursors, clipboard, monitors, border sizing, icons and message boxes on the virtual
 * screen. Input, clock and pixels go through VirtualScreen, while the calls under test are the
 * Win32 ones. MessageBoxW does not return until it is answered, so its tests queue keys beforehand
 * or set a timer that fires while the box runs. Timer callbacks take no user data, so those tests
 * pass their inputs and results through static variables.
 */
#include <cstring>
#include <string>
#include <algorithm>

#include "TestWindows.h"

namespace {

class DesktopServices : public TestWindows {};

TEST_F(DesktopServices, SystemCursorsAreSharedAndShownOnlyWhileTheCounterIsNotNegative) {
  // System cursors are shared: a second load gives the same handle, so they can be compared and
  // are not destroyed here.
  HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)), arrow);
  HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_HAND));
  EXPECT_NE(hand, arrow);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(0x137)), nullptr);

  SetCursor(hand);
  EXPECT_EQ(VirtualScreen::ShownCursor(), hand);
  // ShowCursor moves a counter that starts at 0 and returns its new value; the cursor shows from 0
  // up. After two hides, a single show only reaches -1.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(VirtualScreen::ShownCursor(), nullptr);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(VirtualScreen::ShownCursor(), nullptr);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(VirtualScreen::ShownCursor(), hand);
  // The cursor before is returned, and a null cursor shows nothing although the counter is at 0.
  EXPECT_EQ(SetCursor(nullptr), hand);
  EXPECT_EQ(VirtualScreen::ShownCursor(), nullptr);
}

// The byte counts passed decide, not the arrays' real size. A row is padded to 16-bit words: 17
// pixels take 32 bits, or 4 bytes, and 32 rows take 128. A 64 x 64 cursor would need 8 * 64 = 512.
// The hot spot must lie inside, so x may reach 31 for a width of 32.
TEST_F(DesktopServices, CursorsFromMasksAreCheckedBeforeTheyAreMade) {
  BYTE andMask[128], xorMask[128];
  std::memset(andMask, 0xFF, sizeof(andMask));
  std::memset(xorMask, 0, sizeof(xorMask));
  struct Case {
    const char* what;
    int hotX, hotY, width, height;
    std::size_t andBytes, xorBytes;
    bool made;
  };
  const Case cases[] = {
      {"32 x 32 with full masks", 3, 4, 32, 32, 128, 128, true},
      {"short AND mask", 3, 4, 32, 32, 127, 128, false},
      {"short XOR mask", 3, 4, 32, 32, 128, 64, false},
      {"rows padded to words", 0, 0, 17, 32, 128, 128, true},
      {"hot spot outside", 32, 0, 32, 32, 128, 128, false},
      {"negative hot spot", -1, 0, 32, 32, 128, 128, false},
      {"no size", 0, 0, 0, 32, 128, 128, false},
      {"larger than the masks", 0, 0, 64, 64, 128, 128, false},
  };
  for (const Case& c : cases) {
    HCURSOR cursor = CreateCursorFromMasks(c.hotX, c.hotY, c.width, c.height, andMask, c.andBytes, xorMask, c.xorBytes);
    EXPECT_EQ(cursor != nullptr, c.made) << c.what;
    if (cursor) {
      EXPECT_TRUE(DestroyCursor(cursor)) << c.what;
    }
  }
}

TEST_F(DesktopServices, ClassCursorIsSetWhenThePointerEntersTheClientArea) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &TestWindows::Procedure;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CROSS));
  windowClass.lpszClassName = W(u"TestCross");
  WNDCLASSEXW existing;
  // A class stays registered for the process, so a repeated run finds it there and must not
  // register it again.
  if (!GetClassInfoExW(nullptr, windowClass.lpszClassName, &existing)) {
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
  } else {
    windowClass.hCursor = existing.hCursor;
  }
  HWND window = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, nullptr, u"TestCross");
  ASSERT_NE(window, nullptr);
  // Nothing calls SetCursor here; moving into the window is what brings the class cursor.
  VirtualScreen::MouseMove(10, 10);
  VirtualScreen::Pump();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CROSS)));
}

TEST_F(DesktopServices, ClipboardCarriesUnicodeTextThroughGlobalMemory) {
  HWND owner = Make(WS_POPUP, {0, 0, 10, 10});
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "closed clipboard";
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_FALSE(OpenClipboard(owner)) << "opened once at a time";
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  std::u16string text = u"Würfel 3";
  // The extra character is the terminator, which the reader below needs to find the end of the
  // text.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(block);
  // Once this succeeds the clipboard owns the block, so the test does not free it.
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
  CloseClipboard();

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // The text must outlast the closing, and is read in a second session.
  ASSERT_TRUE(OpenClipboard(owner));
  // This handle still belongs to the clipboard: it is locked and unlocked, but not freed.
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  auto* read = static_cast<const WCHAR*>(GlobalLock(data));
  EXPECT_EQ(std::u16string(read), text);
  GlobalUnlock(data);
  CloseClipboard();
}

// Two monitors lie side by side, the primary from x 0 and the second from 1920, which makes a
// virtual screen 3840 wide. A point outside both gives null, the nearest or the primary, as the
// flag asks.
TEST_F(DesktopServices, MonitorsAndTheirWorkAreas) {
  struct Case {
    POINT point;
    DWORD flags;
    int monitor;  // 0 none, 1 primary, 2 second
  };
  const Case cases[] = {
      {{10, 10}, MONITOR_DEFAULTTONULL, 1},          {{2000, 500}, MONITOR_DEFAULTTONULL, 2},
      {{5000, 500}, MONITOR_DEFAULTTONULL, 0},       {{5000, 500}, MONITOR_DEFAULTTONEAREST, 2},
      {{-50, 2000}, MONITOR_DEFAULTTONEAREST, 1},    {{5000, 500}, MONITOR_DEFAULTTOPRIMARY, 1},
  };
  for (const Case& c : cases) {
    HMONITOR monitor = MonitorFromPoint(c.point, c.flags);
    if (!c.monitor) {
      EXPECT_EQ(monitor, nullptr);
      continue;
    }
    // The size field must be set before the call.
    MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    EXPECT_EQ(info.rcMonitor.left, c.monitor == 1 ? 0 : 1920) << c.point.x;
    EXPECT_EQ((info.dwFlags & MONITORINFOF_PRIMARY) != 0, c.monitor == 1);
  }
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL), &info);
  // The primary's work area is 40 pixels shorter than the monitor.
  EXPECT_EQ(info.rcWork.bottom, 1040);
  EXPECT_EQ(info.rcMonitor.bottom, 1080);
  EXPECT_FALSE(GetMonitorInfoW(nullptr, &info));

  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3840);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(DesktopServices, DraggingABorderGoesThroughSizingWhichMayCorrectIt) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
  std::vector<UINT> order;
  UINT edge = 0;
  Handle(frame, [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE || message == WM_SIZE || message == WM_SIZING)
      order.push_back(message);
    if (message == WM_SIZING) {
      edge = static_cast<UINT>(wParam);
      auto* rect = reinterpret_cast<RECT*>(lParam);
      // The handler changes the proposed rectangle in place, capping the width at 500: a right
      // edge of 900 becomes 100 + 500 = 600.
      rect->right = std::min<LONG>(rect->right, rect->left + 500);
    }
    return false;
  });
  VirtualScreen::DragBorder(frame, WMSZ_RIGHT, RECT{100, 100, 900, 300});
  EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE}));
  EXPECT_EQ(edge, WMSZ_RIGHT);
  RECT window;
  GetWindowRect(frame, &window);
  EXPECT_EQ(window.right, 600);

  // A drag through several sizes is one size-move; the window corrects each step.
  order.clear();
  // The second step's right edge of 700 is capped to 600 again. The height changes in both steps,
  // so each is followed by its own WM_SIZE.
  VirtualScreen::DragBorder(frame, WMSZ_BOTTOM, {RECT{100, 100, 600, 320}, RECT{100, 100, 700, 340}});
  EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE}));
  EXPECT_EQ(edge, WMSZ_BOTTOM);
  GetWindowRect(frame, &window);
  EXPECT_EQ(window.right, 600);
  EXPECT_EQ(window.bottom, 340);
}

TEST_F(DesktopServices, IconsAreMadeFromThirtyTwoBitImagesOnly) {
  // Four pixels of 32 bits take 16 bytes. The mask has one bit for each pixel, with rows padded to
  // two bytes, so two rows take 4.
  const BYTE colour[16] = {};
  const BYTE mask[4] = {0x40, 0, 0, 0};
  HICON icon = CreateIcon(nullptr, 2, 2, 1, 32, mask, colour);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(CreateIcon(nullptr, 2, 2, 1, 24, mask, colour), nullptr);
  EXPECT_EQ(CreateIcon(nullptr, 0, 2, 1, 32, mask, colour), nullptr);
  EXPECT_EQ(CreateIcon(nullptr, 2, 2, 1, 32, mask, nullptr), nullptr);
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
  EXPECT_EQ(SendMessageW(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  // WM_SETICON returns the icon set before. Passing 0 takes the icon off the window before it is
  // destroyed.
  EXPECT_EQ(SendMessageW(frame, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_TRUE(DestroyIcon(icon));
  // A destroyed icon's handle is no longer valid, so the second call is refused.
  EXPECT_FALSE(DestroyIcon(icon));
}

class MessageBoxes : public TestWindows {};

// Enter takes the default button, which MB_DEFBUTTON2 moves to No, and a letter picks its button.
// Escape answers Cancel where there is one, and OK in a box with nothing else.
TEST_F(MessageBoxes, AnswerByKeyAndLeaveTheOwnerEnabled) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 800, 600});
  std::vector<WPARAM> enables;
  Handle(owner, [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
    if (message == WM_ENABLE) enables.push_back(wParam);
    return false;
  });
  struct Case {
    UINT type;
    int key;
    int expected;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONWARNING, VK_RETURN, IDYES}, {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
      {MB_YESNO, 'N', IDNO},                         {MB_OK, VK_ESCAPE, IDOK},
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},            {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},
  };
  for (const Case& c : cases) {
    enables.clear();
    // Queued before the box opens; the box's own message loop takes the keys.
    VirtualScreen::Key(c.key, true);
    VirtualScreen::Key(c.key, false);
    EXPECT_EQ(MessageBoxW(owner, W(u"Save changes to \"cube\" ?"), W(u"Vantor"), c.type), c.expected) << c.type;
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The owner gets WM_ENABLE with 0 when the box opens and with 1 when it closes.
    EXPECT_EQ(enables, (std::vector<WPARAM>{0, 1})) << "disabled while the box runs";
  }
}

TEST_F(MessageBoxes, EscapeDoesNotAnswerABoxWithoutCancel) {
  VirtualScreen::Key(VK_ESCAPE, true);
  // Had Escape answered, the result would not be IDYES; this key ends the box that Escape left
  // open.
  VirtualScreen::Key('Y', true);
  EXPECT_EQ(MessageBoxW(nullptr, W(u"Really?"), W(u"Vantor"), MB_YESNO), IDYES);
}

TEST_F(MessageBoxes, ClickOnAButtonAnswers) {
  // The box is placed when it opens; the click is given once it is on the screen.
  static HWND box = nullptr;
  // The timer's callback is a plain function pointer, so its lambda can't capture and hands the
  // window back through the static.
  box = nullptr;
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 800, 600});
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND active = GetActiveWindow();
    RECT rect;
    GetClientRect(active, &rect);
    // The point is 52 pixels from the right edge and 25 from the bottom of the client area, which
    // falls on the rightmost button, Cancel.
    POINT button{rect.right - 12 - 40, rect.bottom - 12 - 13};
    ClientToScreen(active, &button);
    VirtualScreen::MouseMove(button.x, button.y);
    VirtualScreen::MouseButton(0, true);
    VirtualScreen::MouseButton(0, false);
    box = active;
    // Ends the timer after its first call, so the click is given once.
    KillTimer(nullptr, id);
  });
  // The timer is due from here on, but its callback runs in the box's message loop, where the
  // active window is the box.
  VirtualScreen::AdvanceClock(10);
  EXPECT_EQ(MessageBoxW(owner, W(u"Close?"), W(u"Vantor"), MB_OKCANCEL), IDCANCEL) << "the rightmost button";
  EXPECT_NE(box, owner);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(GetActiveWindow(), owner);
}

}  // namespace

namespace {

class MessageBoxIcons : public TestWindows {};

// What one box looked like, filled in by the timer callback while the box is open and checked
// after it has closed.
struct Shown {
  DWORD fill = 0;
  DWORD mark = 0;
  int inkBesideIcon = 0;  // text-coloured pixels left of where the text starts beside an icon
  int inkAfterIcon = 0;
  bool saved = false;
};

Shown shown;
// Inputs of the callback, set before each box; the points count from the icon's top left corner.
POINT fillPoint, markPoint;
std::string shotPath;

constexpr int kIconLeft = 12;
// 12 + 32 + 12 = 56: the icon's left edge, its width and the gap before the text.
constexpr int kTextBesideIcon = kIconLeft + 32 + 12;

// Reads the box back once it is on the screen, then answers it with Enter.
void ReadBoxAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  // Ended first, so that one timer reads one box.
  KillTimer(nullptr, id);
  HWND box = GetActiveWindow();
  shown.fill = VirtualScreen::Pixel(box, kIconLeft + fillPoint.x, kIconLeft + fillPoint.y);
  shown.mark = VirtualScreen::Pixel(box, kIconLeft + markPoint.x, kIconLeft + markPoint.y);
  const DWORD text = GetSysColor(COLOR_BTNTEXT);
  // Scans the icon's 32 rows over columns 12 to 115. Text-coloured pixels before column 56 count
  // as beside the icon, the others as after it.
  for (int y = kIconLeft; y < kIconLeft + 32; ++y) {
    for (int x = kIconLeft; x < kTextBesideIcon + 60; ++x) {
      if (VirtualScreen::Pixel(box, x, y) != text) continue;
      ++(x < kTextBesideIcon ? shown.inkBesideIcon : shown.inkAfterIcon);
    }
  }
  // The picture is saved before Enter is queued, while the box is still there.
  shown.saved = SaveClientPng(box, shotPath);
  VirtualScreen::Key(VK_RETURN, true);
  VirtualScreen::Key(VK_RETURN, false);
}

}  // namespace

TEST_F(MessageBoxIcons, ErrorAndWarningBoxesShowTheirIconsBesideTheText) {
  const DWORD face = GetSysColor(COLOR_BTNFACE);
  // GetSysColor keeps red in the lowest byte, while the colours read back have it highest, so red
  // and blue change places: 0xC0D0E0 becomes 0xE0D0C0.
  const DWORD background = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
  // Points inside the icon square: one in its body, one on its mark (the cross, the exclamation bar); the
  // background colour for a box without an icon, whose text starts there instead.
  struct Case {
    const char* name;
    UINT type;
    POINT fill;
    POINT mark;
    DWORD fillColor;
    DWORD markColor;
  } cases[] = {
      {"error", MB_OK | MB_ICONERROR, {16, 5}, {16, 16}, 0xD93B3B, 0xFFFFFF},
      {"warning", MB_OK | MB_ICONWARNING, {22, 24}, {16, 15}, 0xF7C325, 0x2A2A2A},
      {"exclamation", MB_YESNO | MB_ICONEXCLAMATION, {22, 24}, {16, 15}, 0xF7C325, 0x2A2A2A},
      {"plain", MB_OK, {16, 5}, {16, 16}, background, background},
      {"question", MB_OK | MB_ICONQUESTION, {16, 5}, {16, 16}, background, background},
  };
  for (const Case& c : cases) {
    // Cleared for each case, as the callback adds to the counts.
    shown = Shown{};
    fillPoint = c.fill;
    markPoint = c.mark;
    shotPath = ::testing::TempDir() + "message_box_" + c.name + ".png";
    SetTimer(nullptr, 0, 10, ReadBoxAndClose);
    VirtualScreen::AdvanceClock(10);
    // The low four bits choose the buttons. MB_OK is 0 there, so Enter gives IDOK; the one case
    // with MB_YESNO gives IDYES.
    EXPECT_EQ(MessageBoxW(nullptr, W(u"Wide Wide Wide Wide"), W(u"Vantor"), c.type), (c.type & 0xF) ? IDYES : IDOK);
    EXPECT_TRUE(shown.saved) << shotPath;
    // The question type is expected to look like the plain box, without an icon.
    const bool icon = c.fillColor != background;
    // Without an icon the text may cover these points, so their colours are not compared.
    if (icon) {
      EXPECT_EQ(shown.fill, c.fillColor) << c.name;
      EXPECT_EQ(shown.mark, c.markColor) << c.name;
    }
    EXPECT_EQ(shown.inkBesideIcon > 0, !icon) << c.name << ": the text moves right of an icon";
    // The text is long enough to pass column 56 even when it starts at the icon's place, so this
    // holds with and without an icon.
    EXPECT_GT(shown.inkAfterIcon, 0) << c.name;
  }
}
