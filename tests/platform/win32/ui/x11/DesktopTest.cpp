// The window layer on a real X server: Xvfb started on a free display for this program alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/NativeSurface.h"
#include "platform/win32/ui/NativeWindow.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/surface/WindowSurface.h"
#include "support/VirtualDisplay.h"
#include "support/WindowSwapChain.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// Drives the window layer through its Win32 calls and checks the outcome from outside, over an
// Xlib connection held by the tests: pixels of the root window, window properties, stacking and
// pointer grabs. XServer opens that connection, paints windows in the colour kept in their user
// data and sends input events. XServerSizeMove adds a window that logs its sizing messages with
// their times. The server answers in its own time, so many checks poll for about a second, and
// some of them dispatch no messages meanwhile to show that none are needed.
class XServer : public ::testing::Test {
 public:
  // One server for the whole program: the window layer keeps its connection for the life of the process.
  static void SetUpTestSuite() {
    // Runs once per suite, so again for XServerSizeMove, which inherits it. A null result leaves
    // the environment alone and makes SetUp skip each test.
    connection = VirtualDisplay::Open();
    if (connection) setenv("VANTOR_SCREEN", "x11", 1);
  }

  void SetUp() override {
    if (!connection) GTEST_SKIP() << "no Xvfb to run on";
    WNDCLASSEXW existing;
    // The class outlives the test that registered it. SetUp runs before each test, and a second
    // registration under the same name would fail the assertion below.
    if (GetClassInfoExW(nullptr, kClass, &existing)) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Paint;
    windowClass.lpszClassName = kClass;
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
  }

  static inline const LPCWSTR kClass = reinterpret_cast<LPCWSTR>(u"DesktopPainted");

