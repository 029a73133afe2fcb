// The program as a user starts it on an X display: its main frame shows the toolkit window,
// painted by the toolkit, and closing the frame ends the program with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/VirtualDisplay.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The default colour scheme's greys, as 0x00RRGGBB.
constexpr unsigned long Grey(unsigned level) { return level << 16 | level << 8 | level; }
constexpr unsigned long kBackground = Grey(48);     // 0x1100
constexpr unsigned long kSymbol = Grey(192);        // 0x1190
constexpr unsigned long kLightLine = Grey(118);     // 0x1200
constexpr unsigned long kDarkLine = Grey(16);       // 0x1220
constexpr unsigned long kTitleStart = Grey(128);    // 0x1300
constexpr unsigned long kTitleEnd = Grey(64);       // 0x1310

class Screen {
 public:
  explicit Screen(Display* connection) : connection(connection) {}
  ~Screen() { Release(); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void Capture() {
    Release();
    XSync(connection, False);
    XWindowAttributes root{};
    XGetWindowAttributes(connection, DefaultRootWindow(connection), &root);
    width = root.width;
    height = root.height;
    image = XGetImage(connection, DefaultRootWindow(connection), 0, 0, width, height, AllPlanes, ZPixmap);
  }
  unsigned long Pixel(int x, int y) const {
    if (!image || x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFul;
    return XGetPixel(image, x, y) & 0xFFFFFFul;
  }

  int width = 0;
  int height = 0;

 private:
  void Release() {
    if (image) XDestroyImage(image);
    image = nullptr;
  }

  Display* connection;
  XImage* image = nullptr;
};

bool Near(unsigned long a, unsigned long b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const long d = static_cast<long>(a >> shift & 0xFF) - static_cast<long>(b >> shift & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

// Every viewable top-level window gets the window manager's close request.
void CloseTopLevelWindows(Display* connection) {
  Window root = DefaultRootWindow(connection);
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(connection, root, &root, &parent, &children, &count)) return;
  const Atom protocols = XInternAtom(connection, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(connection, "WM_DELETE_WINDOW", False);
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = children[i];
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, children[i], False, NoEventMask, &event);
  }
  if (children) XFree(children);
  XFlush(connection);
}

// The exit code once the program ends within the time, else -1 (and it is ended).
int WaitForExit(pid_t child, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

TEST(DesktopProgram, ShowsTheToolkitWindowPaintedAndEndsWithZeroWhenItsFrameCloses) {
  Display* connection = VirtualDisplay::Open();
  if (!connection) GTEST_SKIP() << "no Xvfb to run on";
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("vantor-desktop-" + std::to_string(getpid()));
  std::filesystem::create_directories(config);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("DISPLAY", VirtualDisplay::Name().c_str(), 1);
    setenv("VANTOR_SCREEN", "x11", 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const char* arguments[] = {VANTOR_PROGRAM, nullptr};
    execv(VANTOR_PROGRAM, const_cast<char* const*>(arguments));
    _exit(127);
  }

  // The toolkit window's top edge: the light line of its title bar, found down the middle of
  // the screen once the program has painted.
  Screen screen(connection);
  int top = -1;
  for (int attempt = 0; attempt < 250 && top < 0; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    screen.Capture();
    for (int y = 0; y + 40 < screen.height && top < 0; ++y) {
      if (screen.Pixel(screen.width / 2, y) == kLightLine && screen.Pixel(screen.width / 2, y + 15) == kDarkLine) top = y;
    }
  }
  ASSERT_GE(top, 0) << "the title bar never appeared";
  // Its left and right edges: the border lines of the title bar's row 8.
  const int row = top + 8;
  int left = -1;
  for (int x = 0; x < screen.width && left < 0; ++x) {
    if (screen.Pixel(x, row) == kLightLine) left = x;
  }
  int right = -1;
  for (int x = screen.width - 1; x > left && right < 0; --x) {
    if (screen.Pixel(x, row) == kDarkLine) right = x;
  }
  ASSERT_GE(left, 0);
  ASSERT_GT(right, left + 10);
  EXPECT_TRUE(Near(screen.Pixel(left + 1, row), kTitleStart)) << std::hex << screen.Pixel(left + 1, row);
  EXPECT_TRUE(Near(screen.Pixel(right - 1, row), kTitleEnd)) << std::hex << screen.Pixel(right - 1, row);
  // Below the header the background; the window-menu box at {1, 17} holds the diamond, its top
  // pixel at column 5 of the symbol drawn from (box left + 1, box top + 2).
  EXPECT_EQ(screen.Pixel(left + 100, top + 100), kBackground);
  EXPECT_EQ(screen.Pixel(left + 1 + 1 + 5, top + 17 + 2), kSymbol);
  EXPECT_EQ(screen.Pixel(left + 1 + 1 + 5, top + 17 + 3), kBackground);

  CloseTopLevelWindows(connection);
  EXPECT_EQ(WaitForExit(child, std::chrono::seconds(20)), 0);
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
}

}  // namespace
