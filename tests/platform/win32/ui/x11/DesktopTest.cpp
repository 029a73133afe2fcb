// The window layer on a real X server: Xvfb started on a free display for this program alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win32/ui/NativeWindow.h"
#include "platform/win32/ui/User.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
    if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

class XServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) return;
    // Test programs may run side by side: each starts its search elsewhere and keeps only a server of its own.
    for (int step = 0; step < 40 && !connection; ++step) {
      int number = 97 + (static_cast<int>(getpid()) + step) % 40;
      std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
      display = ":" + std::to_string(number);
      server = fork();
      if (server == 0) {
        const char* arguments[] = {xvfb.c_str(), display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                   nullptr};
        execv(xvfb.c_str(), const_cast<char* const*>(arguments));
        _exit(127);
      }
      for (int attempt = 0; attempt < 100 && !connection; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(server, nullptr, WNOHANG) != 0) break;
        connection = XOpenDisplay(display.c_str());
      }
      if (!connection) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
      }
    }
    if (!connection) return;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VANTOR_SCREEN", "x11", 1);
  }

  static void TearDownTestSuite() {
    if (connection) XCloseDisplay(connection);
    connection = nullptr;
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    server = -1;
  }

  void SetUp() override {
    if (!connection) GTEST_SKIP() << "no Xvfb to run on";
    WNDCLASSEXW existing;
    if (GetClassInfoExW(nullptr, kClass, &existing)) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Paint;
    windowClass.lpszClassName = kClass;
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
  }

  static inline const LPCWSTR kClass = reinterpret_cast<LPCWSTR>(u"DesktopPainted");

  static LRESULT Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(window, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }

  // 0x00RRGGBB of the screen, read back from the server.
  static unsigned long ScreenPixel(int x, int y) {
    XSync(connection, False);
    XImage* image = XGetImage(connection, DefaultRootWindow(connection), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFFul;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return pixel;
  }

  // The server maps and draws in its own time: the pixel once it is the expected one, or after a second.
  static unsigned long SettledPixel(int x, int y, unsigned long expected, bool pump = true) {
    unsigned long pixel = ScreenPixel(x, y);
    for (int attempt = 0; attempt < 50 && pixel != expected; ++attempt) {
      MSG message;
      while (pump && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pixel = ScreenPixel(x, y);
    }
    return pixel;
  }

  static inline std::string display;
  static inline pid_t server = -1;
  static inline Display* connection = nullptr;
};

TEST_F(XServer, TopLevelWindowWithTwoPaintedChildrenShowsOnTheScreen) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);

  HWND frame = CreateWindowExW(0, kClass, reinterpret_cast<LPCWSTR>(u"Desktop"),
                               WS_OVERLAPPEDWINDOW, 100, 100, 416, 339, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  SetWindowLongPtrW(frame, GWLP_USERDATA, RGB(0, 255, 0));
  HWND left = CreateWindowExW(0, kClass, nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, frame,
                              nullptr, nullptr, nullptr);
  HWND right = CreateWindowExW(0, kClass, nullptr, WS_CHILD | WS_VISIBLE, 200, 10, 100, 100,
                               frame, nullptr, nullptr, nullptr);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  SetWindowLongPtrW(left, GWLP_USERDATA, RGB(255, 0, 0));
  SetWindowLongPtrW(right, GWLP_USERDATA, RGB(0, 0, 255));
  ShowWindow(frame, SW_SHOW);
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);

  NativeWindowInfo info{};
  ASSERT_TRUE(GetNativeWindowInfo(left, &info));
  EXPECT_EQ(info.kind, NATIVE_WINDOW_X11);
  EXPECT_NE(info.window, 0ul);

  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  EXPECT_EQ(SettledPixel(origin.x + 60, origin.y + 60, 0xFF0000), 0xFF0000ul);
  EXPECT_EQ(SettledPixel(origin.x + 250, origin.y + 60, 0x0000FF), 0x0000FFul);
  EXPECT_EQ(SettledPixel(origin.x + 150, origin.y + 60, 0x00FF00), 0x00FF00ul);
  EXPECT_EQ(SettledPixel(origin.x + 5, origin.y + 200, 0x00FF00), 0x00FF00ul);

  // A repaint of one child reaches the screen without the message loop.
  SetWindowLongPtrW(right, GWLP_USERDATA, RGB(255, 255, 0));
  RedrawWindow(right, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(SettledPixel(origin.x + 250, origin.y + 60, 0xFFFF00, false), 0xFFFF00ul);

  DestroyWindow(frame);
  EXPECT_FALSE(IsWindow(left));
}

TEST_F(XServer, ClipboardTextRoundTripsThroughTheSelection) {
  HWND owner = CreateWindowExW(0, kClass, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  std::u16string text = u"Kugel ü";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<WCHAR*>(GlobalLock(block)));
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(data))), text);
  GlobalUnlock(data);
  CloseClipboard();
  DestroyWindow(owner);
}

}  // namespace
