/*
 * Tests how simulated mouse and keyboard input becomes window messages. The tests feed moves,
 * presses, wheel steps and keys through VirtualScreen, then pump or peek to take the resulting
 * messages, and handlers record what arrives. Input waits in the queue until then, so a test can
 * build up a whole series first, while the effects of SetFocus, SetActiveWindow and ReleaseCapture
 * are checked without pumping. The fixture supplies two windows and one shared log, which tests
 * clear when their own setup calls would otherwise show up in it.
 */
#include <algorithm>

#include "TestWindows.h"

namespace {

class Input : public TestWindows {
 protected:
  // Two windows side by side on the primary monitor: a at (0, 0), b at (200, 0), both 100 x 100.
  void SetUp() override {
    TestWindows::SetUp();
    a = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, nullptr, kDoubleClicks);
    b = Make(WS_POPUP | WS_VISIBLE, {200, 0, 300, 100}, nullptr, kDoubleClicks);
    // Drains what creating and showing the windows queued while no handler is installed yet, so
    // those messages stay out of seen.
    VirtualScreen::Pump();
    // Returning false lets the message go on to its usual handling, so recording a click does not
    // stop it from activating the window.
    for (HWND window : {a, b}) Handle(window, [this](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
      // Anything outside this filter, such as WM_PAINT, is not logged, so tests can compare exact
      // message lists. The time and point of the logged MSG are left at zero.
      if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_SETFOCUS || m == WM_KILLFOCUS ||
          m == WM_CAPTURECHANGED || (m >= WM_KEYFIRST && m <= WM_KEYLAST))
        seen.push_back(MSG{w, m, wp, lp, 0, {}});
      return false;
    });
  }

  // Both ends of the range count, and the result keeps the order of arrival. The default range
  // still yields only what the fixture's filter, or a test's own handler, put into seen.
  std::vector<UINT> Seen(HWND window, UINT first = 0, UINT last = 0xFFFF) {
    std::vector<UINT> messages;
    for (const MSG& message : seen)
      if (message.hwnd == window && message.message >= first && message.message <= last)
        messages.push_back(message.message);
    return messages;
  }

  HWND a = nullptr;
  HWND b = nullptr;
  // One log for both windows, so the order of messages between a and b can be checked too, as in a
  // focus change.
  std::vector<MSG> seen;
};

TEST_F(Input, MouseGoesToTheWindowUnderThePointerWithClientCoordinates) {
  VirtualScreen::MouseMove(250, 30);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].hwnd, b);
  EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  // b starts at x = 200, so the screen point 250 becomes 250 - 200 = 50. Its top is at 0, which
  // leaves y at 30.
  EXPECT_EQ(GET_X_LPARAM(seen[1].lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(seen[1].lParam), 30);
  // The button state in wParam already includes the button whose press is being reported.
  EXPECT_EQ(seen[1].wParam, MK_LBUTTON);
  EXPECT_EQ(GetActiveWindow(), b) << "a click activates its top-level window";
}

