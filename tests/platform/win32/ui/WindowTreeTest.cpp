/*
 * Drives windows on the virtual screen through Win32 calls and checks the messages they get, their
 * place in the tree, their geometry and when their handles die. Tests of message order record one
 * step at a time between StartRecording and StopRecording and filter the result through Lifecycle;
 * the others query the windows directly. Steps within a test build on the state the earlier ones
 * left, so their order matters.
 */
#include <algorithm>

#include "TestWindows.h"

namespace {

// Messages not listed here are dropped before comparing, so the exact sequences below do not
// depend on them. A message added here must also be added to the expected lists wherever it is
// sent.
const UINT kLifecycle[] = {WM_NCCREATE, WM_CREATE,   WM_SIZE,    WM_MOVE,       WM_SHOWWINDOW, WM_ACTIVATE,
                           WM_SETFOCUS, WM_KILLFOCUS, WM_PAINT,   WM_ERASEBKGND, WM_DESTROY,    WM_NCDESTROY};

// The recorded messages that belong to a window's life, as (window, message) pairs.
std::vector<std::pair<HWND, UINT>> Lifecycle(const std::vector<MSG>& recorded) {
  std::vector<std::pair<HWND, UINT>> kept;
  for (const MSG& message : recorded)
    if (std::find(std::begin(kLifecycle), std::end(kLifecycle), message.message) != std::end(kLifecycle))
      kept.emplace_back(message.hwnd, message.message);
  return kept;
}

class WindowTree : public TestWindows {};

// One pair of children goes through four stages, each recorded on its own. The parent is made
// hidden, so that activation, focus and painting fall into the second stage and not into creation.
TEST_F(WindowTree, ParentWithChildrenGoesThroughCreateShowPaintSizeDestroyInOrder) {
  VirtualScreen::StartRecording();
  HWND parent = Make(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
  HWND first = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  HWND second = Make(WS_CHILD | WS_VISIBLE, {60, 0, 110, 50}, parent);
  // Only the children have WS_VISIBLE, so only they get WM_SHOWWINDOW here. Nothing is painted
  // yet, as their parent is still hidden.
  std::vector<std::pair<HWND, UINT>> expected{
      {parent, WM_NCCREATE}, {parent, WM_CREATE}, {parent, WM_SIZE}, {parent, WM_MOVE},
      {first, WM_NCCREATE},  {first, WM_CREATE},  {first, WM_SIZE},  {first, WM_MOVE},  {first, WM_SHOWWINDOW},
      {second, WM_NCCREATE}, {second, WM_CREATE}, {second, WM_SIZE}, {second, WM_MOVE}, {second, WM_SHOWWINDOW}};
  EXPECT_EQ(Lifecycle(VirtualScreen::StopRecording()), expected);

  VirtualScreen::StartRecording();
  ShowWindow(parent, SW_SHOW);
  VirtualScreen::Pump();
  // The parent paints before its children, and the child made first, which lies lower, before the
  // second. WM_ERASEBKGND follows WM_PAINT because it is sent from within the paint handling.
  expected = {{parent, WM_SHOWWINDOW}, {parent, WM_ACTIVATE},   {parent, WM_SETFOCUS}, {parent, WM_PAINT},
              {parent, WM_ERASEBKGND}, {first, WM_PAINT},       {first, WM_ERASEBKGND}, {second, WM_PAINT},
              {second, WM_ERASEBKGND}};
  EXPECT_EQ(Lifecycle(VirtualScreen::StopRecording()), expected);

  VirtualScreen::StartRecording();
  SetWindowPos(parent, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  std::vector<MSG> sized = VirtualScreen::StopRecording();
  auto size = std::find_if(sized.begin(), sized.end(), [](const MSG& m) { return m.message == WM_SIZE; });
  ASSERT_NE(size, sized.end());
  RECT client;
  GetClientRect(parent, &client);
  // WM_SIZE carries the client size, not the window size: width in the low word and height in the
  // high word, here 284 and 161.
  EXPECT_EQ(size->lParam, MAKELPARAM(client.right, client.bottom));
  // The frame takes 8 pixels on each side, so 300 leaves 284; the caption takes 23 more from the
  // height, so 200 leaves 161.
  EXPECT_EQ(client.right, 300 - 16);
  EXPECT_EQ(client.bottom, 200 - 16 - 23);

  VirtualScreen::StartRecording();
  DestroyWindow(parent);
  // WM_DESTROY reaches the parent before its children, and WM_NCDESTROY only after they are gone.
  // A parent can thus still use its children while handling WM_DESTROY.
  expected = {{parent, WM_KILLFOCUS}, {parent, WM_DESTROY}, {first, WM_DESTROY},  {first, WM_NCDESTROY},
              {second, WM_DESTROY},   {second, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(Lifecycle(VirtualScreen::StopRecording()), expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(IsWindow(second));
}

TEST_F(WindowTree, OwnedWindowsGoBeforeTheirOwner) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 200});
  // For a popup the parent argument names an owner: the window is not clipped to it or placed
  // relative to it, but GetParent still returns it.
  HWND owned = Make(WS_POPUP | WS_VISIBLE, {10, 10, 50, 50}, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);
  VirtualScreen::StartRecording();
  DestroyWindow(owner);
  // Only the last message of each window is compared, as it marks the point where that window is
  // gone.
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& entry : Lifecycle(VirtualScreen::StopRecording()))
    if (entry.second == WM_NCDESTROY) order.push_back(entry);
  std::vector<std::pair<HWND, UINT>> expected{{owned, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

TEST_F(WindowTree, CreateFailsWhenTheWindowRefusesOrHasNoParent) {
  // A child style without a parent is refused, and so is a class name nobody registered.
  EXPECT_EQ(CreateWindowExW(0, W(kPlain), W(u""), WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowExW(0, W(u"NoSuchClass"), W(u""), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // A window procedure that answers WM_CREATE with -1 gets no window, and the half-made one is destroyed.
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpszClassName = W(u"TestRefusing");
  // A lambda used as a window procedure cannot capture, so the count is static. It is zeroed
  // separately because the initialiser runs only once, even if the test is repeated in one
  // process.
  static int destroyed = 0;
  destroyed = 0;
  windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CREATE) return -1;
    if (message == WM_NCDESTROY) ++destroyed;
    return DefWindowProcW(window, message, wParam, lParam);
  };
  // On a repeated run the class is still there with the same procedure and count, so registering
  // it again is skipped.
  WNDCLASSEXW existing;
  if (!GetClassInfoExW(nullptr, windowClass.lpszClassName, &existing)) {
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
  }
  EXPECT_EQ(CreateWindowExW(0, windowClass.lpszClassName, W(u""), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // The refused window must still get its WM_NCDESTROY, and just one.
  EXPECT_EQ(destroyed, 1);
}

TEST_F(WindowTree, ClassesAreFoundByNameAndRegisteredOnce) {
  WNDCLASSEXW info{};
  // SetUp registered this as "TestPlain"; the lookup ignores case.
  ASSERT_TRUE(GetClassInfoExW(nullptr, W(u"testplain"), &info));
  EXPECT_EQ(info.lpfnWndProc, &TestWindows::Procedure);
  WNDCLASSEXW again = info;
  again.cbSize = sizeof(again);
  // The copy is valid apart from its name being taken, so the 0 comes from the duplicate.
  EXPECT_EQ(RegisterClassExW(&again), 0);
  EXPECT_FALSE(GetClassInfoExW(nullptr, W(u"Unknown"), &info));
}

TEST_F(WindowTree, GeometryOfFramesClientsAndChildren) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 600, 450});
  HWND child = Make(WS_CHILD | WS_VISIBLE, {10, 20, 110, 70}, frame);
  RECT window, client;
  GetWindowRect(frame, &window);
  GetClientRect(frame, &client);
  EXPECT_EQ(window.left, 100);
  EXPECT_EQ(window.right - window.left - client.right, 16);
  EXPECT_EQ(window.bottom - window.top - client.bottom, 16 + GetSystemMetrics(SM_CYCAPTION));

  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  RECT childRect;
  GetWindowRect(child, &childRect);
  // A child's rect is relative to the client origin of its parent, not to the corner of the frame,
  // so 10 and 20 are added to the converted origin.
  EXPECT_EQ(childRect.left, origin.x + 10);
  EXPECT_EQ(childRect.top, origin.y + 20);
  // The child has no border, so its client origin is its window corner and the offsets 5 and 6
  // come back unchanged.
  POINT back{childRect.left + 5, childRect.top + 6};
  ScreenToClient(child, &back);
  EXPECT_EQ(back.x, 5);
  EXPECT_EQ(back.y, 6);

  RECT wanted{0, 0, 320, 240};
  // Goes the other way, from a wanted client area to the window around it. The left and top edges
  // move outwards below zero, so the size must be taken as differences: 320 by 240 needs 336 by
  // 279.
  AdjustWindowRectEx(&wanted, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, FALSE, 0);
  SetWindowPos(frame, nullptr, 0, 0, wanted.right - wanted.left, wanted.bottom - wanted.top, 0x56);
  GetClientRect(frame, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
  GetWindowRect(frame, &window);
  // The call above passed 0, 0 as position, so an unchanged left edge shows that its flags kept
  // the window in place.
  EXPECT_EQ(window.left, 100);
}

TEST_F(WindowTree, DeepestVisibleWindowUnderAPoint) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, {0, 0, 400, 400});
  HWND outer = Make(WS_CHILD | WS_VISIBLE, {100, 100, 300, 300}, frame);
  HWND inner = Make(WS_CHILD | WS_VISIBLE, {50, 50, 100, 100}, outer);
  HWND hidden = Make(WS_CHILD, {0, 0, 200, 200}, outer);
  // On the screen the inner window covers 150 to 200 both ways. The hidden one lies over this
  // point too and was made later, but must not be hit.
  POINT point{170, 170};
  EXPECT_EQ(WindowFromPoint(point), inner);
  // This call takes client coordinates of the outer window, so 70, 70 is the same spot as 170, 170
  // on the screen.
  EXPECT_EQ(ChildWindowFromPointEx(outer, POINT{70, 70}, CWP_SKIPINVISIBLE), inner);
  // Only the hidden child covers 10, 10. Skipping it leaves the outer window itself, while CWP_ALL
  // returns the hidden child.
  EXPECT_EQ(ChildWindowFromPointEx(outer, POINT{10, 10}, CWP_SKIPINVISIBLE), outer);
  EXPECT_EQ(ChildWindowFromPointEx(outer, POINT{10, 10}, CWP_ALL), hidden);
  // A point outside the outer window gives null, not the window itself.
  EXPECT_EQ(ChildWindowFromPointEx(outer, POINT{500, 10}, CWP_ALL), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), frame);
  EXPECT_EQ(WindowFromPoint(POINT{1000, 1000}), nullptr);
}

TEST_F(WindowTree, ZOrderDecidesWhichWindowIsUnderAPoint) {
  HWND topmost = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, nullptr, kPlain, WS_EX_TOPMOST);
  HWND lower = Make(WS_POPUP | WS_VISIBLE, {50, 0, 150, 100});
  HWND upper = Make(WS_POPUP | WS_VISIBLE, {50, 0, 150, 100});
  // At x = 60 all three windows overlap; at x = 120 only the two ordinary ones do, so the second
  // point shows their order without the topmost one.
  EXPECT_EQ(WindowFromPoint(POINT{60, 10}), topmost) << "a topmost window stays above later ones";
  EXPECT_EQ(WindowFromPoint(POINT{120, 10}), upper);
  // HWND_TOP raises a window only above the other ordinary ones, so the topmost one still wins at
  // x = 60.
  SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(WindowFromPoint(POINT{120, 10}), lower);
  EXPECT_EQ(WindowFromPoint(POINT{60, 10}), topmost);
  SetWindowPos(lower, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(WindowFromPoint(POINT{120, 10}), upper);

  HWND parent = Make(WS_POPUP | WS_VISIBLE, {500, 500, 600, 600});
  HWND first = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  HWND second = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), second) << "the last made child is on top";
  // Siblings are linked from top to bottom: GW_HWNDNEXT goes down, GW_HWNDPREV goes up, and the
  // lowest has no next.
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDPREV), second);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), nullptr);
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{510, 510}), first);
}

