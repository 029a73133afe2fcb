/*
 * Tests window objects on a virtual screen: how a message finds its handler, how an object is tied
 * to its window, how modal loops end and how frames delete themselves. A recording window writes a
 * line of text for each message its map delivers, and the tests compare that list with the
 * expected order. Objects are tied to windows in two ways, depending on whether the window class
 * uses the default procedure or one of its own. Tests that register a class destroy its windows
 * before they unregister it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

class MfcWindows : public ::testing::Test {
 protected:
  void SetUp() override { VirtualScreen::Reset(); }
  void TearDown() override { VirtualScreen::Reset(); }
};

// The message map below refers to this variable, so it must be given the registered number before
// a message of that kind is sent.
UINT g_deviceMessage = 0;

// Records what its map sends it; paints its client area through a back buffer as the toolkit's host does.
class CRecordingWnd : public CWnd {
 public:
  std::vector<std::string> seen;
  COLORREF color = kRed;
  // Any value from 0 up makes the next application message end the running modal loop with it; -1
  // leaves the loop alone.
  int modalResultOnApp = -1;
  bool endOnClose = false;

 protected:
  int OnCreate(CREATESTRUCTW* create) {
    seen.push_back("create");
    // The base must still run, as its return value decides whether creation goes on.
    return CWnd::OnCreate(create);
  }
  void OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // Everything is drawn into a memory bitmap first and copied in one step, so a half-drawn state
    // does not reach the window.
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap back;
    back.CreateCompatibleBitmap(&paint, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&back);
    memory.FillSolidRect(&client, color);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back before the function ends, because "back" is destroyed before
    // "memory" and a bitmap that is still selected cannot be deleted.
    memory.SelectObject(old);
    seen.push_back("paint");
  }
  BOOL OnEraseBkgnd(CDC*) {
    seen.push_back("erase");
    // TRUE reports the background as done, so the default processing does not fill it; OnPaint
    // covers the whole client area anyway.
    return TRUE;
  }
  void OnLButtonDown(UINT flags, CPoint point) {
    seen.push_back("down " + std::to_string(flags) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  BOOL OnMouseWheel(UINT, short delta, CPoint point) {
    seen.push_back("wheel " + std::to_string(delta) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
    return TRUE;
  }
  void OnSize(UINT, int width, int height) { seen.push_back("size " + std::to_string(width) + "x" + std::to_string(height)); }
  void OnClose() {
    seen.push_back("close");
    if (endOnClose) {
      EndModalLoop(2);
      // Returning without the base call keeps the window alive, since the base's handling of
      // WM_CLOSE would destroy it.
      return;
    }
    CWnd::OnClose();
  }
  void OnDestroy() { seen.push_back("destroy"); }
  LRESULT OnApp(WPARAM wParam, LPARAM) {
    seen.push_back("app " + std::to_string(wParam));
    if (modalResultOnApp >= 0) EndModalLoop(modalResultOnApp);
    // An unusual value, so a test can tell that the handler's result travelled back through
    // SendMessage.
    return 7;
  }
  LRESULT OnDevice(WPARAM wParam, LPARAM lParam) {
    seen.push_back("device " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 1;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecordingWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_APP + 1, &CRecordingWnd::OnApp)
  ON_REGISTERED_MESSAGE(g_deviceMessage, &CRecordingWnd::OnDevice)
END_MESSAGE_MAP()

// A class further down: its own entry wins over the base's, and the base's other entries still work.
class CDerivedWnd : public CRecordingWnd {
 protected:
  void OnLButtonDown(UINT, CPoint) { seen.push_back("derived down"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CRecordingWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

LPCWSTR MfcClass() { return AfxRegisterWndClass(CS_DBLCLKS); }

// Lets a test compare the order of the other messages without depending on whether and when a
// visible window repaints.
std::vector<std::string> Without(const std::vector<std::string>& seen, const std::string& what) {
  std::vector<std::string> kept;
  for (const std::string& entry : seen) {
    if (entry != what) kept.push_back(entry);
  }
  return kept;
}

TEST_F(MfcWindows, MessageMapsCallTypedHandlersFromTheMostDerivedClassUp) {
  g_deviceMessage = RegisterWindowMessageW(u"SpaceWareMessage00");
  CDerivedWnd window;
  // Visible from the start, because the pixel check further down needs the window on the screen.
  ASSERT_TRUE(window.CreateEx(0, MfcClass(), u"", WS_POPUP | WS_VISIBLE, 10, 20, 100, 50, nullptr, nullptr));
  EXPECT_EQ(CWnd::FromHandlePermanent(window.m_hWnd), &window);
  // Created through a class of its own, the object sees its window's creation.
  ASSERT_FALSE(window.seen.empty());
  EXPECT_EQ(window.seen.front(), "create");

  window.seen.clear();
  window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  EXPECT_EQ(window.SendMessage(WM_APP + 1, 5, 0), 7);
  EXPECT_EQ(window.SendMessage(g_deviceMessage, 8, 9), 1);
  // The wheel movement sits in the high word and must come out as a signed -120. The point 300,200
  // lies outside this 100 by 50 window and is passed on as sent, without conversion to client
  // coordinates.
  window.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(300, 200));
  // SWP_NOMOVE makes the two zeros count for nothing; only the size changes, to 60 by 30.
  window.SetWindowPos(nullptr, 0, 0, 60, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  std::vector<std::string> expected{"derived down", "app 5", "device 8 9", "wheel -120 300,200", "size 60x30"};
  // Only the button entry comes from the derived class. The other lines show that its map falls
  // back to the base's map.
  EXPECT_EQ(Without(window.seen, "paint"), expected);

  // Paint and erase go through the map, and the back buffer reaches the screen.
  window.seen.clear();
  window.RedrawWindow();
  EXPECT_EQ(window.seen, (std::vector<std::string>{"erase", "paint"}));
  // The screen gives its pixels with red in the high byte, so the COLORREF RGB(255, 0, 0), whose
  // red is in the low byte, reads as 0xFF0000.
  EXPECT_EQ(VirtualScreen::Pixel(window.m_hWnd, 5, 5), 0xFF0000u);

  // Unhandled messages get the default processing: WM_CLOSE destroys the window.
  window.seen.clear();
  // Kept aside because the object's own handle is cleared when the window is destroyed.
  HWND handle = window.m_hWnd;
  window.SendMessage(WM_CLOSE);
  EXPECT_EQ(window.seen, (std::vector<std::string>{"close", "destroy"}));
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(handle), nullptr);
}

TEST_F(MfcWindows, WindowsOfADefaultProcedureClassReachTheirObjectFromTheFirstMessage) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  // With the default procedure as its class procedure, a window has no behaviour of its own to
  // preserve, so the object can be connected before creation messages arrive.
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.lpszClassName = u"MfcDefaultClass";
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  // A window without an object behaves as with the default procedure.
  HWND plain = CreateWindowExW(0, u"MfcDefaultClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  DestroyWindow(plain);

  CRecordingWnd window;
  ASSERT_TRUE(window.CreateEx(0, u"MfcDefaultClass", u"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr));
  // Fatal if too short, since the next two lines index the list.
  ASSERT_GE(window.seen.size(), 2u);
  EXPECT_EQ(window.seen[0], "create");
  // Sent while the window was still being created, so the object was already receiving messages
  // before CreateEx returned.
  EXPECT_EQ(window.seen[1], "size 40x30");
  WNDCLASSEXW found{};
  found.cbSize = sizeof found;
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), u"MfcDefaultClass", &found));
  // Creating an object's window has left the style of the registered class as it was.
  EXPECT_EQ(found.style, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  // Made after the object's window, this one must still act as a plain window: same result as the
  // default procedure, and no object found for it.
  HWND other = CreateWindowExW(0, u"MfcDefaultClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(other, WM_ERASEBKGND, 0, 0), DefWindowProcW(other, WM_ERASEBKGND, 0, 0));
  EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
  DestroyWindow(other);
  window.DestroyWindow();
  UnregisterClassW(u"MfcDefaultClass", nullptr);
}

LRESULT CountingDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A result the test can recognise, to prove that an unhandled message came through this
  // procedure.
  if (message == WM_ERASEBKGND) return 42;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(MfcWindows, WindowsOfAClassWithItsOwnProcedureAreTakenOverAfterCreation) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &CountingDefault;
  windowClass.lpszClassName = u"MfcForeignClass";
  ASSERT_NE(RegisterClassExW(&windowClass), 0);

  CRecordingWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, MfcClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  // Adds no message map of its own, so the erase message passes through the object unhandled and
  // ends at the class's procedure.
  class CPlainWnd : public CWnd {
   public:
    LRESULT Erase() { return SendMessage(WM_ERASEBKGND); }
  } child;
  // Create adds WS_CHILD.
  ASSERT_TRUE(child.Create(u"MfcForeignClass", u"", WS_VISIBLE, CRect(10, 10, 60, 60), &parent, 5));
  EXPECT_NE(child.GetStyle() & WS_CHILD, 0u);
  EXPECT_EQ(GetWindowLongPtrW(child.m_hWnd, GWLP_ID), 5);
  // The window's procedure has been replaced by the library's, which offers messages to the object
  // before handing the rest to the procedure that was there before.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child.m_hWnd, GWLP_WNDPROC)), &AfxWndProc);
  // What the object does not handle still reaches the class's own procedure.
  EXPECT_EQ(child.Erase(), 42);
  EXPECT_EQ(child.GetParent(), &parent);
  // For a child window the search for an owner climbs to the window that is not a child, here the
  // parent.
  EXPECT_EQ(CWnd::GetSafeOwner(&child), &parent);

  // Destroying the parent destroys the child and lets go of both objects.
  parent.DestroyWindow();
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(parent.m_hWnd, nullptr);
  // Comes last, because a window class cannot be unregistered while a window of it still exists.
  UnregisterClassW(u"MfcForeignClass", nullptr);
}

HWND g_madeInside = nullptr;

LRESULT MakesAChildOnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // Runs while the outer CreateEx is still under way, the moment at which an object waiting for
    // its window could be tied to the wrong one. The inner window is made by a plain call and must
    // stay without an object.
    g_madeInside = CreateWindowExW(0, MfcClass(), u"", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(MfcWindows, WindowsMadeDuringAnotherWindowsCreationKeepToThemselves) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &MakesAChildOnCreate;
  windowClass.lpszClassName = u"MfcNestingClass";
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  CWnd outer;
  ASSERT_TRUE(outer.CreateEx(0, u"MfcNestingClass", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  // Proves that the nested creation really took place, so that the comparisons below mean
  // something.
  ASSERT_NE(g_madeInside, nullptr);
  EXPECT_NE(outer.m_hWnd, g_madeInside);
  EXPECT_EQ(CWnd::FromHandlePermanent(outer.m_hWnd), &outer);
  EXPECT_EQ(CWnd::FromHandlePermanent(g_madeInside), nullptr);
  outer.DestroyWindow();
  UnregisterClassW(u"MfcNestingClass", nullptr);
}

TEST_F(MfcWindows, ModalLoopEndsWithTheResultOfEndModalLoop) {
  CRecordingWnd window;
  ASSERT_TRUE(window.CreateEx(0, MfcClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
  // Set before the loop starts, because the handler reads it when it meets the first posted
  // message.
  window.modalResultOnApp = 9;
  window.PostMessage(WM_APP + 1, 1);
  window.PostMessage(WM_APP + 1, 2);
  EXPECT_EQ(window.RunModalLoop(), 9);
  // The loop stops at once: the second message waits for the next loop.
  EXPECT_EQ(window.seen.back(), "app 1");
  // The second message is still queued, so a new loop takes it up and returns the new value. Had
  // the first loop handled both, this one would have nothing to end it.
  window.modalResultOnApp = 4;
  EXPECT_EQ(window.RunModalLoop(), 4);
  EXPECT_EQ(window.seen.back(), "app 2");
}

TEST_F(MfcWindows, ClosingAModalWindowEndsItsLoopWithTwo) {
  CRecordingWnd window;
  ASSERT_TRUE(window.CreateEx(0, MfcClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
  window.endOnClose = true;
  window.PostMessage(WM_CLOSE);
  EXPECT_EQ(window.RunModalLoop(), 2);
  // The close handler ended the loop and skipped the default processing, so the caller still has a
  // live window.
  EXPECT_TRUE(IsWindow(window.m_hWnd));
}

TEST_F(MfcWindows, QuitDuringAModalLoopEndsItAndReachesTheOuterLoop) {
  CRecordingWnd window;
  ASSERT_TRUE(window.CreateEx(0, MfcClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
  PostQuitMessage(3);
  // The quit message is already waiting when the loop starts. The loop gives up with -1 instead of
  // a result from EndModalLoop, and puts the message back with its code 3 for the loop outside.
  EXPECT_EQ(window.RunModalLoop(), -1);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

// Lives outside the frame, so it can still be read after the object has deleted itself.
bool g_frameDeleted = false;

class CTestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTestFrame)

 public:
  ~CTestFrame() override { g_frameDeleted = true; }
  BOOL PreCreateWindow(CREATESTRUCTW& create) override {
    // The base goes first and may refuse. The style is then replaced as a whole, so whatever the
    // base put there does not survive.
    if (!CFrameWnd::PreCreateWindow(create)) return FALSE;
    create.style = static_cast<LONG>(WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
    return TRUE;
  }
};

IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

TEST_F(MfcWindows, FramesAreMadeByRuntimeClassAndDeleteThemselvesWhenClosed) {
  // Makes the object from its class description alone, which needs the DYNCREATE pair of macros
  // and a constructor without arguments.
  CObject* made = RUNTIME_CLASS(CTestFrame)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)));
  // CWnd can be identified at run time but not created this way, so the result is null.
  EXPECT_EQ(RUNTIME_CLASS(CWnd)->CreateObject(), nullptr);
  auto* frame = static_cast<CTestFrame*>(made);
  ASSERT_TRUE(frame->Create(nullptr, u"Frame"));
  HWND handle = frame->m_hWnd;
  // The mask drops the low 15 bits. What remains is WS_OVERLAPPEDWINDOW, 0x00CF0000, plus
  // FWS_ADDTOTITLE, 0x8000, which together give 0x00CF8000.
  EXPECT_EQ(frame->GetStyle() & 0xFFFF8000u, 0x00CF8000u);
  EXPECT_NE(frame->GetExStyle() & WS_EX_CLIENTEDGE, 0u);
  EXPECT_TRUE(frame->SetMenu(nullptr));
  CRect rect;
  frame->GetWindowRect(&rect);
  EXPECT_GT(rect.Width(), 0);
  // Cleared right before the close, so that only a deletion from here on can set it.
  g_frameDeleted = false;
  // Sent through the saved handle. The frame deletes itself while this message is handled, so the
  // pointer must not be used or deleted afterwards.
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_TRUE(g_frameDeleted);
}

}  // namespace