TEST_F(Input, CaptureRoutesMouseInputToTheCapturingWindow) {
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  VirtualScreen::MouseMove(250, 30);
  VirtualScreen::MouseButton(1, true);
  VirtualScreen::MouseButton(1, false);
  VirtualScreen::Pump();
  // The pointer is over b, yet b gets no mouse messages while a holds the capture.
  EXPECT_TRUE(Seen(b, WM_MOUSEFIRST, WM_MOUSELAST).empty());
  ASSERT_EQ(Seen(a, WM_MOUSEFIRST, WM_MOUSELAST), (std::vector<UINT>{WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}));
  EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 250) << "points outside the capturing window stay in its coordinates";
  seen.clear();
  ReleaseCapture();
  // There is no Pump between the release and this check, so WM_CAPTURECHANGED has to be sent
  // during ReleaseCapture itself, not queued.
  EXPECT_EQ(Seen(a), (std::vector<UINT>{WM_CAPTURECHANGED}));
  VirtualScreen::MouseMove(251, 30);
  VirtualScreen::Pump();
  EXPECT_EQ(Seen(b), (std::vector<UINT>{WM_MOUSEMOVE}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, FocusChangesCarryTheOtherWindow) {
  SetFocus(a);
  // Drops whatever focusing a logged, so that only the change from a to b is examined.
  seen.clear();
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_GE(seen.size(), 2u);
  std::vector<MSG> focus;
  // Picks out the focus messages, so the check of their order and count does not depend on other
  // logged messages around them.
  for (const MSG& message : seen)
    if (message.message == WM_SETFOCUS || message.message == WM_KILLFOCUS) focus.push_back(message);
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0].hwnd, a);
  EXPECT_EQ(focus[0].message, static_cast<UINT>(WM_KILLFOCUS));
  // wParam names the other side of the change: the loser is told who gains the focus, and the
  // winner is told who had it.
  EXPECT_EQ(focus[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(focus[1].hwnd, b);
  EXPECT_EQ(focus[1].message, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(focus[1].wParam, reinterpret_cast<WPARAM>(a));
  seen.clear();
  SetFocus(b);
  EXPECT_TRUE(seen.empty()) << "focusing the focused window sends nothing";
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(Input, ActivationMovesBetweenWindowsAndLeavesTheProgram) {
  std::vector<std::pair<HWND, MSG>> activations;
  for (HWND window : {a, b})
    Handle(window, [&](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
      if (m == WM_ACTIVATE || m == WM_ACTIVATEAPP) activations.push_back({w, MSG{w, m, wp, lp, 0, {}}});
      return false;
    });
  // Starts from a program without activation and discards the messages this causes, so the list
  // below begins with the program becoming active.
  SetActiveWindow(nullptr);
  activations.clear();
  SetActiveWindow(a);
  SetActiveWindow(b);
  SetActiveWindow(nullptr);
  struct Expected {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Activating a first tells both windows that the program is active, then a alone, with lParam 0
  // because no window was active before. Going from a to b stays inside the program, so there is
  // no WM_ACTIVATEAPP, and each of the two messages names the other window. Leaving deactivates b
  // with lParam 0 and then tells both windows that the program is inactive.
  const Expected expected[] = {
      {a, WM_ACTIVATEAPP, TRUE, 0},      {b, WM_ACTIVATEAPP, TRUE, 0},
      {a, WM_ACTIVATE, WA_ACTIVE, 0},    {a, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(b)},
      {b, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(a)}, {b, WM_ACTIVATE, WA_INACTIVE, 0},
      {a, WM_ACTIVATEAPP, FALSE, 0},     {b, WM_ACTIVATEAPP, FALSE, 0},
  };
  // Stops the test on a length mismatch, since the loop indexes expected by the position in
  // activations.
  ASSERT_EQ(activations.size(), std::size(expected));
  for (std::size_t i = 0; i < activations.size(); ++i) {
    const MSG& got = activations[i].second;
    EXPECT_EQ(got.hwnd, expected[i].window) << i;
    EXPECT_EQ(got.message, expected[i].message) << i;
    EXPECT_EQ(got.wParam, expected[i].wParam) << i;
    EXPECT_EQ(got.lParam, expected[i].lParam) << i;
  }
  EXPECT_EQ(GetFocus(), nullptr) << "no focus stays in a program without activation";
}

TEST_F(Input, WheelGoesToTheFocusedWindowWithScreenCoordinates) {
  SetFocus(a);
  // The pointer is over b while a has the focus, so the test can tell the two possible targets
  // apart.
  VirtualScreen::MouseMove(260, 40);
  VirtualScreen::Key(VK_LSHIFT, true);
  VirtualScreen::MouseWheel(-120);
  VirtualScreen::Pump();
  auto wheel = std::find_if(seen.begin(), seen.end(), [](const MSG& m) { return m.message == WM_MOUSEWHEEL; });
  ASSERT_NE(wheel, seen.end());
  EXPECT_EQ(wheel->hwnd, a);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), -120);
  // The low word of wParam carries the keys held when the wheel turned; the exact comparison also
  // shows that no mouse button is reported.
  EXPECT_EQ(GET_KEYSTATE_WPARAM(wheel->wParam), MK_SHIFT);
  // This is the screen position. In the client coordinates of b, the window under the pointer, x
  // would be 260 - 200 = 60.
  EXPECT_EQ(GET_X_LPARAM(wheel->lParam), 260);
  EXPECT_EQ(GET_Y_LPARAM(wheel->lParam), 40);
  EXPECT_TRUE(Seen(b, WM_MOUSEWHEEL, WM_MOUSEWHEEL).empty());
}

TEST_F(Input, WaitingWheelStepsArriveAsOneSummedStep) {
  SetFocus(a);
  std::vector<int> deltas;
  bool slow = false;
  Handle(a, [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m != WM_MOUSEWHEEL) return false;
    deltas.push_back(GET_WHEEL_DELTA_WPARAM(wp));
    // Steps made while a window takes long over one wait for it together.
    if (slow) {
      // Cleared before the new steps are queued, so the handler does not queue two more when it
      // receives their sum; otherwise the pump would never run dry.
      slow = false;
      VirtualScreen::MouseWheel(120);
      VirtualScreen::MouseWheel(120);
    }
    return false;
  });
  // Steps that come after the first was looked at join it when it is taken; a key between
  // steps keeps them apart, since its state belongs to the steps after it.
  VirtualScreen::MouseWheel(-120);
  MSG waiting;
  // PM_NOREMOVE looks at the queue but leaves the first step waiting, so the later ones can still
  // be added to it.
  ASSERT_TRUE(PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE));
  VirtualScreen::MouseWheel(-120);
  VirtualScreen::MouseWheel(-120);
  VirtualScreen::Key(VK_LSHIFT, true);
  VirtualScreen::MouseWheel(-120);
  VirtualScreen::Pump();
  // The first three steps sum to 3 * -120 = -360. The Shift press then separates the fourth, which
  // arrives alone as -120.
  EXPECT_EQ(deltas, (std::vector<int>{-360, -120}));
  deltas.clear();
  slow = true;
  VirtualScreen::MouseWheel(120);
  VirtualScreen::Pump();
  // The first step is delivered as 120. The two queued while it was being handled merge into 240,
  // and the same Pump delivers them.
  EXPECT_EQ(deltas, (std::vector<int>{120, 240}));
}