TEST_F(WindowTree, ReparentingMovesAWindowUnderItsNewParent) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
  HWND b = Make(WS_POPUP | WS_VISIBLE, {300, 0, 500, 200});
  HWND child = Make(WS_CHILD | WS_VISIBLE, {10, 10, 20, 20}, a);
  // Returns the former parent on success, so the null below means a refusal.
  EXPECT_EQ(SetParent(child, b), a);
  EXPECT_EQ(GetParent(child), b);
  EXPECT_FALSE(IsChild(a, child));
  EXPECT_TRUE(IsChild(b, child));
  EXPECT_EQ(GetWindow(b, GW_CHILD), child);
  RECT rect;
  GetWindowRect(child, &rect);
  // The child keeps its offset of 10 and is now placed from the new parent at 300, which gives
  // 310.
  EXPECT_EQ(rect.left, 310);
  // A window cannot become its own descendant's child.
  EXPECT_EQ(SetParent(b, child), nullptr);
  // The child must go with its new parent, and the old one must stay.
  DestroyWindow(b);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(a));
}

TEST_F(WindowTree, WindowLongsTextAndEnabling) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  // Returns the value it replaced, which is 0 for a new window.
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 1234);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&TestWindows::Procedure));
  static int subclassed = 0;
  subclassed = 0;
  WNDPROC replacement = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER) ++subclassed;
    // Passing everything on keeps the fixture's handlers and its cleanup on WM_NCDESTROY working.
    return TestWindows::Procedure(w, m, wp, lp);
  };
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement));
  SendMessageW(window, WM_USER, 0, 0);
  EXPECT_EQ(subclassed, 1);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP, static_cast<LONG_PTR>(WS_POPUP));

  SetWindowTextW(window, W(u"Title"));
  // Room for two characters and the terminator, so "Title" is cut to "Ti" and 2 is returned, while
  // the length query still gives 5.
  WCHAR text[3];
  EXPECT_EQ(GetWindowTextW(window, text, 3), 2);
  EXPECT_EQ(std::u16string(text), u"Ti");
  EXPECT_EQ(GetWindowTextLengthW(window), 5);

  EXPECT_TRUE(IsWindowEnabled(window));
  // The result tells whether the window was disabled before the call, not whether the call worked:
  // false the first time, true when enabling it again.
  EXPECT_FALSE(EnableWindow(window, FALSE));
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_TRUE(EnableWindow(window, TRUE));
}

