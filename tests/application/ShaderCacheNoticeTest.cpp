#include "application/ShaderCacheNoticeWindows.h"

#include <gtest/gtest.h>

#include <thread>

#include "application/WindowCompilingShaders.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

class ShaderNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    const LPCWSTR name = reinterpret_cast<LPCWSTR>(u"NoticeTestFrame");
    WNDCLASSEXW existing;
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
  }
  HWND frame = nullptr;
};

TEST_F(ShaderNotices, TheCompileWindowIsCentredInTheWorkAreaAndGivesTheFocusBack) {
  ASSERT_NE(frame, nullptr);
  ShaderCacheNoticeWindows notice(frame);
  notice.BeginCompile();
  ASSERT_NE(notice.GetCompileWindow(), nullptr);
  HWND window = notice.GetCompileWindow()->GetHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT rect{};
  GetWindowRect(window, &rect);
  // The primary monitor's work area is 1920 x 1040 above its task bar.
  EXPECT_EQ(rect.left, 860);
  EXPECT_EQ(rect.top, 480);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(rect.bottom - rect.top, 80);
  // The text is drawn before the compile holds the thread.
  bool inked = false;
  for (int y = 0; y < 80 && !inked; ++y)
    for (int x = 0; x < 200 && !inked; ++x) inked = VirtualScreen::Pixel(window, x, y) != 0xFFFFFFu;
  EXPECT_TRUE(inked);

  notice.EndCompile();
  EXPECT_EQ(notice.GetCompileWindow(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetFocus(), frame);
}

TEST_F(ShaderNotices, AFailedSaveOnAnotherThreadIsShownOnTheNextIdlePass) {
  ShaderCacheNoticeWindows notice(frame);
  std::thread saver([&] { notice.SaveFailed(u"The shader file could not be created"); });
  saver.join();
  VirtualScreen::StartRecording();
  // The box is answered as a user would.
  VirtualScreen::Key(VK_RETURN, true);
  VirtualScreen::Key(VK_RETURN, false);
  notice.ShowPendingFailure();
  const std::vector<MSG> delivered = VirtualScreen::StopRecording();
  bool keyReached = false;
  for (const MSG& message : delivered) keyReached = keyReached || message.message == WM_KEYDOWN;
  EXPECT_TRUE(keyReached);
}

}  // namespace
}  // namespace QEL