TEST_F(Input, WaitingMovesAndWheelStepsBecomeTheLatestMoveAndOneSummedStep) {
  SetFocus(a);
  seen.clear();
  // Moves and wheel steps alternate here, so both kinds have to merge across each other: the moves
  // at 210 to 250 give way to a later one, and the five steps add up to 5 * -120 = -600.
  for (int step = 0; step < 5; ++step) {
    VirtualScreen::MouseMove(210 + step * 10, 50);
    VirtualScreen::MouseWheel(-120);
  }
  VirtualScreen::MouseMove(280, 60);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseMove(290, 60);
  VirtualScreen::Pump();
  std::vector<std::pair<UINT, int>> got;
  // Walks the whole log instead of one window's part, since the moves go to b under the pointer
  // and the wheel to the focused a. The number kept is the x position for moves and presses and
  // the delta for the wheel.
  for (const MSG& m : seen) {
    if (m.message == WM_MOUSEMOVE) got.emplace_back(m.message, GET_X_LPARAM(m.lParam));
    if (m.message == WM_MOUSEWHEEL) got.emplace_back(m.message, GET_WHEEL_DELTA_WPARAM(m.wParam));
    if (m.message == WM_LBUTTONDOWN) got.emplace_back(m.message, GET_X_LPARAM(m.lParam));
  }
  // A press keeps the moves after it apart from those before it.
  EXPECT_EQ(got, (std::vector<std::pair<UINT, int>>{
                     {WM_MOUSEMOVE, 80}, {WM_MOUSEWHEEL, -600}, {WM_LBUTTONDOWN, 80}, {WM_MOUSEMOVE, 90}}));
}