TEST_F(WindowTree, MaximizedWindowFillsTheWorkAreaAndRestores) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
  ShowWindow(frame, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(frame));
  RECT client;
  GetClientRect(frame, &client);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  // The client area starts at 0 and is 1920 wide, so the side frames take nothing from the work
  // area. The caption does push the client top down, so the bottom edge at 1040 is checked as
  // origin plus height.
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(client.right, 1920);
  EXPECT_EQ(origin.y + client.bottom, 1040);
  ShowWindow(frame, SW_RESTORE);
  RECT window;
  GetWindowRect(frame, &window);
  EXPECT_EQ(window.left, 100);
  EXPECT_EQ(window.right, 500);
}

TEST_F(WindowTree, CloseDestroysByDefault) {
  HWND window = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
  // No handler is set, so the message falls through to DefWindowProcW, which destroys the window.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTree, WindowDestroyedInsideItsOwnHandlerIsNotTouchedAfterwards) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND child = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  int afterDestroy = 0;
  int ncDestroys = 0;
  // The counters are captured by reference, so the handler must not run once the test body has
  // ended. Destroying the child within the test ensures that.
  Handle(child, [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_NCDESTROY) ++ncDestroys;
    if (message == WM_LBUTTONDOWN) {
      // The child takes its whole parent down, then still runs code of its own.
      DestroyWindow(parent);
      EXPECT_FALSE(IsWindow(window));
      // The handle is dead although its handler is still running: sending returns 0 without a
      // call, destroying fails, and the posted message must not arrive during the later Pump.
      EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
      EXPECT_FALSE(DestroyWindow(window));
      PostMessageW(window, WM_USER, 0, 0);
      return true;
    }
    if (message == WM_USER) ++afterDestroy;
    return false;
  });
  // The point lies in the child, so the press goes to its handler. The release then happens with
  // both windows already gone.
  VirtualScreen::MouseMove(10, 10);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_EQ(ncDestroys, 1);
  EXPECT_EQ(afterDestroy, 0);
}

TEST_F(WindowTree, WindowDestroyedFromItsOwnDestroyMessageIsDestroyedOnce) {
  HWND window = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  int destroys = 0;
  Handle(window, [&](HWND self, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_DESTROY) {
      ++destroys;
      // Both calls try to destroy the window again, the second through the default WM_CLOSE
      // handling. Neither may send another WM_DESTROY, or this handler would enter itself again.
      DestroyWindow(self);
      SendMessageW(self, WM_CLOSE, 0, 0);
    }
    return false;
  });
  DestroyWindow(window);
  EXPECT_EQ(destroys, 1);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTree, RegisteredMessagesShareOneNumberPerName) {
  UINT message = RegisterWindowMessageW(W(u"SpaceWareMessage00"));
  // Registered messages have numbers from 0xC000 up, clear of WM_USER and the window's own ones.
  EXPECT_GE(message, 0xC000u);
  // Names are compared without regard to case, and an empty name yields 0, the failure value.
  EXPECT_EQ(RegisterWindowMessageW(W(u"spacewaremessage00")), message);
  EXPECT_NE(RegisterWindowMessageW(W(u"Another")), message);
  EXPECT_EQ(RegisterWindowMessageW(W(u"")), 0u);
}

}  // namespace
