/*
 * Checks the window shown while shaders compile and the box shown after a failed save, on a
 * virtual screen whose pixels, focus and delivered messages can be read back. The fixture resets
 * that screen, attaches a colour source and makes a frame window, and each test builds its notice
 * object on that frame. Input is queued before the call that consumes it, because that call does
 * not return to the test until it is done.
 */
#include "application/ShaderCacheNoticeWindows.h"

#include <gtest/gtest.h>

#include <thread>

#include "library/gui/Window.h"
#include "platform/mfc/Wnd.h"
#include "library/gui/WindowCompilingShaders.h"
#include "library/gui/WindowServices.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

// Every scheme key is its own colour, so that the frame's lines differ from the face.
class KeyColours final : public WindowServices {
 public:
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override {
    colorRef = static_cast<std::uint32_t>(key);
    return true;
  }
};

class ShaderNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    // The earlier services are kept so that TearDown can put them back; colours dies with the
    // fixture and must not stay attached.
    previous = AttachWindowServices(&colours);
    const LPCWSTR name = reinterpret_cast<LPCWSTR>(u"NoticeTestFrame");
    WNDCLASSEXW existing;
    // A window class stays registered for the whole process, so a second test finds it and skips
    // the registration, which would fail for a duplicate name.
    if (!GetClassInfoExW(nullptr, name, &existing)) {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = name;
      ASSERT_NE(RegisterClassExW(&windowClass), 0);
    }
    frame = CreateWindowExW(0, name, nullptr, WS_POPUP | WS_VISIBLE, 100, 100, 400,
                            300, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (frame) DestroyWindow(frame);
    AttachWindowServices(previous);
  }
  HWND frame = nullptr;
  KeyColours colours;
  const WindowServices* previous = nullptr;
};

TEST_F(ShaderNotices, TheCompileWindowIsCentredOnTheCursorsMonitorAndGivesTheFocusBack) {
  ASSERT_NE(frame, nullptr);
  struct Case {
    int cursorX;
    int left;
  };
  // The window is 200 wide, so its middle is at 860 + 100 = 960 for the first cursor and at 2780 +
  // 100 = 2880 for the second.
  for (const Case& c : {Case{300, 860}, Case{2500, 2780}}) {
    VirtualScreen::MouseMove(c.cursorX, 300);
    ShaderCacheNoticeWindows notice(frame);
    notice.BeginCompile();
    ASSERT_NE(notice.GetCompileWindow(), nullptr);
    HWND window = notice.GetCompileWindow()->GetNativeWindow()->m_hWnd;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, c.left);
    EXPECT_EQ(rect.top, 500);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 80);
    // Painted before the compile holds the thread: the black outline, the raised frame at
    // inset 4 and the face between them.
    const DWORD face = VirtualScreen::Pixel(window, 2, 40);
    EXPECT_EQ(VirtualScreen::Pixel(window, 0, 40), 0u);
    EXPECT_EQ(VirtualScreen::Pixel(window, 100, 0), 0u);
    EXPECT_NE(face, 0u);
    EXPECT_NE(VirtualScreen::Pixel(window, 4, 40), face);
    EXPECT_EQ(VirtualScreen::Pixel(window, 3, 40), face);

    notice.EndCompile();
    EXPECT_EQ(notice.GetCompileWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetFocus(), frame);
  }
}

TEST_F(ShaderNotices, AFailedSaveOnAnotherThreadIsShownOnTheNextIdlePass) {
  ShaderCacheNoticeWindows notice(frame);
  // Joining the thread before the next step means that the failure is already stored when
  // ShowPendingFailure looks for it.
  std::thread saver([&] { notice.SaveFailed(u"The shader file could not be created"); });
  saver.join();
  VirtualScreen::StartRecording();
  // The box is answered as a user would.
  VirtualScreen::Key(VK_RETURN, true);
  VirtualScreen::Key(VK_RETURN, false);
  notice.ShowPendingFailure();
  const std::vector<MSG> delivered = VirtualScreen::StopRecording();
  bool keyReached = false;
  // A key-down message is delivered only if something pumped messages during the call, which is
  // how the test knows that a box was open.
  for (const MSG& message : delivered) keyReached = keyReached || message.message == WM_KEYDOWN;
  EXPECT_TRUE(keyReached);
}

}  // namespace
}  // namespace QEL