TEST_F(Input, AClickMadeBeforeAWindowWasShownUnderItDoesNotReachThatWindow) {
  // This point lies below a, whose bottom edge is at y = 100, so neither fixture window is under
  // the click.
  VirtualScreen::MouseMove(50, 150);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseButton(0, false);
  // The program shows a menu there only after the click was made.
  VirtualScreen::AdvanceClock(500);
  // The menu covers y from 120 to 220 and so the point of the click, which is still waiting in the
  // queue at this moment.
  HWND menu = Make(WS_POPUP | WS_VISIBLE, {0, 120, 100, 220});
  Handle(menu, [&](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) seen.push_back(MSG{w, m, wp, lp, 0, {}});
    return false;
  });
  VirtualScreen::Pump();
  // The range starts at WM_LBUTTONDOWN, which leaves WM_MOUSEMOVE out: the test rules out button
  // messages for the menu, not moves.
  EXPECT_TRUE(Seen(menu, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK).empty());
  // A click made while it shows is its own.
  VirtualScreen::AdvanceClock(500);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  // The second click comes 1000 after the first, past the 500 within which a second press can
  // still make a double click, so a plain press is expected.
  EXPECT_EQ(Seen(menu, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(Input, KeyStateIsThatOfTheMessageBeingProcessed) {
  SetFocus(a);
  struct Observed {
    WPARAM key;
    bool shift, leftShift, asyncShift;
    LPARAM bits;
  };
  std::vector<Observed> observed;
  std::vector<WPARAM> characters;
  Handle(a, [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message == WM_KEYDOWN)
      observed.push_back({wParam, (GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_LSHIFT) & 0x8000) != 0,
                          (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0, lParam});
    if (message == WM_CHAR) characters.push_back(wParam);
    return false;
  });
  // The whole sequence is queued before Pump, so when the press of A is handled, the live keyboard
  // already has Shift up again. That is what separates GetKeyState from GetAsyncKeyState here.
  VirtualScreen::Key(VK_LSHIFT, true);
  VirtualScreen::Key('A', true);
  VirtualScreen::Key('A', false);
  VirtualScreen::Key(VK_LSHIFT, false);
  VirtualScreen::Key('B', true);
  VirtualScreen::Key(VK_RCONTROL, true);
  VirtualScreen::Pump();
  // One entry for each press: Shift, A, B and Control. Releases are not recorded.
  ASSERT_EQ(observed.size(), 4u);
  EXPECT_EQ(observed[0].key, static_cast<WPARAM>(VK_SHIFT)) << "either Shift reports VK_SHIFT";
  EXPECT_EQ(observed[1].key, static_cast<WPARAM>('A'));
  EXPECT_TRUE(observed[1].shift);
  EXPECT_TRUE(observed[1].leftShift);
  EXPECT_FALSE(observed[1].asyncShift) << "the live state has moved on";
  EXPECT_EQ(observed[2].key, static_cast<WPARAM>('B'));
  EXPECT_FALSE(observed[2].shift);
  EXPECT_EQ(observed[3].key, static_cast<WPARAM>(VK_CONTROL));
  // Bit 24 of lParam is the extended key flag, which tells the right Control from the left
  // although both report VK_CONTROL.
  EXPECT_NE(observed[3].bits & (1 << 24), 0) << "right Control is an extended key";
  EXPECT_EQ(observed[1].bits & (1 << 24), 0);
  // Characters follow the key state of their own message too: A was pressed under Shift, B after
  // its release.
  EXPECT_EQ(characters, (std::vector<WPARAM>{'A', 'b'}));
}

TEST_F(Input, TranslatedCharacterCanBeTakenAtOnce) {
  SetFocus(a);
  VirtualScreen::Key(VK_OEM_2, true);
  VirtualScreen::Key(VK_ESCAPE, true);
  MSG message;
  std::vector<WPARAM> characters;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Other messages are taken and dropped without being dispatched; only key presses are
    // translated.
    if (message.message != WM_KEYDOWN) continue;
    TranslateMessage(&message);
    MSG character;
    // Asks for WM_CHAR alone while the Escape press may still be waiting. A missing character is
    // stored as 0, so a failure shows which key it belongs to.
    characters.push_back(PeekMessageW(&character, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE) ? character.wParam : 0);
  }
  EXPECT_EQ(characters, (std::vector<WPARAM>{'/', 27}));
}

