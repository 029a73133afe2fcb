/*
 * Drives the application object through start-up, message loop, idle calls and exit on a virtual
 * screen that is reset around each test. The scripted application acts from its idle calls: there
 * it posts messages, quits or destroys its main window, so the number of idle calls so far decides
 * what comes next. Messages pass the application's pre-translation first, then that of the
 * windows, and only then reach a handler. The tests read the counters once the loop has returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

class MfcApplication : public ::testing::Test {
 protected:
  void SetUp() override { VirtualScreen::Reset(); }
  void TearDown() override { VirtualScreen::Reset(); }
};

LPCWSTR AppClass() { return AfxRegisterWndClass(0); }

// Counts what reaches it, and what passes through its pre-translation on the way to its children.
class CCountingWnd : public CWnd {
 public:
  int dispatched = 0;
  int preTranslated = 0;
  BOOL PreTranslateMessage(MSG* message) override {
    // Only the message posted to the child is counted, so a count on the main window proves that
    // the walk went up from child to parent.
    if (message->message == WM_APP + 3) ++preTranslated;
    // FALSE lets the message travel on to dispatch; TRUE would swallow it here.
    return FALSE;
  }

 protected:
  LRESULT OnCount(WPARAM, LPARAM) {
    ++dispatched;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingWnd, CWnd)
  ON_MESSAGE(WM_APP + 1, &CCountingWnd::OnCount)
  ON_MESSAGE(WM_APP + 2, &CCountingWnd::OnCount)
  ON_MESSAGE(WM_APP + 3, &CCountingWnd::OnCount)
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp(u"Test application") {}

  CCountingWnd main;
  CCountingWnd child;
  std::vector<LONG> idleCounts;
  int eaten = 0;
  bool destroyMainWhenIdle = false;

  BOOL InitInstance() override {
    CWinApp::InitInstance();
    // The main window has to exist before the child, which takes it as its parent.
    if (!main.CreateEx(0, AppClass(), u"Main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr)) return FALSE;
    if (!child.Create(AppClass(), u"", 0, CRect(0, 0, 10, 10), &main, 1)) return FALSE;
    m_pMainWnd = &main;
    return TRUE;
  }
  BOOL OnIdle(LONG count) override {
    idleCounts.push_back(count);
    // The base's answer is returned unchanged, so the script below does not alter how many idle
    // calls are made. It is TRUE for count 0 and FALSE for count 1.
    BOOL more = CWinApp::OnIdle(count);
    // Tested before the size checks: the second idle call has count 1 and size 2, and must destroy
    // the window instead of posting.
    if (count == 1 && destroyMainWhenIdle) {
      main.DestroyWindow();
    } else if (idleCounts.size() == 2) {
      // Posted on the second idle call, when the loop would otherwise wait. Handling these
      // restarts the count, so the sizes 3 and 4 belong to counts 0 and 1, and the fourth call
      // quits.
      main.PostMessage(WM_APP + 2);
      main.PostMessage(WM_APP + 1);
      child.PostMessage(WM_APP + 3);
    } else if (idleCounts.size() == 4) {
      PostQuitMessage(5);
    }
    return more;
  }
  BOOL PreTranslateMessage(MSG* message) override {
    if (message->message == WM_APP + 2) {
      ++eaten;
      return TRUE;
    }
    return CWinApp::PreTranslateMessage(message);
  }
};

TEST_F(MfcApplication, RunIdlesUntilMessagesComeAndEndsWithTheQuitCode) {
  CTestApp app;
  // Constructing the object already makes it the current application, which is how AfxWinMain
  // finds it without being given a pointer.
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(std::u16string(app.m_pszAppName), u"Test application");
  const char* arguments[] = {"vantor", "scene.vnt", "two words"};
  EXPECT_EQ(AfxWinMain(3, const_cast<char**>(arguments)), 5);
  // The program name is dropped, and an argument containing a space is put in quotes.
  EXPECT_EQ(std::u16string(app.m_lpCmdLine), u"scene.vnt \"two words\"");
  // Idle counts start at 0 again after messages that are not idle ones.
  EXPECT_EQ(app.idleCounts, (std::vector<LONG>{0, 1, 0, 1}));
  // Taken by the application's pre-translation, so never dispatched.
  EXPECT_EQ(app.eaten, 1);
  // The window maps WM_APP + 2 to the same handler as WM_APP + 1, so a message that slipped past
  // the application would make this 2.
  EXPECT_EQ(app.main.dispatched, 1);
  // The child's message was offered to the child and its parent on the way.
  EXPECT_EQ(app.child.dispatched, 1);
  EXPECT_EQ(app.main.preTranslated, 1);
  EXPECT_EQ(app.child.preTranslated, 1);
}

TEST_F(MfcApplication, DestroyingTheMainWindowEndsTheLoop) {
  CTestApp app;
  app.destroyMainWhenIdle = true;
  const char* arguments[] = {"vantor"};
  // Nothing posts a quit code here; losing the main window ends the loop with 0.
  EXPECT_EQ(AfxWinMain(1, const_cast<char**>(arguments)), 0);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(std::u16string(app.m_lpCmdLine), u"");
}

TEST_F(MfcApplication, BaseIdleWantsMoreTimeOnlyOnItsFirstCall) {
  CWinApp app;
  EXPECT_TRUE(app.OnIdle(0));
  EXPECT_FALSE(app.OnIdle(1));
  EXPECT_FALSE(app.OnIdle(2));
  // Without a main window the loop ends at once.
  EXPECT_EQ(app.Run(), 0);
  app.SetAppID(u"Vantor.App");
  EXPECT_EQ(std::u16string(app.m_pszAppID), u"Vantor.App");
  EXPECT_FALSE(std::u16string(app.m_pszAppName).empty());
}

TEST_F(MfcApplication, FailedInitialisationSkipsTheLoop) {
  class CFailingApp : public CWinApp {
   public:
    bool ran = false;
    BOOL InitInstance() override { return FALSE; }
    int Run() override {
      ran = true;
      return CWinApp::Run();
    }
  } app;
  const char* arguments[] = {"vantor"};
  EXPECT_EQ(AfxWinMain(1, const_cast<char**>(arguments)), 0);
  EXPECT_FALSE(app.ran);
}

TEST_F(MfcApplication, TemporaryObjectsGoAtIdleAndLeaveTheirWindows) {
  CWinApp app;
  HWND window = CreateWindowExW(0, AppClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CWnd* temporary = CWnd::FromHandle(window);
  ASSERT_NE(temporary, nullptr);
  // A second lookup gives the same temporary object, while the permanent lookup below finds none,
  // since no CWnd was created for or attached to this handle.
  EXPECT_EQ(CWnd::FromHandle(window), temporary);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  // Idle processing may release temporary objects, so the pointer must not be used after this
  // call; the handle stays valid.
  app.OnIdle(1);
  EXPECT_TRUE(IsWindow(window));
  DestroyWindow(window);
}

TEST_F(MfcApplication, IdleMessagesAreThoseThatMayChangeState) {
  CWinThread thread;
  MSG move{nullptr, WM_MOUSEMOVE, 0, 0, 0, {5, 5}};
  EXPECT_TRUE(thread.IsIdleMessage(&move));
  // The same move again changes nothing.
  EXPECT_FALSE(thread.IsIdleMessage(&move));
  // One pixel of movement, from 5 to 6, is enough to count as a new mouse position.
  move.pt.x = 6;
  EXPECT_TRUE(thread.IsIdleMessage(&move));
  MSG paint{nullptr, WM_PAINT, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(thread.IsIdleMessage(&paint));
  MSG key{nullptr, WM_KEYDOWN, 0, 0, 0, {0, 0}};
  EXPECT_TRUE(thread.IsIdleMessage(&key));
}

}  // namespace
