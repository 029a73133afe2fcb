// The program as a user starts it on an X display: its main frame shows the layout of tool
// bars, managers and views, painted by the toolkit, and closing the frame ends the program
// with 0; with unsaved changes the close asks first, and an open menu does not stop the
// question from being answered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessLayout.h"
#include "SceneWriter.h"
#include "support/VirtualDisplay.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xfixes.h>

namespace {

// The default colour scheme's greys, as 0x00RRGGBB.
constexpr unsigned long Grey(unsigned level) { return level << 16 | level << 8 | level; }
constexpr unsigned long kBackground = Grey(48);     // 0x1100
constexpr unsigned long kSymbol = Grey(192);        // 0x1190
constexpr unsigned long kLightLine = Grey(118);     // 0x1200
constexpr unsigned long kDarkLine = Grey(16);       // 0x1220
constexpr unsigned long kViewBackground = Grey(80);  // 0x2100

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

struct ShownCursor {
  int width = 0, hotX = -1, hotY = -1;
  // 0xAARRGGBB, row by row.
  std::vector<unsigned long> pixels;
  unsigned long At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFFFul; }
};

// The cursor the server shows once the pointer rests at the point.
ShownCursor CursorAt(Display* connection, int x, int y) {
  XWarpPointer(connection, None, DefaultRootWindow(connection), 0, 0, 0, 0, x, y);
  XSync(connection, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ShownCursor shown;
  XFixesCursorImage* image = XFixesGetCursorImage(connection);
  if (!image) return shown;
  shown.width = image->width;
  shown.hotX = image->xhot;
  shown.hotY = image->yhot;
  shown.pixels.assign(image->pixels, image->pixels + image->width * image->height);
  XFree(image);
  return shown;
}

bool Near(unsigned long a, unsigned long b, long tolerance = 1) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const long d = static_cast<long>(a >> shift & 0xFF) - static_cast<long>(b >> shift & 0xFF);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

// What a column through the inner three quarters of a 3D view shows.
struct ViewColumn {
  unsigned long common = 0;  // its most frequent colour
  int black = 0;
  int samples = 0;
  int lines = 0;  // runs of pixels standing clearly apart from the common colour
};

ViewColumn ScanViewColumn(const Screen& screen, int x, int top, int height) {
  std::map<unsigned long, int> counts;
  std::vector<unsigned long> column;
  for (int y = top + height / 8; y < top + height - height / 8; ++y) column.push_back(screen.Pixel(x, y));
  ViewColumn scan;
  for (unsigned long pixel : column) ++counts[pixel];
  for (const auto& [colour, count] : counts)
    if (count > counts[scan.common]) scan.common = colour;
  bool inLine = false;
  for (unsigned long pixel : column) {
    ++scan.samples;
    if (pixel == 0) ++scan.black;
    const bool apart = !Near(pixel, scan.common, 6);
    if (apart && !inLine) ++scan.lines;
    inLine = apart;
  }
  return scan;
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

// A fresh configuration and no scene on the command line: the program shows its welcome
// window, a viewable top-level window of that title. True once it showed and was sent the
// window manager's close request.
bool CloseWelcomeWindow(Display* connection) {
  const Atom protocols = XInternAtom(connection, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(connection, "WM_DELETE_WINDOW", False);
  for (int attempt = 0; attempt < 1500; ++attempt) {
    Window root = DefaultRootWindow(connection);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window welcome = 0;
    if (XQueryTree(connection, root, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !welcome; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(connection, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(connection, children[i], &name) && name) {
          if (std::string(name) == "Welcome") welcome = children[i];
          XFree(name);
        }
      }
      if (children) XFree(children);
    }
    if (welcome) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = welcome;
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(deleteWindow);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(connection, welcome, False, NoEventMask, &event);
      XFlush(connection);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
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

// Ends the program when a check fails before it is closed: a child left running would keep the
// test's output open and the test runner waiting.
struct ChildGuard {
  explicit ChildGuard(pid_t pid) : pid(pid) {}
  ~ChildGuard() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid;
};

// The program's windows come and go while the test walks the window tree: a window gone between
// the listing and the question is passed over, not an error that ends the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The largest viewable top-level window: the main frame's client area.
bool FindFrame(Display* connection, XWindowAttributes& frame, Window* id = nullptr) {
  const XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  struct Restore {
    XErrorHandler handler;
    Display* connection;
    ~Restore() {
      XSync(connection, False);
      XSetErrorHandler(handler);
    }
  } restore{previous, connection};
  Window root = DefaultRootWindow(connection);
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(connection, root, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (!found || attributes.width * attributes.height > frame.width * frame.height) {
      frame = attributes;
      if (id) *id = children[i];
      found = true;
    }
  }
  if (children) XFree(children);
  return found;
}

TEST(DesktopProgram, ShowsTheMaximisedLayoutPaintedAndEndsWithZeroWhenItsFrameCloses) {
  Display* connection = VirtualDisplay::Open();
  if (!connection) GTEST_SKIP() << "no Xvfb to run on";
  XSetErrorHandler(IgnoreXError);
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("vantor-desktop-" + std::to_string(getpid()));
  std::filesystem::create_directories(config);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("DISPLAY", VirtualDisplay::Name().c_str(), 1);
    setenv("VANTOR_SCREEN", "x11", 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const char* arguments[] = {VANTOR_PROGRAM, nullptr};
    execv(VANTOR_PROGRAM, const_cast<char* const*>(arguments));
    _exit(127);
  }
  ChildGuard running(child);
  ASSERT_TRUE(CloseWelcomeWindow(connection)) << "a first start shows the welcome window";

  // The maximised frame, then the layout the layout code computes for its client size.
  Screen screen(connection);
  XWindowAttributes frame{};
  HeadlessLayout layout;
  bool painted = false;
  // A loaded machine may take several seconds to start the program and paint its layout.
  for (int attempt = 0; attempt < 1500 && !painted; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!FindFrame(connection, frame) || frame.width < 400) continue;
    if (layout.barLeft < 0) layout = ComputeHeadlessLayout(frame.width, frame.height);
    screen.Capture();
    painted = layout.barLeft >= 0 && screen.Pixel(frame.x + layout.barLeft + 1, frame.y + layout.barRow) == kLightLine;
  }
  ASSERT_TRUE(painted) << "the quad's bar never appeared at " << layout.barLeft;
  const int barX = frame.x + layout.barLeft;
  const int barY = frame.y + layout.barRow;
  EXPECT_EQ(screen.Pixel(barX + 1, barY), kLightLine);
  EXPECT_EQ(screen.Pixel(barX + 4, barY), kDarkLine);
  EXPECT_EQ(screen.Pixel(barX + 2, barY), kBackground);
  // Every window with a title bar shows it: the light line on top, the dark one 15 rows down.
  // The tool bars have a gripper instead.
  int titled = 0;
  int toolBars = 0;
  for (const LaidOutWindow& window : layout.windows) {
    if (window.name == "WindowToolBarCommand" || window.name == "WindowToolBarModeling" ||
        window.name == "WindowToolBarTools" || window.name == "WindowToolBarTimeline") {
      ++toolBars;
      EXPECT_FALSE(window.titled) << window.name;
    }
    if (!window.titled) continue;
    ++titled;
    const int x = frame.x + window.left + window.width / 2;
    const int y = frame.y + window.top;
    EXPECT_EQ(screen.Pixel(x, y), kLightLine) << window.name;
    EXPECT_EQ(screen.Pixel(x, y + 15), kDarkLine) << window.name;
  }
  EXPECT_GE(titled, 7);
  EXPECT_EQ(toolBars, 4);

  // The objects manager as every docked window: its title bar, below the header its tree in
  // the colours of the rows rather than the window background, and the window-menu box at {1, 17} with the diamond, its top pixel at column 5
  // of the symbol drawn from (box left + 1, box top + 2).
  const LaidOutWindow* nodes = nullptr;
  for (const LaidOutWindow& window : layout.windows) {
    if (window.name == "WindowManagerNodes") nodes = &window;
  }
  ASSERT_NE(nodes, nullptr);
  const int left = frame.x + nodes->left;
  const int top = frame.y + nodes->top;
  EXPECT_FALSE(Near(screen.Pixel(left + 1, top + 8), kBackground)) << std::hex << screen.Pixel(left + 1, top + 8);
  EXPECT_NE(screen.Pixel(left + 100, top + 100), kBackground);
  EXPECT_EQ(screen.Pixel(left + 1 + 1 + 5, top + 17 + 2), kSymbol);
  EXPECT_EQ(screen.Pixel(left + 1 + 1 + 5, top + 17 + 3), kBackground);

  // Every 3D view shows the renderer's frame, not a black or scrambled window: a grey ground with
  // grid lines across it, and the background colour over most of the perspective view's column.
  std::vector<const LaidOutWindow*> views;
  for (const LaidOutWindow& window : layout.windows)
    if (window.name == "WindowView") views.push_back(&window);
  ASSERT_EQ(views.size(), 4u);
  std::vector<ViewColumn> columns;
  int background = 0;
  const auto shown = [&] {
    screen.Capture();
    columns.clear();
    background = 0;
    bool drawn = true;
    for (const LaidOutWindow* view : views) {
      columns.push_back(
          ScanViewColumn(screen, frame.x + view->left + view->width * 3 / 4, frame.y + view->top, view->height));
      const ViewColumn& c = columns.back();
      drawn = drawn && c.black == 0 && c.lines >= 3;
      if (Near(c.common, kViewBackground, 2)) ++background;
    }
    return drawn && background >= 1;
  };
  bool viewsShown = false;
  for (int attempt = 0; attempt < 500 && !viewsShown; ++attempt) {
    viewsShown = shown();
    if (!viewsShown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ViewColumn& c = columns[i];
    const unsigned long r = c.common >> 16 & 0xFF, g = c.common >> 8 & 0xFF, b = c.common & 0xFF;
    EXPECT_EQ(c.black, 0) << "view " << i << " of " << c.samples << " pixels";
    EXPECT_GE(c.lines, 3) << "view " << i;
    EXPECT_TRUE(r == g && g == b && r >= 32) << "view " << i << " shows " << std::hex << c.common;
  }
  EXPECT_GE(background, 1) << "no view shows the background colour";
  EXPECT_TRUE(viewsShown);

  // Over the background the program's own pointer: its tip black at the hot spot, white inside.
  const ShownCursor pointer = CursorAt(connection, left + 100, top + 100);
  ASSERT_EQ(pointer.width, 32);
  EXPECT_EQ(pointer.hotX, 0);
  EXPECT_EQ(pointer.hotY, 0);
  EXPECT_EQ(pointer.At(0, 0), 0xFF000000ul);
  EXPECT_EQ(pointer.At(1, 2), 0xFFFFFFFFul);
  EXPECT_EQ(pointer.At(31, 31) >> 24, 0ul);
  // Over the window-menu box another cursor, the hand.
  const ShownCursor hand = CursorAt(connection, left + 8, top + 24);
  EXPECT_NE(hand.pixels, pointer.pixels);

  CloseTopLevelWindows(connection);
  EXPECT_EQ(WaitForExit(child, std::chrono::seconds(20)), 0);
  running.pid = -1;
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
}

// The program started on the virtual screen with its own configuration folder, opening the
// scene file when one is given.
pid_t StartProgram(const std::filesystem::path& config, const std::string& scene) {
  const pid_t child = fork();
  if (child != 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setenv("DISPLAY", VirtualDisplay::Name().c_str(), 1);
  setenv("VANTOR_SCREEN", "x11", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const char* arguments[] = {VANTOR_PROGRAM, scene.empty() ? nullptr : scene.c_str(), nullptr};
  execv(VANTOR_PROGRAM, const_cast<char* const*>(arguments));
  _exit(127);
}

// The pixels of a square around a point of the screen, row by row.
std::vector<unsigned long> SquareAround(const Screen& screen, int x, int y, int half) {
  std::vector<unsigned long> pixels;
  for (int dy = -half; dy <= half; ++dy)
    for (int dx = -half; dx <= half; ++dx) pixels.push_back(screen.Pixel(x + dx, y + dy));
  return pixels;
}

// The views of the quad layout sorted by rows: the perspective view first, then the top view.
std::vector<const LaidOutWindow*> QuadViews(const HeadlessLayout& layout) {
  std::vector<const LaidOutWindow*> views;
  for (const LaidOutWindow& window : layout.windows)
    if (window.name == "WindowView") views.push_back(&window);
  std::sort(views.begin(), views.end(), [](const LaidOutWindow* a, const LaidOutWindow* b) {
    return a->top != b->top ? a->top < b->top : a->left < b->left;
  });
  return views;
}

TEST(DesktopProgram, ASceneOfOneCubeShowsItAtTheOriginInThePerspectiveAndTheTopView) {
  Display* connection = VirtualDisplay::Open();
  if (!connection) GTEST_SKIP() << "no Xvfb to run on";
  XSetErrorHandler(IgnoreXError);
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("vantor-desktop-cube-" + std::to_string(getpid()));
  std::filesystem::remove_all(config);
  std::filesystem::create_directories(config);
  const std::string empty = (config / "empty.vnt").string();
  const std::string cube = (config / "cube.vnt").string();
  ASSERT_TRUE(WriteScene(empty, {}));
  ASSERT_TRUE(WriteScene(cube, {{0x1211}}));

  // The default cube is 2 wide around the origin, which the default views show at the middle
  // of the perspective view and of the top view: a square of 40 pixels each way from the
  // middle of each view lies on or around the cube, where grid lines and axes cross too. What
  // the cube adds shows against the same scene without it.
  constexpr int kHalf = 40;
  struct Shown {
    std::vector<unsigned long> camera, top;
  };
  const auto run = [&](const std::string& scene, const Shown* without) {
    Shown shown;
    const pid_t child = StartProgram(config, scene);
    EXPECT_GE(child, 0);
    if (child < 0) return shown;
    ChildGuard running(child);
    Screen screen(connection);
    XWindowAttributes frame{};
    HeadlessLayout layout;
    bool painted = false;
    for (int attempt = 0; attempt < 1500 && !painted; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!FindFrame(connection, frame) || frame.width < 400) continue;
      if (layout.barLeft < 0) layout = ComputeHeadlessLayout(frame.width, frame.height);
      screen.Capture();
      painted =
          layout.barLeft >= 0 && screen.Pixel(frame.x + layout.barLeft + 1, frame.y + layout.barRow) == kLightLine;
    }
    EXPECT_TRUE(painted) << scene;
    const std::vector<const LaidOutWindow*> views = QuadViews(layout);
    EXPECT_EQ(views.size(), 4u);
    if (!painted || views.size() != 4u) return shown;
    const auto middle = [&](const LaidOutWindow* view, int& x, int& y) {
      x = frame.x + view->left + view->width / 2;
      y = frame.y + view->top + view->height / 2;
    };
    int cameraX = 0, cameraY = 0, topX = 0, topY = 0;
    middle(views[0], cameraX, cameraY);
    middle(views[1], topX, topY);
    // Drawn once the views show the grid over the background; with the cube once both views
    // differ from the empty scene's.
    const auto differing = [](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
      int count = 0;
      for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!Near(a[i], b[i], 6) && !Near(a[i], kViewBackground, 2)) ++count;
      return count;
    };
    for (int attempt = 0; attempt < 500; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      screen.Capture();
      shown.camera = SquareAround(screen, cameraX, cameraY, kHalf);
      shown.top = SquareAround(screen, topX, topY, kHalf);
      const ViewColumn column = ScanViewColumn(screen, frame.x + views[1]->left + views[1]->width * 3 / 4,
                                               frame.y + views[1]->top, views[1]->height);
      if (column.black != 0 || column.lines < 3) continue;
      if (!without) {
        // Frames keep coming: the first drawn one is captured again after a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        screen.Capture();
        shown.camera = SquareAround(screen, cameraX, cameraY, kHalf);
        shown.top = SquareAround(screen, topX, topY, kHalf);
        break;
      }
      if (differing(shown.camera, without->camera) > 400 && differing(shown.top, without->top) > 100) break;
    }
    return shown;
  };

  const Shown before = run(empty, nullptr);
  ASSERT_FALSE(before.camera.empty());
  const Shown after = run(cube, &before);
  ASSERT_EQ(after.camera.size(), before.camera.size());
  // The perspective view shades the cube's faces over the square's middle: many pixels off the
  // background and off what the empty scene shows there, the middle itself among them.
  int cameraChanged = 0, topChanged = 0;
  for (std::size_t i = 0; i < after.camera.size(); ++i) {
    if (!Near(after.camera[i], before.camera[i], 6) && !Near(after.camera[i], kViewBackground, 2)) ++cameraChanged;
    if (!Near(after.top[i], before.top[i], 6) && !Near(after.top[i], kViewBackground, 2)) ++topChanged;
  }
  const std::size_t middle = after.camera.size() / 2;
  EXPECT_GT(cameraChanged, 400) << "of " << after.camera.size();
  EXPECT_FALSE(Near(after.camera[middle], kViewBackground, 2)) << std::hex << after.camera[middle];
  EXPECT_FALSE(Near(after.camera[middle], before.camera[middle], 6)) << std::hex << after.camera[middle];
  // The top view draws its outline, a square of 2 x 2 around the origin.
  EXPECT_GT(topChanged, 100) << "of " << after.top.size();
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
}

// The program's question and message boxes: top-level windows of 400 x 150 with their buttons in a
// row at the bottom right, 80 wide, 6 apart, 12 from the edges.
constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 150;
int BoxButtonX(int index, int count) { return kBoxWidth - 12 - count * 80 - (count - 1) * 6 + index * 86 + 40; }
constexpr int kBoxButtonY = kBoxHeight - 12 - 13;

bool IsShown(Display* connection, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable;
}

// The viewable top-level windows.
std::vector<Window> TopLevelWindows(Display* connection) {
  std::vector<Window> found;
  Window root = DefaultRootWindow(connection);
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(connection, root, &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i)
    if (IsShown(connection, children[i])) found.push_back(children[i]);
  if (children) XFree(children);
  return found;
}

// A box other than `other` on the screen.
bool FindBox(Display* connection, Window other, Window& box, XWindowAttributes& where) {
  for (Window window : TopLevelWindows(connection)) {
    XWindowAttributes attributes{};
    if (window == other || !XGetWindowAttributes(connection, window, &attributes)) continue;
    if (attributes.width != kBoxWidth || attributes.height != kBoxHeight) continue;
    box = window;
    where = attributes;
    return true;
  }
  return false;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

void SendButton(Display* connection, Window target, int rootX, int rootY, unsigned button) {
  XWarpPointer(connection, None, DefaultRootWindow(connection), 0, 0, 0, 0, rootX, rootY);
  XWindowAttributes at{};
  XGetWindowAttributes(connection, target, &at);
  for (bool press : {true, false}) {
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.window = target;
    event.xbutton.root = DefaultRootWindow(connection);
    event.xbutton.x = rootX - at.x;
    event.xbutton.y = rootY - at.y;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    event.xbutton.button = button;
    event.xbutton.state = press ? 0 : Button1Mask << (button - 1);
    event.xbutton.same_screen = True;
    XSendEvent(connection, target, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
  }
  XFlush(connection);
}

void SendClose(Display* connection, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection, window, False, NoEventMask, &event);
  XFlush(connection);
}

std::string TitleOf(Display* connection, Window window) {
  char* name = nullptr;
  if (!XFetchName(connection, window, &name) || !name) return {};
  std::string title = name;
  XFree(name);
  return title;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(DesktopProgram, ClosingWithUnsavedChangesAsksAndAnOpenWindowMenuDoesNotHoldTheQuestion) {
  Display* connection = VirtualDisplay::Open();
  if (!connection) GTEST_SKIP() << "no Xvfb to run on";
  XSetErrorHandler(IgnoreXError);
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("vantor-desktop-close-" + std::to_string(getpid()));
  std::filesystem::remove_all(config);
  // The desktop's chooser stands in: it answers a path no save can write, since a folder stands there.
  const std::filesystem::path bin = config / "bin";
  const std::filesystem::path taken = config / "scenes" / "taken.vnt";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(taken);
  std::ofstream(bin / "zenity") << "#!/bin/sh\necho '" << taken.string() << "'\n";
  std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("DISPLAY", VirtualDisplay::Name().c_str(), 1);
    setenv("VANTOR_SCREEN", "x11", 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    const char* arguments[] = {VANTOR_PROGRAM, nullptr};
    execv(VANTOR_PROGRAM, const_cast<char* const*>(arguments));
    _exit(127);
  }
  ChildGuard running(child);
  ASSERT_TRUE(CloseWelcomeWindow(connection));
  const auto alive = [&] {
    int status = 0;
    return waitpid(child, &status, WNOHANG) == 0;
  };

  Screen screen(connection);
  XWindowAttributes frame{};
  Window frameWindow = 0;
  HeadlessLayout layout;
  bool painted = false;
  for (int attempt = 0; attempt < 1500 && !painted; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!FindFrame(connection, frame, &frameWindow) || frame.width < 400) continue;
    if (layout.barLeft < 0) layout = ComputeHeadlessLayout(frame.width, frame.height);
    screen.Capture();
    painted = layout.barLeft >= 0 && screen.Pixel(frame.x + layout.barLeft + 1, frame.y + layout.barRow) == kLightLine;
  }
  ASSERT_TRUE(painted);
  const LaidOutWindow* view = nullptr;
  const LaidOutWindow* nodes = nullptr;
  for (const LaidOutWindow& window : layout.windows) {
    if (window.name == "WindowView" && !view) view = &window;
    if (window.name == "WindowManagerNodes") nodes = &window;
  }
  ASSERT_NE(view, nullptr);
  ASSERT_NE(nodes, nullptr);

  // A turn of the wheel zooms the view: the document has changes.
  SendButton(connection, frameWindow, frame.x + view->left + view->width / 2, frame.y + view->top + view->height / 2,
             Button4);
  ASSERT_TRUE(WaitUntil([&] { return EndsWith(TitleOf(connection, frameWindow), " *\""); }))
      << TitleOf(connection, frameWindow);

  // Answers the box that appears after `previous` with its button; the box it answered.
  const auto answer = [&](Window previous, int index, int count) -> Window {
    Window box = 0;
    XWindowAttributes where{};
    if (!WaitUntil([&] { return FindBox(connection, previous, box, where); })) return 0;
    SendButton(connection, box, where.x + BoxButtonX(index, count), where.y + kBoxButtonY, Button1);
    return WaitUntil([&] { return !IsShown(connection, box); }) ? box : 0;
  };
  const auto stillRunningWithTheChanges = [&](const char* what) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(alive()) << what;
    EXPECT_TRUE(IsShown(connection, frameWindow)) << what;
    EXPECT_TRUE(EndsWith(TitleOf(connection, frameWindow), " *\"")) << what;
  };

  // Cancel: the program keeps running.
  SendClose(connection, frameWindow);
  Window asked = answer(0, 2, 3);
  ASSERT_NE(asked, 0u) << "no question, or it stayed";
  stillRunningWithTheChanges("Cancel");

  // Yes: the chooser's path cannot be written; after the error the program keeps running.
  SendClose(connection, frameWindow);
  asked = answer(asked, 0, 3);
  ASSERT_NE(asked, 0u);
  asked = answer(asked, 0, 1);
  ASSERT_NE(asked, 0u) << "no error for the failed save";
  stillRunningWithTheChanges("Yes, the save failed");
  EXPECT_TRUE(std::filesystem::is_directory(taken));
  EXPECT_TRUE(std::filesystem::is_empty(taken));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(taken.parent_path()), std::filesystem::directory_iterator()),
            1) << "nothing beside what stood there";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(config))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

  // With the objects manager's window menu open, the close asks, and No ends the program.
  const std::size_t shown = TopLevelWindows(connection).size();
  SendButton(connection, frameWindow, frame.x + nodes->left + 8, frame.y + nodes->top + 24, Button1);
  ASSERT_TRUE(WaitUntil([&] { return TopLevelWindows(connection).size() > shown; })) << "no window menu";
  SendClose(connection, frameWindow);
  ASSERT_NE(answer(asked, 1, 3), 0u) << "the question took no click";
  EXPECT_EQ(WaitForExit(child, std::chrono::seconds(20)), 0);
  running.pid = -1;
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
}

// What the middle of the perspective view shows of a shaded object: the pixels whose red stands
// well above green and blue, and the highlight's pixels, where the white specular term lifts
// green and blue evenly over a saturated red.
struct Shading {
  int red = 0;
  int highlight = 0;
};

Shading ShadingAround(const Screen& screen, int x, int y, int half, int halfWidth = -1) {
  Shading shading;
  if (halfWidth < 0) halfWidth = half;
  for (int dy = -half; dy <= half; ++dy) {
    for (int dx = -halfWidth; dx <= halfWidth; ++dx) {
      const unsigned long pixel = screen.Pixel(x + dx, y + dy);
      const long r = static_cast<long>(pixel >> 16 & 0xFF), g = static_cast<long>(pixel >> 8 & 0xFF),
                 b = static_cast<long>(pixel & 0xFF);
      if (r > 90 && r > 2 * g + 20 && r > 2 * b + 20) ++shading.red;
      if (r > 200 && g > 30 && std::abs(g - b) < 8) ++shading.highlight;
    }
  }
  return shading;
}

void SendDrag(Display* connection, Window target, int fromX, int fromY, int toX, int toY, unsigned modifiers) {
  XWindowAttributes at{};
  XGetWindowAttributes(connection, target, &at);
  const auto send = [&](int type, int x, int y, unsigned state) {
    XWarpPointer(connection, None, DefaultRootWindow(connection), 0, 0, 0, 0, x, y);
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.window = target;
    event.xbutton.root = DefaultRootWindow(connection);
    event.xbutton.x = x - at.x;
    event.xbutton.y = y - at.y;
    event.xbutton.x_root = x;
    event.xbutton.y_root = y;
    event.xbutton.state = state;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    if (type == MotionNotify) event.xmotion.is_hint = NotifyNormal;
    const long mask = type == ButtonPress ? ButtonPressMask : type == ButtonRelease ? ButtonReleaseMask : PointerMotionMask;
    XSendEvent(connection, target, False, mask, &event);
    XFlush(connection);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  };
  // The program keeps the keys' state from its key events, as the held Alt key sends them.
  const auto sendAlt = [&](bool press) {
    if (!(modifiers & Mod1Mask)) return;
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.window = target;
    event.xkey.root = DefaultRootWindow(connection);
    event.xkey.keycode = XKeysymToKeycode(connection, XK_Alt_L);
    event.xkey.state = press ? 0 : Mod1Mask;
    event.xkey.same_screen = True;
    XSendEvent(connection, target, False, press ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(connection);
  };
  sendAlt(true);
  send(ButtonPress, fromX, fromY, modifiers);
  for (int step = 1; step <= 10; ++step)
    send(MotionNotify, fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10, modifiers | Button1Mask);
  send(ButtonRelease, toX, toY, modifiers | Button1Mask);
  sendAlt(false);
}

TEST(DesktopProgram, ARedUniversalMaterialShadesTheSphereRedWithItsHighlightAndWithoutItTheNodeColourShows) {
  Display* connection = VirtualDisplay::Open();
  if (!connection) GTEST_SKIP() << "no Xvfb to run on";
  XSetErrorHandler(IgnoreXError);
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("vantor-desktop-material-" + std::to_string(getpid()));
  std::filesystem::remove_all(config);
  std::filesystem::create_directories(config);
  const std::string red = (config / "red.vnt").string();
  const std::string plain = (config / "plain.vnt").string();
  // A sphere, so that some of its surface faces the view's lights whichever way the camera
  // turns; and a light of the scene, which the views' own lighting leaves out.
  ASSERT_TRUE(WriteScene(red, {{0x1218, 0, 0, 0, 0xFF0000}, {0x1291, 3, 4, 5}}));
  ASSERT_TRUE(WriteScene(plain, {{0x1218}, {0x1291, 3, 4, 5}}));

  constexpr int kHalf = 60;
  // Runs the program on the scene until the perspective view shows the sphere, then the check.
  const auto run = [&](const std::string& scene, const std::function<void(Screen&, Window, int, int)>& check) {
    const pid_t child = StartProgram(config, scene);
    ASSERT_GE(child, 0);
    ChildGuard running(child);
    Screen screen(connection);
    XWindowAttributes frame{};
    Window frameWindow = 0;
    HeadlessLayout layout;
    bool painted = false;
    for (int attempt = 0; attempt < 1500 && !painted; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!FindFrame(connection, frame, &frameWindow) || frame.width < 400) continue;
      if (layout.barLeft < 0) layout = ComputeHeadlessLayout(frame.width, frame.height);
      screen.Capture();
      painted =
          layout.barLeft >= 0 && screen.Pixel(frame.x + layout.barLeft + 1, frame.y + layout.barRow) == kLightLine;
    }
    ASSERT_TRUE(painted) << scene;
    const std::vector<const LaidOutWindow*> views = QuadViews(layout);
    ASSERT_EQ(views.size(), 4u);
    const int x = frame.x + views[0]->left + views[0]->width / 2, y = frame.y + views[0]->top + views[0]->height / 2;
    ASSERT_TRUE(WaitUntil([&] {
      screen.Capture();
      return !Near(screen.Pixel(x, y), kViewBackground, 2);
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screen.Capture();
    check(screen, frameWindow, x, y);
    // A turned camera is a change of the document: the close asks, and No ends the program.
    SendClose(connection, frameWindow);
    Window box = 0;
    XWindowAttributes where{};
    if (WaitUntil([&] { return FindBox(connection, 0, box, where); }, std::chrono::seconds(3)))
      SendButton(connection, box, where.x + BoxButtonX(1, 3), where.y + kBoxButtonY, Button1);
    EXPECT_EQ(WaitForExit(child, std::chrono::seconds(20)), 0);
    running.pid = -1;
  };

  run(red, [&](Screen& screen, Window frameWindow, int x, int y) {
    const std::vector<unsigned long> before = SquareAround(screen, x, y, kHalf);
    const Shading shading = ShadingAround(screen, x, y, kHalf);
    EXPECT_GT(shading.red, 2000) << "of " << before.size();
    EXPECT_GT(shading.highlight, 10) << "no highlight";
    // Alt and the left button turn the camera around the scene: the picture changes, and the
    // side of the sphere now facing the view is red with its highlight again.
    SendDrag(connection, frameWindow, x, y, x + 80, y + 30, Mod1Mask);
    const bool turned = WaitUntil([&] {
      screen.Capture();
      const std::vector<unsigned long> now = SquareAround(screen, x, y, kHalf);
      int changed = 0;
      for (std::size_t i = 0; i < now.size(); ++i) changed += !Near(now[i], before[i], 6);
      return changed > 200;
    });
    EXPECT_TRUE(turned) << "the drag did not turn the camera";
    // The turn moves the sphere across the view: it is looked for in the view's width.
    const Shading after = ShadingAround(screen, x, y, kHalf, 3 * kHalf);
    EXPECT_GT(after.red, 2000);
    EXPECT_GT(after.highlight, 10);
  });
  // Without the material the sphere shows its node colour, white, shaded grey.
  run(plain, [&](Screen& screen, Window, int x, int y) {
    // Only the red of the axis lines through the origin.
    EXPECT_LT(ShadingAround(screen, x, y, kHalf).red, 100);
    const unsigned long middle = screen.Pixel(x, y);
    const long r = static_cast<long>(middle >> 16 & 0xFF), g = static_cast<long>(middle >> 8 & 0xFF),
               b = static_cast<long>(middle & 0xFF);
    EXPECT_LT(std::abs(r - g) + std::abs(g - b), 12) << std::hex << middle;
    EXPECT_GT(r, 100) << std::hex << middle;
  });
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
}

}  // namespace