TEST_F(Input, KeysMakeTheCharactersOfTheUsLayout) {
  SetFocus(a);
  struct Case {
    std::vector<int> held;
    int key;
    WPARAM expected;  // 0: no character
  };
  // Control with a letter gives its control code, so C (0x43) becomes 0x43 - 0x40 = 3. Shift
  // undoes Caps Lock for letters, hence the small e in the last case.
  const Case cases[] = {
      {{}, 'Q', 'q'},           {{VK_RSHIFT}, 'Q', 'Q'},        {{VK_LCONTROL}, 'C', 3},
      {{}, '1', '1'},           {{VK_LSHIFT}, '1', '!'},        {{VK_LSHIFT}, VK_OEM_7, '"'},
      {{}, VK_OEM_4, '['},      {{}, VK_NUMPAD7, '7'},          {{}, VK_RETURN, '\r'},
      {{}, VK_BACK, 8},         {{}, VK_LEFT, 0},               {{}, VK_DELETE, 0},
      {{VK_LCONTROL}, '1', 0},  {{VK_CAPITAL}, 'E', 'E'},       {{VK_CAPITAL, VK_LSHIFT}, 'E', 'e'},
  };
  for (const Case& c : cases) {
    for (int key : c.held) VirtualScreen::Key(key, true);
    // Caps Lock toggles on its press; let it go again so only the toggle stays.
    for (int key : c.held)
      if (key == VK_CAPITAL) VirtualScreen::Key(key, false);
    VirtualScreen::Key(c.key, true);
    VirtualScreen::Key(c.key, false);
    // Releases are queued before anything is pumped. The character is still made with these keys
    // down, because the key state follows each message as it is taken.
    for (int key : c.held)
      if (key != VK_CAPITAL) VirtualScreen::Key(key, false);
    seen.clear();
    std::vector<WPARAM> characters;
    Handle(a, [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
      if (message == WM_CHAR) characters.push_back(wParam);
      return false;
    });
    VirtualScreen::Pump();
    std::vector<WPARAM> expected;
    // An expected value of 0 leaves the list empty, so any character at all fails the case.
    if (c.expected) expected.push_back(c.expected);
    EXPECT_EQ(characters, expected) << "key " << c.key;
    for (int key : c.held)
      if (key == VK_CAPITAL) {
        // A second press turns the toggle off again; without it, the letters of later cases would
        // come out in the wrong case.
        VirtualScreen::Key(key, true);
        VirtualScreen::Key(key, false);
        VirtualScreen::Pump();
      }
  }
}

struct ClickCase {
  const char* what;
  // Used for both clicks of the case, not just the second: 0 is left, 1 right and 2 middle.
  int secondButton;
  // How far the clock moves between the release of the first click and the second press.
  DWORD delay;
  int dx;
  const char16_t* windowClass;
  // The message that the second press has to produce.
  UINT expected;
};