  // Fills the client area with the COLORREF in the window's user data. COLORREF keeps red in the
  // low byte, so RGB(255, 0, 0) is 0x0000FF here but reads back from the screen as 0xFF0000. A
  // window whose user data was not set paints black.
  static LRESULT Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    // BeginPaint also validates the update region; without it WM_PAINT would be due again at once.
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
    // Finishes what this connection has asked for. It says nothing of the layer's requests on a
    // connection of its own, which is why callers poll through SettledPixel.
    XSync(connection, False);
    XImage* image = XGetImage(connection, DefaultRootWindow(connection), x, y, 1, 1, AllPlanes, ZPixmap);
    // Wider than the 24 bits kept below, so a failed read can never equal an expected colour.
    if (!image) return 0xFFFFFFFFul;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return pixel;
  }

  // The server maps and draws in its own time: the pixel once it is the expected one, or after a second.
  static unsigned long SettledPixel(int x, int y, unsigned long expected, bool pump = true) {
    // Reads before it pumps: if the colour is already there, no message is dispatched at all.
    unsigned long pixel = ScreenPixel(x, y);
    // 50 rounds of 20 ms give the second. On a timeout the last pixel read is returned, so the
    // caller's comparison reports the actual colour.
    for (int attempt = 0; attempt < 50 && pixel != expected; ++attempt) {
      MSG message;
      while (pump && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pixel = ScreenPixel(x, y);
    }
    return pixel;
  }

  // Events as the server would deliver them, sent to the window's native window from the test's connection.
  static void Send(Window target, int type, unsigned int detail, unsigned int state, int rootX, int rootY) {
    // The window-relative x and y stay 0 and only the root position is filled in, so client
    // coordinates the layer reports must come from the root position and the window's own place.
    XEvent event{};
    if (type == KeyPress || type == KeyRelease) {
      event.xkey = XKeyEvent{type, 0, True, connection, target, DefaultRootWindow(connection), None, CurrentTime,
                             0, 0, rootX, rootY, state, detail, True};
    } else {
      event.xbutton = XButtonEvent{type, 0, True, connection, target, DefaultRootWindow(connection), None, CurrentTime,
                                   0, 0, rootX, rootY, state, detail, True};
    }
    // Only clients that selected this kind of event on the target get it, as propagation is off. A
    // type other than the three named here is sent with the button release mask.
    long mask = type == KeyPress ? KeyPressMask : type == KeyRelease ? KeyReleaseMask
              : type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    XSendEvent(connection, target, False, mask, &event);
    // Pushes the events out without waiting for their delivery, hence the polling in PumpUntil.
    XFlush(connection);
  }


  // Uses the server's own keyboard mapping, so the tests hold no fixed key codes; a symbol without
  // a key gives 0.
  static unsigned int KeyCodeOf(KeySym symbol) { return XKeysymToKeycode(connection, symbol); }

  // Static because a window procedure gets no fixture object. Nothing clears it, so the indices
  // used by the key test count from the first message ever recorded.
  static inline std::vector<MSG> received;
  static inline bool shiftDuringA = false;

  static LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The key range takes in WM_CHAR, so translated characters are counted along with presses and
    // releases. Mouse moves and button releases are left out.
    if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_LBUTTONDOWN || message == WM_MOUSEWHEEL) {
      received.push_back(MSG{window, message, wParam, lParam, 0, {}});
      // Has to be sampled while the message is handled: by the time the loop returns, the Shift
      // release has been processed too and the key would read as up.
      if (message == WM_KEYDOWN && wParam == 'A') shiftDuringA = (GetKeyState(VK_LSHIFT) & 0x8000) != 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // Runs the message loop until `count` messages are recorded or a second has passed.
  static void PumpUntil(std::size_t count) {
    // The count is checked only between full drains of the queue, so more than `count` messages
    // may be recorded on return.
    for (int attempt = 0; attempt < 50 && received.size() < count; ++attempt) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Makes the WM_CHAR out of the key press; without it the expected 'A' character would
        // never arrive.
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Shared by both fixtures; null means that no server could be started.
  static inline Display* connection = nullptr;
};

// What a window hears of border drags, and when.
class XServerSizeMove : public XServer {
 protected:
  using Clock = std::chrono::steady_clock;
  // One message as the window procedure saw it. For WM_SIZE, lParam packs the client width in the
  // low word and the height in the high word.
  struct Heard {
    UINT message;
    LPARAM lParam;
    Clock::time_point time;
  };

  // Static for the window procedure's sake, so SetUp has to empty it for each test.
  static inline std::vector<Heard> heard;

  static LRESULT Listen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the default handling, so messages sent from within that handling come later in
    // the list, in the order they are heard.
    if (message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE || message == WM_SIZING || message == WM_SIZE)
      heard.push_back(Heard{message, lParam, Clock::now()});
    // Wakes the loop below, which would otherwise sleep on until its own timer.
    if (message == WM_EXITSIZEMOVE) PostMessageW(window, WM_APP, 0, 0);
    // Default handling still runs for everything, so listening does not change how the window
    // behaves.
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void SetUp() override {
    XServer::SetUp();
    // A skip in the base only leaves the base's SetUp; without this check a window would be
    // created with no server to show it.
    if (IsSkipped()) return;
    WNDCLASSEXW existing;
    if (!GetClassInfoExW(nullptr, kListening, &existing)) {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.lpfnWndProc = Listen;
      windowClass.lpszClassName = kListening;
      ASSERT_NE(RegisterClassExW(&windowClass), 0);
    }
    frame = CreateWindowExW(0, kListening, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    // The X window id lets the test's connection act on the frame as a foreign client would.
    NativeWindowInfo info{};
    ASSERT_TRUE(GetNativeWindowInfo(frame, &info));
    native = info.window;
    // Lets the messages of creating and showing the window pass first. Clearing must come after
    // that, or they would be taken for part of a drag.
    Settle(std::chrono::milliseconds(100));
    heard.clear();
  }

  void TearDown() override {
    // TearDown runs after a skipped SetUp too, when there is no window.
    if (frame) DestroyWindow(frame);
  }

  // Dispatches whatever arrives for the given time, at least once even for a duration of zero.
  static void Settle(Clock::duration time) {
    const auto end = Clock::now() + time;
    do {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < end);
  }

  // Another client sizes the native window, as a window manager does during a drag, a step at a
  // time; when the server had taken the size.
  Clock::time_point SizeFromOutside(int width, int height) {
    // The position stays where the frame was created, so that only the size changes. Width and
    // height must be positive, as they are cast to unsigned.
    XMoveResizeWindow(connection, native, 100, 100, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has processed the request; otherwise the time taken next could lie
    // before the change and make the quiet time look longer.
    XSync(connection, False);
    const Clock::time_point sized = Clock::now();
    // Far shorter than the quiet time of 200 ms, so consecutive steps stay in one drag, yet long
    // enough for each step to be dispatched on its own.
    Settle(std::chrono::milliseconds(40));
    return sized;
  }

  // Runs a blocking message loop until the window hears WM_EXITSIZEMOVE or a second has passed.
  static void LoopUntilExit() {
    // A timer without a window gets an id of its own and posts to the thread's queue. It keeps
    // GetMessageW from blocking for good if the exit never comes.
    const UINT_PTR limit = SetTimer(nullptr, 0, 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
      // WM_APP is the message Listen posts on WM_EXITSIZEMOVE. That one is sent straight to the
      // procedure and would not make GetMessageW return by itself.
      if (message.message == WM_APP || (message.message == WM_TIMER && message.wParam == limit)) break;
      DispatchMessageW(&message);
    }
    // The timer would otherwise fire again every second into later loops.
    KillTimer(nullptr, limit);
  }

  // Drops times and parameters, so that a whole sequence can be compared in one go.
  static std::vector<UINT> Messages() {
    std::vector<UINT> messages;
    for (const Heard& entry : heard) messages.push_back(entry.message);
    return messages;
  }

  static inline const LPCWSTR kListening = reinterpret_cast<LPCWSTR>(u"DesktopSizeMove");
  // Belongs to one test, unlike the log: created in SetUp and destroyed in TearDown.
  HWND frame = nullptr;
  Window native = 0;
};

TEST_F(XServer, TopLevelWindowWithTwoPaintedChildrenShowsOnTheScreen) {
  // The fixed screen positions used in these tests rely on this size.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);

  // Created hidden, so that the colours are in place before anything is shown.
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
  // Paints frame and children synchronously, before the call returns.
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);

  NativeWindowInfo info{};
  // Asked of a child, not of the frame: children must have native windows of their own as well.
  ASSERT_TRUE(GetNativeWindowInfo(left, &info));
  EXPECT_EQ(info.kind, NATIVE_WINDOW_X11);
  EXPECT_NE(info.window, 0ul);

  // The frame's border and caption shift the client area, so the sample points are counted from
  // its real origin. 60 across lies in the left child (10 to 110), 250 in the right one (200 to
  // 300), 150 between them and 200 down below both.
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  EXPECT_EQ(SettledPixel(origin.x + 60, origin.y + 60, 0xFF0000), 0xFF0000ul);
  EXPECT_EQ(SettledPixel(origin.x + 250, origin.y + 60, 0x0000FF), 0x0000FFul);
  EXPECT_EQ(SettledPixel(origin.x + 150, origin.y + 60, 0x00FF00), 0x00FF00ul);
  EXPECT_EQ(SettledPixel(origin.x + 5, origin.y + 200, 0x00FF00), 0x00FF00ul);

  // A repaint of one child reaches the screen without the message loop.
  SetWindowLongPtrW(right, GWLP_USERDATA, RGB(255, 255, 0));
  // Passing false below keeps SettledPixel from dispatching messages, so the yellow must come from
  // this call alone.
  RedrawWindow(right, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(SettledPixel(origin.x + 250, origin.y + 60, 0xFFFF00, false), 0xFFFF00ul);

  // Destroying the parent takes its children along.
  DestroyWindow(frame);
  EXPECT_FALSE(IsWindow(left));
}

TEST_F(XServer, WhatAClosedPopupUncoveredShowsAgainBeforeTheNextPaint) {
  HWND below = CreateWindowExW(0, kClass, nullptr, WS_POPUP, 600, 400, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // Covers 650 to 750 by 450 to 550, wholly inside the window below, so (700, 500) shows blue with
  // the menu and red without it.
  HWND menu = CreateWindowExW(0, kClass, nullptr, WS_POPUP, 650, 450, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND view = CreateWindowExW(0, kClass, nullptr, WS_POPUP, 100, 100, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(below && menu && view);
  SetWindowLongPtrW(below, GWLP_USERDATA, RGB(255, 0, 0));
  SetWindowLongPtrW(menu, GWLP_USERDATA, RGB(0, 0, 255));
  SetWindowLongPtrW(view, GWLP_USERDATA, RGB(0, 255, 0));
  // The menu is shown after the window below and so ends up on top of it.
  for (HWND window : {below, menu, view}) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  // The blue must really have been on the screen first; otherwise red would only prove that the
  // menu never appeared.
  ASSERT_EQ(SettledPixel(700, 500, 0x0000FF), 0x0000FFul);
  ASSERT_EQ(SettledPixel(150, 150, 0x00FF00), 0x00FF00ul);

  // The menu closes and a view paints at once, without the message loop in between.
  DestroyWindow(menu);
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // With pumping off, a WM_PAINT waiting in the queue cannot bring the red back.
  EXPECT_EQ(SettledPixel(700, 500, 0xFF0000, false), 0xFF0000ul);
  DestroyWindow(view);
  DestroyWindow(below);
}

TEST_F(XServer, BigIconBecomesTheWindowManagersIcon) {
  HWND frame = CreateWindowExW(0, kClass, reinterpret_cast<LPCWSTR>(u"Icon"), WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  NativeWindowInfo info{};
  ASSERT_TRUE(GetNativeWindowInfo(frame, &info));
  // Two pixels, BGRA: opaque red and half-transparent blue.
  const BYTE colour[] = {0, 0, 255, 255, 255, 0, 0, 128};
  // Width 2, height 1, one plane of 32 bits; no mask, since the alpha bytes carry the
  // transparency.
  HICON icon = CreateIcon(nullptr, 2, 1, 1, 32, nullptr, colour);
  ASSERT_NE(icon, nullptr);
  Atom netIcon = XInternAtom(connection, "_NET_WM_ICON", False);
  // The server takes the layer's requests in its own time: the property once it is the expected one.
  auto read = [&]() {
    // Only brings this connection up to date; the layer's change may still be on its way, so
    // `settled` repeats the read.
    XSync(connection, False);
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 values of 32 bits, ample for the four expected, and leaves the property in
    // place. A missing property comes back without data and yields an empty list.
    if (XGetWindowProperty(connection, info.window, netIcon, 0, 64, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success && data) {
      // Format 32 comes back as longs, sign-extended from the 32 bits the server keeps.
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
      XFree(data);
    }
    return values;
  };
  // Returns the last values read even after a timeout, so a failed comparison shows what the
  // property held.
  auto settled = [&](const std::vector<unsigned long>& expected) {
    std::vector<unsigned long> values = read();
    for (int attempt = 0; attempt < 50 && values != expected; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      values = read();
    }
    return values;
  };
  const std::vector<unsigned long> none;
  // Width, height, then one ARGB value per pixel. The bytes 0, 0, 255, 255 are blue, green, red,
  // alpha and become 0xFFFF0000; 255, 0, 0, 128 become 0x800000FF.
  const std::vector<unsigned long> shown{2, 1, 0xFFFF0000ul, 0x800000FFul};
  // The same icon given as the small one must not set the property.
  SendMessageW(frame, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  EXPECT_EQ(settled(none), none);
  SendMessageW(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  EXPECT_EQ(settled(shown), shown);
  // A resource id names no image here: the window is left without an icon.
  SendMessageW(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(128))));
  EXPECT_EQ(settled(none), none);
  DestroyWindow(frame);
  // The window never took ownership of the icon: it is still there to destroy after the window has
  // gone.
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(XServer, ChildPaintedThroughGdiBesideChildClearedBySwapChain) {
  HWND frame = CreateWindowExW(0, kClass, nullptr, WS_POPUP | WS_VISIBLE, 600, 500, 300, 150, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  SetWindowLongPtrW(frame, GWLP_USERDATA, RGB(255, 255, 255));
  // On the screen the painted child spans 610 to 710 and the rendered one 750 to 850, both 510 to
  // 610 down. That puts 650 in the first, 800 in the second and 720 in the white gap.
  HWND painted = CreateWindowExW(0, kClass, nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, frame, nullptr,
                                 nullptr, nullptr);
  HWND rendered = CreateWindowExW(0, kClass, nullptr, WS_CHILD | WS_VISIBLE, 150, 10, 100, 100, frame, nullptr,
                                  nullptr, nullptr);
  SetWindowLongPtrW(painted, GWLP_USERDATA, RGB(255, 0, 0));
  SetWindowLongPtrW(rendered, GWLP_USERDATA, RGB(0, 0, 0));
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Settled before the swap chain exists, so a later change here could only come from rendering.
  EXPECT_EQ(SettledPixel(650, 550, 0xFF0000), 0xFF0000ul);

  InstallWindowSurfaceProvider();
  {
    // Lives in a block of its own, so that it is destroyed before the provider is taken away and
    // the window closed.
    WindowSwapChain target(rendered, DXGI_FORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(target.view, nullptr);
    const float green[4] = {0, 1, 0, 1};
    target.Clear(green);
    ASSERT_EQ(target.chain->Present(0, 0), S_OK);
    EXPECT_EQ(SettledPixel(800, 550, 0x00FF00), 0x00FF00ul);
    // Read once, without polling: the green is already on the screen, and this colour must not
    // have changed.
    EXPECT_EQ(ScreenPixel(650, 550), 0xFF0000ul) << "the painted child is left alone";
    EXPECT_EQ(ScreenPixel(720, 550), 0xFFFFFFul);
  }
  SetNativeSurfaceProvider(nullptr);
  DestroyWindow(frame);
}

// A device on the window layer's display, made and drawn on a thread of its own as the render thread does.
HRESULT ClearAndReadOnAnotherThread(std::uint32_t* pixel) {
  // Written only by the thread and read after join, so it needs no lock.
  HRESULT result = E_FAIL;
  std::thread render([&] {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, &level,
                               1, D3D11_SDK_VERSION, &device, nullptr, &context);
    // Nothing was created, so there is nothing to release.
    if (result < 0) return;
    D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_RENDER_TARGET, 0, 0};
    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    ID3D11Texture2D* staging = nullptr;
    result = device->CreateTexture2D(&desc, nullptr, &target);
    // The first failure sticks: each later step runs only while the result is a success, and the
    // pointers not reached stay null.
    if (result >= 0) result = device->CreateRenderTargetView(target, nullptr, &view);
    // The same description serves for the staging copy, as CopyResource needs equal size and
    // format. Staging textures allow no bind flags, so that one is cleared.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (result >= 0) result = device->CreateTexture2D(&desc, nullptr, &staging);
    if (result >= 0) {
      const float red[4] = {1, 0, 0, 1};
      context->ClearRenderTargetView(view, red);
      context->CopyResource(staging, target);
      D3D11_MAPPED_SUBRESOURCE mapped{};
      // Waits for the clear and the copy to finish, so the pixel read is the drawn one.
      result = context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
      if (result >= 0) {
        *pixel = *static_cast<const std::uint32_t*>(mapped.pData);
        context->Unmap(staging, 0);
      }
    }
    // These may be null after a failure; context and device cannot be, since creation succeeded.
    if (staging) staging->Release();
    if (view) view->Release();
    if (target) target->Release();
    context->Release();
    device->Release();
  });
  render.join();
  return result;
}

TEST_F(XServer, TheRendererDrawsOnTheLayersDisplayAlsoFromAnotherThread) {
  InstallWindowSurfaceProvider();
  // Checked first, so that the equality below cannot hold merely because both are null.
  EXPECT_NE(GetNativeDisplay(), nullptr);
  EXPECT_EQ(GetNativeDisplay(), GetNativeWindowDisplay());
  std::uint32_t pixel = 0;
  EXPECT_EQ(ClearAndReadOnAnotherThread(&pixel), S_OK);
  // Red is stored as the bytes FF 00 00 FF, which read as a little-endian number give 0xFF0000FF.
  EXPECT_EQ(pixel, 0xFF0000FFu);
  SetNativeSurfaceProvider(nullptr);
}

TEST_F(XServer, ClipboardTextRoundTripsThroughTheSelection) {
  HWND owner = CreateWindowExW(0, kClass, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  // Makes `owner` the clipboard's owner, which has to happen before data is set.
  EmptyClipboard();
  std::u16string text = u"Kugel ü";
  // One more unit for the terminator: 7 characters take 8 units, 16 bytes. The reader below relies
  // on it to find the end.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<WCHAR*>(GlobalLock(block)));
  GlobalUnlock(block);
  // On success the block belongs to the clipboard and must not be freed here.
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
  // Opened afresh, so the text is fetched in a separate session from the one that set it.
  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(data))), text);
  GlobalUnlock(data);
  CloseClipboard();
  DestroyWindow(owner);
}

TEST_F(XServer, KeysAndButtonsBecomeWindowMessages) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = Record;
  windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(u"DesktopInput");
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 300, 200, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Key messages go to the window with the focus.
  SetFocus(window);
  NativeWindowInfo info{};
  ASSERT_TRUE(GetNativeWindowInfo(window, &info));
  Window target = info.window;

  // An X event carries the modifiers as they were before it: the Shift press still has none, while
  // its release has ShiftMask.
  Send(target, KeyPress, KeyCodeOf(XK_Shift_L), 0, 310, 210);
  Send(target, KeyPress, KeyCodeOf(XK_a), ShiftMask, 310, 210);
  Send(target, KeyRelease, KeyCodeOf(XK_a), ShiftMask, 310, 210);
  Send(target, KeyRelease, KeyCodeOf(XK_Shift_L), ShiftMask, 310, 210);
  Send(target, KeyPress, KeyCodeOf(XK_Right), 0, 310, 210);
  Send(target, ButtonPress, Button1, 0, 340, 230);
  Send(target, ButtonPress, Button5, 0, 340, 230);
  // Seven messages from keys and the left button, plus one from the wheel.
  PumpUntil(8);

  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const MSG& message : received) keys.emplace_back(message.message, message.wParam);
  std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'},         {WM_CHAR, 'A'},          {WM_KEYUP, 'A'},
      {WM_KEYUP, VK_SHIFT},   {WM_KEYDOWN, VK_RIGHT},    {WM_LBUTTONDOWN, MK_LBUTTON}};
  // Must hold before the resize, which would otherwise pad a short list, and before the fixed
  // indices below.
  ASSERT_GE(keys.size(), expected.size());
  // Cuts off the wheel message, whose wParam packs a distance; it is checked separately below.
  keys.resize(expected.size());
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(shiftDuringA);
  EXPECT_NE(received[5].lParam & (1 << 24), 0) << "arrow keys are extended";
  // The press at (340, 230) in a window at (300, 200) gives (40, 30) in the client area.
  EXPECT_EQ(GET_X_LPARAM(received[6].lParam), 40);
  EXPECT_EQ(GET_Y_LPARAM(received[6].lParam), 30);
  ASSERT_EQ(received.size(), expected.size() + 1);
  EXPECT_EQ(received.back().message, static_cast<UINT>(WM_MOUSEWHEEL));
  // X reports a wheel turn as a button; button 5 is one notch towards the user.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(received.back().wParam), -WHEEL_DELTA);
  // Wheel messages carry screen coordinates, unlike the button press above.
  EXPECT_EQ(GET_X_LPARAM(received.back().lParam), 340);
  DestroyWindow(window);
}

// A window raised on the server by someone else (a window manager, on a click) is the one under
// the point, whatever order the layer last gave its windows.
TEST_F(XServer, TheWindowUnderAPointFollowsTheServersStacking) {
  HWND lower = CreateWindowExW(0, kClass, nullptr, WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
  HWND upper = CreateWindowExW(0, kClass, nullptr, WS_POPUP | WS_VISIBLE, 200, 200, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  XSync(connection, False);
  // The windows span 100 to 300 and 200 to 400 both ways, so (250, 250) lies in both and (350,
  // 350) only in the upper one.
  const POINT overlap{250, 250};
  EXPECT_EQ(WindowFromPoint(overlap), upper);
  NativeWindowInfo info{};
  ASSERT_TRUE(GetNativeWindowInfo(lower, &info));
  // Done on the test's connection, so the layer's own calls had no part in the new order.
  XRaiseWindow(connection, info.window);
  XSync(connection, False);
  EXPECT_EQ(WindowFromPoint(overlap), lower);
  EXPECT_EQ(WindowFromPoint(POINT{350, 350}), upper);
  DestroyWindow(upper);
  DestroyWindow(lower);
}

// Code cannot activate a top-level window on X11; the layer's focus still moves to a child
// it is given to, and the child gets its focus messages.
TEST_F(XServer, FocusGivenToAChildHostFollowsInTheLayer) {
  HWND frame = CreateWindowExW(0, kClass, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  HWND first = CreateWindowExW(0, kClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame, nullptr, nullptr,
                               nullptr);
  HWND second = CreateWindowExW(0, kClass, nullptr, WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, frame, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  SetFocus(first);
  EXPECT_EQ(GetFocus(), first);
  SetFocus(second);
  EXPECT_EQ(GetFocus(), second);
  DestroyWindow(frame);
  // The focus was on a child, which goes with its frame and must not be left behind as a dangling
  // handle.
  EXPECT_EQ(GetFocus(), nullptr);
}

// A pop-up holding the capture grabs the pointer, so that presses outside every window of the
// program reach it; another client can grab it only once the capture is released.
TEST_F(XServer, APopupHoldingTheCaptureGrabsThePointer) {
  // True when the pointer was free. A successful probe lets go at once, or it would itself block
  // the layer's next grab.
  auto grabbedByOther = [] {
    const int result = XGrabPointer(connection, DefaultRootWindow(connection), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(connection, CurrentTime);
    XSync(connection, False);
    return result == GrabSuccess;
  };
  auto settle = [] {
    for (int i = 0; i < 10; ++i) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(u"DesktopGrab");
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  HWND popup = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 100, 100, 80,
                               60, nullptr, nullptr, nullptr, nullptr);
  HWND frame = CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 100,
                               200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(frame, nullptr);
  settle();
  // Shows the pointer free to begin with, so the refusal below is due to the capture.
  EXPECT_TRUE(grabbedByOther());
  SetCapture(popup);
  settle();
  EXPECT_FALSE(grabbedByOther());
  ReleaseCapture();
  settle();
  EXPECT_TRUE(grabbedByOther());
  // An ordinary window's capture grabs nothing; a destroyed pop-up lets the pointer go.
  SetCapture(frame);
  settle();
  EXPECT_TRUE(grabbedByOther());
  // The capture passes straight from the frame to the pop-up, which is then destroyed without
  // ReleaseCapture.
  SetCapture(popup);
  DestroyWindow(popup);
  settle();
  EXPECT_TRUE(grabbedByOther());
  DestroyWindow(frame);
}

TEST_F(XServerSizeMove, ARunOfSizesIsOneSizeMoveThatEndsAfterAQuietTime) {
  const int widths[] = {320, 340, 360, 380};
  Clock::time_point lastSize;
  // The height grows along with the width: 200 + 320 / 4 = 280 first, 200 + 380 / 4 = 295 last.
  for (const int width : widths) lastSize = SizeFromOutside(width, 200 + width / 4);
  LoopUntilExit();

  std::vector<UINT> expected{WM_ENTERSIZEMOVE};
  for (std::size_t step = 0; step < std::size(widths); ++step) {
    expected.push_back(WM_SIZING);
    expected.push_back(WM_SIZE);
  }
  expected.push_back(WM_EXITSIZEMOVE);
  ASSERT_EQ(Messages(), expected);
  // The exit is the last entry, so the one before it is the final WM_SIZE.
  EXPECT_EQ(LOWORD(heard[heard.size() - 2].lParam), 380);
  EXPECT_EQ(HIWORD(heard[heard.size() - 2].lParam), 295);
  const auto quiet = heard.back().time - lastSize;
  // 5 ms short of the 200, as `lastSize` is taken a little after the server made the change.
  EXPECT_GE(quiet, std::chrono::milliseconds(195));
  // Well under the 1000 ms of LoopUntilExit's timer, which therefore cannot be what woke the loop.
  EXPECT_LT(quiet, std::chrono::milliseconds(600)) << "the loop's own wait ends the drag";
  RECT client;
  GetClientRect(frame, &client);
  EXPECT_EQ(client.right, 380);

  // Sizes the program asks for itself are no drag.
  SetWindowPos(frame, nullptr, 120, 120, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(frame, 130, 130, 450, 350, TRUE);
  // Drops what was heard during the calls themselves. The 300 ms that follow outlast the quiet
  // time, so a drag opened late by the server's reports would show up with its end.
  heard.clear();
  Settle(std::chrono::milliseconds(300));
  EXPECT_EQ(Messages(), std::vector<UINT>{});
}

TEST_F(XServerSizeMove, ASizeMoveEndsWhenTheButtonHeldDuringItIsLetGo) {
  // The button is held over no window of the program, as the window manager's frame would be.
  XTestFakeMotionEvent(connection, -1, 1270, 1015, CurrentTime);
  // XTest changes the server's real button state, which a sent event would not do.
  XTestFakeButtonEvent(connection, Button1, True, CurrentTime);
  XSync(connection, False);
  for (const int width : {320, 340}) SizeFromOutside(width, 200);
  // Let go together with the last size, so that the quiet time would end the drag only 200 ms later.
  XMoveResizeWindow(connection, native, 100, 100, 360, 200);
  XTestFakeButtonEvent(connection, Button1, False, CurrentTime);
  XSync(connection, False);
  const Clock::time_point released = Clock::now();
  LoopUntilExit();

  ASSERT_EQ(Messages(), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_SIZING, WM_SIZE, WM_SIZING,
                                           WM_SIZE, WM_EXITSIZEMOVE}));
  // Below the 200 ms quiet time, so only the release can have ended the drag.
  EXPECT_LT(heard.back().time - released, std::chrono::milliseconds(120)) << "before the quiet time is up";
}

// Two drags with a pause between them are two size-moves.
TEST_F(XServerSizeMove, SizesAfterTheQuietTimeOpenASecondSizeMove) {
  SizeFromOutside(320, 200);
  // Returns once the first drag has ended, so the next size finds none open. The log is not
  // cleared in between and holds both.
  LoopUntilExit();
  SizeFromOutside(340, 200);
  LoopUntilExit();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE, WM_ENTERSIZEMOVE,
                                           WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE}));
}

}  // namespace