class DoubleClicks : public TestWindows, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(DoubleClicks, FollowTheSystemTiming) {
  const ClickCase& c = GetParam();
  HWND window = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, nullptr, c.windowClass);
  VirtualScreen::Pump();
  std::vector<UINT> buttons;
  Handle(window, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    // The range runs from the first button message to the last and leaves out WM_MOUSEMOVE, so the
    // moves do not disturb the count of three.
    if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) buttons.push_back(message);
    return false;
  });
  VirtualScreen::MouseMove(50, 50);
  VirtualScreen::MouseButton(c.secondButton, true);
  VirtualScreen::MouseButton(c.secondButton, false);
  // The first click is fully handled before the clock moves, so the pair has to be recognised
  // across separate pumps.
  VirtualScreen::Pump();
  VirtualScreen::AdvanceClock(c.delay);
  VirtualScreen::MouseMove(50 + c.dx, 50);
  VirtualScreen::MouseButton(c.secondButton, true);
  VirtualScreen::Pump();
  ASSERT_EQ(buttons.size(), 3u) << c.what;
  // Entries 0 and 1 are the press and release of the first click, so entry 2 is the second press.
  EXPECT_EQ(buttons[2], c.expected) << c.what;
}

// The cases sit on the limits: a delay of 500 still makes a pair and 501 does not, and an offset
// of 2 to either side is near enough while 3 is too far.
INSTANTIATE_TEST_SUITE_P(
    Input, DoubleClicks,
    ::testing::Values(ClickCase{"left within time", 0, 500, 0, u"TestDoubleClicks", WM_LBUTTONDBLCLK},
                      ClickCase{"right within time", 1, 100, 2, u"TestDoubleClicks", WM_RBUTTONDBLCLK},
                      ClickCase{"middle within time", 2, 100, -2, u"TestDoubleClicks", WM_MBUTTONDBLCLK},
                      ClickCase{"too late", 0, 501, 0, u"TestDoubleClicks", WM_LBUTTONDOWN},
                      ClickCase{"too far", 0, 100, 3, u"TestDoubleClicks", WM_LBUTTONDOWN},
                      ClickCase{"class without CS_DBLCLKS", 0, 100, 0, u"TestPlain", WM_LBUTTONDOWN}));

TEST_F(Input, ThirdClickStartsAgainAndAnotherButtonBreaksThePair) {
  std::vector<UINT> downs;
  Handle(a, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) downs.push_back(message);
    return false;
  });
  VirtualScreen::MouseMove(10, 10);
  // All clicks happen at one point without moving the clock, so time and distance cannot be what
  // breaks a pair.
  for (int i = 0; i < 3; ++i) {
    VirtualScreen::MouseButton(0, true);
    VirtualScreen::MouseButton(0, false);
  }
  VirtualScreen::MouseButton(1, true);
  VirtualScreen::MouseButton(1, false);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  // The second press completes a pair, so the third starts a new one. The last left press would
  // complete that pair, but the right click in between has ended it.
  EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_RBUTTONDOWN,
                                      WM_LBUTTONDOWN}));
}

TEST_F(Input, DisabledWindowsGetNoInput) {
  EnableWindow(b, FALSE);
  // The child is enabled itself and covers the screen from (200, 0) to (250, 50), so the pointer
  // at (210, 10) is right over it. Its disabled parent alone must keep the input away.
  HWND child = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, b);
  int childMessages = 0;
  Handle(child, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    childMessages += message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    return false;
  });
  VirtualScreen::MouseMove(210, 10);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  EXPECT_TRUE(Seen(b, WM_MOUSEFIRST, WM_MOUSELAST).empty());
  EXPECT_EQ(childMessages, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0x8000) << "the button is down all the same";
}

TEST_F(Input, CursorPositionFollowsThePointerAndSetCursorPosMovesIt) {
  VirtualScreen::MouseMove(33, 44);
  POINT point;
  // Read before any Pump: the position changes with the move itself, not when its message is
  // handled.
  GetCursorPos(&point);
  EXPECT_EQ(point.x, 33);
  SetCursorPos(250, 50);
  GetCursorPos(&point);
  EXPECT_EQ(point.x, 250);
  VirtualScreen::Pump();
  // SetCursorPos causes a mouse move just as the pointer does, and b, now under the point, gets
  // exactly one.
  EXPECT_EQ(Seen(b, WM_MOUSEMOVE, WM_MOUSEMOVE).size(), 1u);
}

}  // namespace
