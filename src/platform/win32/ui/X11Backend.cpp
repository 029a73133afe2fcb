/*
 * Connects the layer's window records to an X server, one native window per record, and turns
 * server events back into the layer's input and messages. Wait drains the event queue into Handle,
 * which pushes pointer and key input, answers exposures and clipboard requests, and reports
 * outside size changes. In the other direction, PlaceNative compares a record with what was last
 * placed and sends only differences, while Present copies back buffer pixels. Outside resizes open
 * a size drag that Wait polls until it ends. Handlers may run window procedures that destroy
 * windows, so records are looked up again by handle after such calls.
 */
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>

#include "platform/win32/Kernel.h"
#include "platform/win32/Text.h"
#include "platform/win32/ui/EventClock.h"
#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

// Every window record gets an X11 window of its client area: top-level windows under the root (the window
// manager draws their frames), children inside their parent's window. Back buffers are copied to them
// through shared memory (XShm) when the server is local, else with XPutImage; exposures are answered from the back buffer without asking the window to paint again, except
// for windows another layer presents to, which are asked to paint as Win32 asks them.

namespace {

// The longest GetClipboardText blocks for another client's answer; an owner that hangs costs the
// caller this much, and then the read fails.
constexpr int kClipboardWaitMilliseconds = 500;
// A window manager says nothing when a border drag ends: it has ended once the pointer's
// buttons, held during it, are seen up, or once no size came for this long.
constexpr DWORD kSizeMoveQuietMilliseconds = 200;
// The window manager holds the pointer during a drag, so the release is looked for, not heard.
constexpr DWORD kPointerLookMilliseconds = 20;
// The ninth outstanding size pushes out the oldest, so sizes the server never reports back cannot
// pile up.
constexpr std::size_t kRequestedSizesKept = 8;

// One row of the lookup for keys whose symbols do not run in parallel with the virtual key codes.
struct KeyName {
  KeySym symbol;
  int key;
};

// Several symbols may share one virtual key: keypad Home and the separate Home key both give
// VK_HOME. A symbol missing here and from the ranges in VirtualKeyOf makes PushKey drop the key.
constexpr KeyName kKeys[] = {
    {XK_BackSpace, VK_BACK},      {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},   {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},     {XK_Pause, VK_PAUSE},       {XK_Caps_Lock, VK_CAPITAL},  {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},         {XK_Prior, VK_PRIOR},       {XK_Next, VK_NEXT},          {XK_End, VK_END},
    {XK_Home, VK_HOME},           {XK_Left, VK_LEFT},         {XK_Up, VK_UP},              {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},           {XK_Print, VK_SNAPSHOT},    {XK_Insert, VK_INSERT},      {XK_Delete, VK_DELETE},
    {XK_Help, VK_HELP},           {XK_Super_L, VK_LWIN},      {XK_Super_R, VK_RWIN},       {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},       {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE}, {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},  {XK_Shift_L, VK_LSHIFT},    {XK_Shift_R, VK_RSHIFT},     {XK_Control_L, VK_LCONTROL},
    {XK_Control_R, VK_RCONTROL},  {XK_Alt_L, VK_LMENU},       {XK_Alt_R, VK_RMENU},        {XK_Meta_L, VK_LMENU},
    {XK_Meta_R, VK_RMENU},        {XK_ISO_Level3_Shift, VK_RMENU}, {XK_KP_Home, VK_HOME},  {XK_KP_End, VK_END},
    {XK_KP_Prior, VK_PRIOR},      {XK_KP_Next, VK_NEXT},      {XK_KP_Left, VK_LEFT},       {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP},            {XK_KP_Down, VK_DOWN},      {XK_KP_Insert, VK_INSERT},   {XK_KP_Delete, VK_DELETE},
    {XK_semicolon, VK_OEM_1},     {XK_equal, VK_OEM_PLUS},    {XK_comma, VK_OEM_COMMA},    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},   {XK_slash, VK_OEM_2},       {XK_grave, VK_OEM_3},        {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},     {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},  {XK_less, VK_OEM_102},
};

// Contiguous ranges are mapped by offset and the rest by a linear search of kKeys. XK_c and XK_C
// both give 'A' + 2, which is 'C'. The result is 0 for a symbol with no virtual key.
int VirtualKeyOf(KeySym symbol) {
  if (symbol >= XK_a && symbol <= XK_z) return static_cast<int>('A' + (symbol - XK_a));
  if (symbol >= XK_A && symbol <= XK_Z) return static_cast<int>('A' + (symbol - XK_A));
  if (symbol >= XK_0 && symbol <= XK_9) return static_cast<int>('0' + (symbol - XK_0));
  if (symbol >= XK_F1 && symbol <= XK_F12) return static_cast<int>(VK_F1 + (symbol - XK_F1));
  if (symbol >= XK_KP_0 && symbol <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (symbol - XK_KP_0));
  for (const auto& entry : kKeys)
    if (entry.symbol == symbol) return entry.key;
  return 0;
}

// Gives the X cursor theme name for an IDC_ number. An unlisted number gets the plain arrow, so
// the result is never null.
const char* CursorName(int id) {
  switch (id) {
    case IDC_IBEAM: return "xterm";
    case IDC_WAIT: return "watch";
    case IDC_CROSS: return "crosshair";
    case IDC_UPARROW: return "sb_up_arrow";
    case IDC_SIZENWSE: return "bottom_right_corner";
    case IDC_SIZENESW: return "bottom_left_corner";
    case IDC_SIZEWE: return "sb_h_double_arrow";
    case IDC_SIZENS: return "sb_v_double_arrow";
    case IDC_SIZEALL: return "fleur";
    case IDC_NO: return "crossed_circle";
    case IDC_HAND: return "hand2";
    case IDC_APPSTARTING: return "left_ptr_watch";
    case IDC_HELP: return "question_arrow";
    default: return "left_ptr";
  }
}

// Global because Xlib's error handler belongs to the whole process and gets no user pointer.
// SharedImageFor clears it before a request and reads it after a round trip.
bool errorSeen = false;

// Takes the place of Xlib's default handler, which ends the process on any protocol error, such as
// a request that names a window already gone.
int IgnoreErrors(Display*, XErrorEvent*) {
  errorSeen = true;
  return 0;
}

// An image in memory shared with the server, the size of a window's back buffer.
struct SharedImage {
  // The XImage made by XShmCreateImage refers to this record, so the two live together and are
  // dropped together.
  XShmSegmentInfo segment{};
  // Null means nothing is attached, whatever the segment's fields hold.
  XImage* image = nullptr;
};

// The X side of one UiWindow, held through its native pointer: allocated in CreateNative and
// deleted in DestroyNative.
struct NativeWindow {
  Window window = 0;
  // What was last asked of the server, so that PlaceNative maps or unmaps only on a change.
  bool mapped = false;
  bool topLevel = false;
  // The client rectangle last sent to or reported by the server, in the native parent's
  // coordinates. PlaceNative sends a move only when the wanted rectangle differs from it.
  RECT placed{};
  // Sizes asked of the server and not yet reported back, oldest first; a window manager may
  // grant another size instead, so only the latest few are kept.
  std::deque<SIZE> requested;
  SharedImage shared;
};

// Keeps one display connection and the table from X windows to handles that event dispatch relies
// on.
class X11Backend final : public UiBackend {
 public:
  // Takes over the open display, which the destructor closes. The error handler goes in first, so
  // that a failing request in the rest of the setup does not end the process.
  explicit X11Backend(Display* display) : display(display) {
    XSetErrorHandler(IgnoreErrors);
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    // A held key then arrives as repeated presses without a release between them, so a repeat does
    // not look like the key going up and down.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    for (auto [slot, name] : {std::pair{&deleteWindow, "WM_DELETE_WINDOW"}, std::pair{&protocols, "WM_PROTOCOLS"},
                              std::pair{&clipboard, "CLIPBOARD"}, std::pair{&utf8, "UTF8_STRING"},
                              std::pair{&targets, "TARGETS"}, std::pair{&workArea, "_NET_WORKAREA"},
                              std::pair{&netName, "_NET_WM_NAME"}, std::pair{&netIcon, "_NET_WM_ICON"},
                              std::pair{&transfer, "VANTOR_SELECTION"},
                              std::pair{&windowType, "_NET_WM_WINDOW_TYPE"},
                              std::pair{&typeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"}})
      *slot = XInternAtom(display, name, False);
    // Screen changes and root properties, the work area among them, are reported here; Handle
    // answers them by dropping the cached monitors.
    XSelectInput(display, root, StructureNotifyMask | PropertyChangeMask);
    const char* name = DisplayString(display);
    // A display name that starts with a colon is a local connection. Shared memory needs the
    // server on the same machine, so other names go through XPutImage.
    shm = XShmQueryExtension(display) && name && name[0] == ':';
    // Never mapped. It gives the program a window that can own the clipboard and receive converted
    // text whichever real windows exist.
    helper = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    char empty = 0;
    // With an all-clear bitmap as its mask the cursor draws no pixel, which is how the pointer is
    // hidden.
    Pixmap blank = XCreateBitmapFromData(display, root, &empty, 1, 1);
    XColor black{};
    hidden = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
    XFlush(display);
  }

  ~X11Backend() override { XCloseDisplay(display); }

  // Back buffer pixels reach the server unconverted, so the visual must keep red, green and blue
  // in the same bits as the buffer. A 30-bit screen, for one, is turned down.
  bool Usable() const {
    return visual->c_class == TrueColor && (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
  }

  DWORD Now() override { return GetTickCount(); }

  // The answer is cached until Handle sees the root window change. The list is never empty and at
  // least one monitor is marked primary.
  std::vector<UiMonitor> Monitors() override {
    if (!monitors.empty()) return monitors;
    int count = 0;
    XRRMonitorInfo* infos = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
      RECT area{infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height};
      monitors.push_back(UiMonitor{area, area, infos[i].primary != 0});
    }
    if (infos) XRRFreeMonitors(infos);
    // Without a monitor list from RandR, the whole screen counts as one monitor.
    if (monitors.empty()) {
      RECT area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
      monitors.push_back(UiMonitor{area, area, true});
    }
    if (std::none_of(monitors.begin(), monitors.end(), [](const UiMonitor& m) { return m.primary; }))
      monitors.front().primary = true;
    // The work area is one rectangle for the desktop, so each monitor gets its overlap with it. A
    // work area of (0,32)-(1920,1080) leaves a monitor at (0,0)-(1920,1080) the part below 32,
    // while a monitor it does not touch keeps its full area.
    std::optional<RECT> work = ReadWorkArea();
    if (work)
      for (auto& monitor : monitors)
        if (!IntersectRect(&monitor.work, &monitor.area, &*work)) monitor.work = monitor.area;
    return monitors;
  }

  // Makes the X window but does not show it: mapped stays false until PlaceNative finds the record
  // visible. The parent's native window should exist by then, because WindowOf falls back to the
  // root.
  bool CreateNative(UiWindow* window) override {
    auto native = std::make_unique<NativeWindow>();
    native->topLevel = window->parent == nullptr;
    RECT client = PlacementOf(window);
    Window parent = window->parent ? WindowOf(window->parent) : root;
    XSetWindowAttributes attributes{};
    // With no background the server does not clear exposed parts first, so there is no flash
    // before Present fills them.
    attributes.background_pixmap = None;
    // On a resize the old picture stays at the top left instead of being thrown away, until new
    // pixels come.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    // Pop-ups without a caption (menus, tips, lists) are placed and shown by us, not by the window manager.
    attributes.override_redirect = native->topLevel && (window->style & WS_POPUP) &&
                                   (window->style & WS_CAPTION) != WS_CAPTION;
    // A new window starts with the pointer shown now; ShowNativeCursor only reaches windows that
    // already exist.
    attributes.cursor = current;
    native->window = XCreateWindow(display, parent, client.left, client.top, Extent(client.right - client.left),
                                   Extent(client.bottom - client.top), 0, CopyFromParent, InputOutput,
                                   CopyFromParent,
                                   CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect | CWCursor,
                                   &attributes);
    if (!native->window) return false;
    native->placed = client;
    if (native->topLevel) {
      // Asks the window manager to send a message when the user closes the window, which Handle
      // turns into WM_CLOSE. Without it the manager may cut the program's connection instead.
      XSetWMProtocols(display, native->window, &deleteWindow, 1);
      // Marks the position as deliberate, so that the window manager is less likely to choose its
      // own place for the window.
      XSizeHints hints{};
      hints.flags = PPosition | USPosition;
      hints.x = client.left;
      hints.y = client.top;
      XSetWMNormalHints(display, native->window, &hints);
      if (window->exStyle & WS_EX_TOOLWINDOW)
        XChangeProperty(display, native->window, windowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&typeUtility), 1);
      if (window->owner) XSetTransientForHint(display, native->window, WindowOf(window->owner));
    }
    // From here on Handle can find the record; events for an X window not in this table are
    // ignored.
    windows[native->window] = window->handle;
    // Ownership moves to the record only now, so the early return above frees the structure by
    // itself.
    window->native = native.release();
    return true;
  }

  void DestroyNative(UiWindow* window) override {
    auto* native = static_cast<NativeWindow*>(window->native);
    if (!native) return;
    // Events for this window may still be queued; once the entry is gone, RecordOf gives null for
    // them and Handle drops them.
    windows.erase(native->window);
    // The drag is forgotten without EndSizeMove, since the window it belonged to is going away.
    if (sizeMove.window == window->handle) sizeMove = SizeMove{};
    XDestroyWindow(display, native->window);
    mayUncover = true;
    DropSharedImage(native->shared);
    XFlush(display);
    delete native;
    window->native = nullptr;
  }

  // Brings the X window in line with the record: parent, rectangle, title, visibility and topmost
  // place. It may be called after any change, because moves, mapping and reparenting are sent only
  // when they differ.
  void PlaceNative(UiWindow* window) override {
    auto* native = static_cast<NativeWindow*>(window->native);
    if (!native) return;
    mayUncover = true;
    RECT client = PlacementOf(window);
    Window parent = window->parent ? WindowOf(window->parent) : root;
    Window currentParent = 0, rootReturn = 0, *children = nullptr;
    unsigned int count = 0;
    // Asking for the current parent costs a round trip, so a top-level window that stays one skips
    // it.
    if (!native->topLevel || window->parent) {
      XQueryTree(display, native->window, &rootReturn, &currentParent, &children, &count);
      if (children) XFree(children);
      if (currentParent != parent) XReparentWindow(display, native->window, parent, client.left, client.top);
      native->topLevel = window->parent == nullptr;
    }
    if (!EqualRect(&client, &native->placed)) {
      XMoveResizeWindow(display, native->window, client.left, client.top, Extent(client.right - client.left),
                        Extent(client.bottom - client.top));
      native->placed = client;
      // Kept after Extent has been applied, because the server reports the size it was given: a
      // client height of 0 is asked for, and comes back, as 1. Configured matches reports against
      // this list.
      native->requested.push_back(SIZE{static_cast<LONG>(Extent(client.right - client.left)),
                                       static_cast<LONG>(Extent(client.bottom - client.top))});
      if (native->requested.size() > kRequestedSizesKept) native->requested.pop_front();
    }
    std::string title = Utf16ToUtf8(window->text.c_str(), window->text.size());
    // The title is set twice: the old property for simple window managers, and the UTF-8 one that
    // keeps characters outside Latin-1.
    if (native->topLevel) {
      XStoreName(display, native->window, title.c_str());
      XChangeProperty(display, native->window, netName, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    }
    // A minimized window is unmapped even though its style still says visible.
    bool visible = (window->style & WS_VISIBLE) && !window->minimized;
    if (visible && !native->mapped) {
      XMapWindow(display, native->window);
      if (window->exStyle & WS_EX_TOPMOST) XRaiseWindow(display, native->window);
    } else if (!visible && native->mapped) {
      XUnmapWindow(display, native->window);
    }
    native->mapped = visible;
    if (native->topLevel && visible && (window->exStyle & WS_EX_TOPMOST)) XRaiseWindow(display, native->window);
    XFlush(display);
  }

  // Copies part of the back buffer to the X window. The area is clipped to the buffer first, so an
  // exposure larger than the buffer, as during a resize, reads nothing past its end.
  void Present(UiWindow* window, const RECT& area) override {
    // What another layer presents into a window is its picture; the layer's own back buffer
    // of it holds nothing worth showing.
    if (window->nativeShared) return;
    auto* native = static_cast<NativeWindow*>(window->native);
    RECT whole{0, 0, window->surfaceWidth, window->surfaceHeight}, part;
    if (!native || !IntersectRect(&part, &whole, &area)) return;
    unsigned width = static_cast<unsigned>(part.right - part.left), height = static_cast<unsigned>(part.bottom - part.top);
    // One graphics context serves all the windows, which works because they share the root and the
    // depth they inherit from it.
    if (!gc) gc = XCreateGC(display, native->window, 0, nullptr);
    if (XImage* shared = SharedImageFor(native->shared, window->surfaceWidth, window->surfaceHeight)) {
      // The server may still be reading the last picture out of shared memory.
      if (sharedPending) XSync(display, False);
      // Only the rows and columns of the clipped part are copied. The shared image has the same
      // size as the back buffer, so a pixel has the same coordinates in both.
      for (int y = part.top; y < part.bottom; ++y)
        std::memcpy(shared->data + static_cast<std::size_t>(y) * shared->bytes_per_line + part.left * 4,
                    &window->pixels[static_cast<std::size_t>(y) * window->surfaceWidth + part.left], width * 4);
      // No completion event is asked for (the last argument), so sharedPending is what makes the
      // next Present wait before it writes to shared memory.
      XShmPutImage(display, native->window, gc, shared, part.left, part.top, part.left, part.top, width, height, False);
      sharedPending = true;
    } else {
      // The image only wraps the window's own pixel vector, without a copy.
      XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                   reinterpret_cast<char*>(window->pixels.data()),
                                   static_cast<unsigned>(window->surfaceWidth),
                                   static_cast<unsigned>(window->surfaceHeight), 32, window->surfaceWidth * 4);
      if (!image) return;
      XPutImage(display, native->window, gc, image, part.left, part.top, part.left, part.top, width, height);
      // XDestroyImage would otherwise free memory that belongs to the vector.
      image->data = nullptr;
      XDestroyImage(image);
    }
    XFlush(display);
  }

  void ShowExposed() override {
    // The round trip makes the server act on what the program asked before, closing a menu
    // for one, and send the exposures that follow. Only a window destroyed, hidden, moved or
    // resized since the last one can have uncovered anything: other paints skip the trip.
    if (!mayUncover) return;
    // Cleared before the exposures are handled, so that a request made meanwhile sets it again for
    // the next call.
    mayUncover = false;
    XSync(display, False);
    // Only exposures are taken out here; input and other events keep their order in the queue
    // until Wait.
    XEvent event;
    while (XCheckTypedEvent(display, Expose, &event)) Handle(event);
  }

  // The result is the X window's number carried in a pointer, not an address to read from. It is
  // null for a window without a native one.
  void* NativeHandle(UiWindow* window) override {
    auto* native = window ? static_cast<NativeWindow*>(window->native) : nullptr;
    return native ? reinterpret_cast<void*>(native->window) : nullptr;
  }

  void* NativeDisplay() override { return display; }

  // Sorts the given windows by the server's real stacking, which the window manager may have
  // changed. XQueryTree lists the root's children from the bottom up, the order topLevels uses as
  // well. If the query fails, the given order comes back unchanged.
  std::vector<UiWindow*> StackingOrder(const std::vector<UiWindow*>& topLevels) override {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return topLevels;
    std::vector<Window> stacked(children, children + count);
    if (children) XFree(children);
    // Each window's place is that of the root's child holding it (a window manager's frame).
    std::vector<std::pair<long, UiWindow*>> places;
    for (UiWindow* window : topLevels) {
      auto* native = static_cast<NativeWindow*>(window->native);
      // Stays -1 for a window that has no native one or cannot be traced to the root, which puts
      // it at the bottom.
      long place = -1;
      // Climbs from the window towards the root until it meets one of the root's children. With
      // root children A, B and C, a window framed by C is not in the list itself, but its ancestor
      // C is, so its place is 2.
      for (Window current = native ? native->window : 0; current && place < 0;) {
        auto found = std::find(stacked.begin(), stacked.end(), current);
        if (found != stacked.end()) {
          place = found - stacked.begin();
          break;
        }
        Window up = 0;
        Window* ignored = nullptr;
        unsigned ignoredCount = 0;
        if (!XQueryTree(display, current, &rootReturn, &up, &ignored, &ignoredCount)) break;
        if (ignored) XFree(ignored);
        current = up == root ? 0 : up;
      }
      places.emplace_back(place, window);
    }
    // Stable, so windows with the same place keep the order the caller gave.
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<UiWindow*> ordered;
    for (const auto& entry : places) ordered.push_back(entry.second);
    return ordered;
  }

  void SetNativeIcon(UiWindow* window, int width, int height, const std::vector<std::uint32_t>& argb) override {
    auto* native = static_cast<NativeWindow*>(window->native);
    if (!native || !native->topLevel) return;
    // An empty picture takes the icon away.
    if (argb.empty()) {
      XDeleteProperty(display, native->window, netIcon);
    } else {
      // Format 32 properties travel as longs, one value each.
      std::vector<unsigned long> values{static_cast<unsigned long>(width), static_cast<unsigned long>(height)};
      // Width and height come first, then the pixels: a 16 by 16 icon is 2 + 256 = 258 values. On
      // 64-bit systems a long is 8 bytes, so the 32-bit pixels have to be widened and not passed
      // as they are.
      values.insert(values.end(), argb.begin(), argb.end());
      XChangeProperty(display, native->window, netIcon, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    }
    XFlush(display);
  }

  // Loads a themed cursor for a system number or builds one from the two masks. On failure the
  // record's native field is left as it was.
  bool CreateNativeCursor(UiCursor* cursor) override {
    Cursor made = 0;
    if (cursor->system) {
      made = XcursorLibraryLoadCursor(display, CursorName(cursor->system));
      // A theme may lack the shape; the plain arrow is better than no cursor.
      if (!made) made = XcursorLibraryLoadCursor(display, "left_ptr");
    } else {
      // AND 1 XOR 0 is transparent, AND 0 gives black or white by XOR, AND 1 XOR 1 (inversion) shows black.
      XcursorImage* image = XcursorImageCreate(cursor->width, cursor->height);
      if (!image) return false;
      image->xhot = static_cast<XcursorDim>(cursor->hotX);
      image->yhot = static_cast<XcursorDim>(cursor->hotY);
      // Rows are rounded up to whole bytes: a width of 33 takes (33 + 7) / 8 = 5 bytes.
      std::size_t row = static_cast<std::size_t>((cursor->width + 7) / 8);
      for (int y = 0; y < cursor->height; ++y)
        for (int x = 0; x < cursor->width; ++x) {
          std::size_t byte = y * row + static_cast<std::size_t>(x / 8);
          // The leftmost pixel is the highest bit: x = 10 is in byte 1 of its row, at bit 7 - 2 =
          // 5.
          int bit = 7 - x % 8;
          bool andBit = (cursor->andMask[byte] >> bit) & 1;
          bool xorBit = (cursor->xorMask[byte] >> bit) & 1;
          XcursorPixel pixel = andBit ? (xorBit ? 0xFF000000u : 0u) : (xorBit ? 0xFFFFFFFFu : 0xFF000000u);
          image->pixels[y * cursor->width + x] = pixel;
        }
      made = XcursorImageLoadCursor(display, image);
      XcursorImageDestroy(image);
    }
    if (!made) return false;
    cursor->native = reinterpret_cast<void*>(made);
    return true;
  }

  void DestroyNativeCursor(UiCursor* cursor) override {
    if (!cursor->native) return;
    Cursor native = reinterpret_cast<Cursor>(cursor->native);
    // The cursor on show is replaced by the hidden one before it is freed, or current would name a
    // dead cursor and CreateNative would hand it to new windows.
    if (native == current) ShowNativeCursor(nullptr);
    XFreeCursor(display, native);
    cursor->native = nullptr;
  }

  // A null cursor hides the pointer. X keeps a cursor for each window, so every known window,
  // children included, is given the new one.
  void ShowNativeCursor(UiCursor* cursor) override {
    current = cursor ? reinterpret_cast<Cursor>(cursor->native) : hidden;
    for (auto& entry : windows) XDefineCursor(display, entry.first, current);
    XFlush(display);
  }

  void GrabPointer(UiWindow* window) override {
    auto* native = window ? static_cast<NativeWindow*>(window->native) : nullptr;
    if (!native) return;
    // With owner events on (the True), motion and buttons over the program's own windows still go
    // to those windows, and everything else goes to the grabbing one. Input carries root
    // coordinates, so both cases look alike further on.
    XGrabPointer(display, native->window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    XFlush(display);
  }

  void UngrabPointer() override {
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
  }

  void WarpPointer(POINT point) override {
    XWarpPointer(display, None, root, 0, 0, 0, 0, point.x, point.y);
    XFlush(display);
  }

  // Nothing is sent to other programs here. The text is kept and the helper window claims the
  // clipboard; AnswerSelection hands the text out when someone asks.
  bool SetClipboardText(const std::u16string& text) override {
    if (text.empty()) {
      clipboardText.reset();
      // Gives the clipboard up only while it is ours, so that clearing does not wipe out what
      // another program has copied since.
      if (XGetSelectionOwner(display, clipboard) == helper) XSetSelectionOwner(display, clipboard, None, CurrentTime);
    } else {
      clipboardText = Utf16ToUtf8(text.c_str(), text.size());
      XSetSelectionOwner(display, clipboard, helper, CurrentTime);
      // Claiming a selection brings no reply, so asking for the owner is the way to learn whether
      // it worked.
      if (XGetSelectionOwner(display, clipboard) != helper) return false;
    }
    XFlush(display);
    return true;
  }

  // Asks the clipboard's owner for UTF-8 text and waits for it, for a limited time. It returns
  // false when there is no owner, the owner refuses, the type is another one or the time runs out.
  bool GetClipboardText(std::u16string* text) override {
    Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) return false;
    // Our own text is returned directly. A request to ourselves would sit in the queue until the
    // time ran out, because the loop below takes only the answer and does not serve requests.
    if (owner == helper) {
      if (!clipboardText) return false;
      *text = Utf8ToUtf16(clipboardText->c_str());
      return true;
    }
    // Removes what an earlier transfer may have left, so that old text cannot pass for the new
    // answer.
    XDeleteProperty(display, helper, transfer);
    XConvertSelection(display, clipboard, utf8, transfer, helper, CurrentTime);
    XFlush(display);
    DWORD start = GetTickCount();
    XEvent event;
    // The unsigned difference stays right when the tick count wraps around.
    while (GetTickCount() - start < kClipboardWaitMilliseconds) {
      // Takes just the awaited answer; other events stay queued for Wait.
      if (XCheckTypedWindowEvent(display, helper, SelectionNotify, &event)) {
        // No property in the answer means that the owner could not convert the text.
        if (event.xselection.property == None) return false;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // The length is counted in 4-byte units, so 1 << 24 allows 64 MiB. The property is deleted
        // once it has been read to its end.
        if (XGetWindowProperty(display, helper, transfer, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) != Success)
          return false;
        bool ok = data && format == 8 && type == utf8;
        if (ok) *text = Utf8ToUtf16(std::string(reinterpret_cast<char*>(data), count).c_str());
        if (data) XFree(data);
        return ok;
      }
      // Sleeps for at most 10 ms at a time, so the overall limit is still checked when the server
      // stays silent.
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 10);
    }
    return false;
  }

  // Sleeps until the server, the wake-up descriptor or the timeout has something, then handles
  // each event that is there. A negative timeout waits without limit, except during a size drag.
  // The wake-up descriptor is only watched here, not read.
  void Wait(int timeout, int wakeFd) override {
    XFlush(display);
    // Events that Xlib has already read are invisible to poll, so its queue is checked first;
    // otherwise the wait could sleep on top of waiting input.
    if (!XPending(display) && timeout != 0) {
      pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
      poll(fds, wakeFd >= 0 ? 2 : 1, SizeMoveTimeout(timeout));
    }
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      Handle(event);
    }
    // Comes after the events, so that a size that has just arrived restarts the quiet time before
    // the drag is judged to be over.
    FollowSizeMove();
  }

 private:
  // X refuses windows with a width or height of 0, while a client area may well be empty.
  static unsigned Extent(int size) { return static_cast<unsigned>(std::max(1, size)); }

  // The window's shared image at the back buffer's size, made or remade as needed; null without XShm.
  XImage* SharedImageFor(SharedImage& shared, int width, int height) {
    if (!shm || width <= 0 || height <= 0) return nullptr;
    // The usual case: the size has not changed, so the image is used again.
    if (shared.image && shared.image->width == width && shared.image->height == height) return shared.image;
    DropSharedImage(shared);
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shared.segment,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    // Sized from the image's own row length: at 4 bytes a pixel, 100 by 50 takes 400 * 50 = 20000
    // bytes. Only this user may open the segment.
    shared.segment.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    // Running out of segments falls back to XPutImage for this call only; shm stays on and the
    // next Present tries again.
    if (shared.segment.shmid < 0) {
      XDestroyImage(image);
      return nullptr;
    }
    shared.segment.shmaddr = image->data = static_cast<char*>(shmat(shared.segment.shmid, nullptr, 0));
    shared.segment.readOnly = False;
    errorSeen = false;
    bool attached = shared.segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &shared.segment);
    // XShmAttach only queues the request. The round trip lets a refusal reach IgnoreErrors before
    // errorSeen is read, and the server must have attached before the segment is marked for
    // removal.
    XSync(display, False);
    // Marked for removal now, so the segment goes with the last detach even if the program dies.
    shmctl(shared.segment.shmid, IPC_RMID, nullptr);
    if (!attached || errorSeen) {
      if (shared.segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shared.segment.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      shared = SharedImage{};
      // A server that cannot attach once is not asked again: from here on this function returns
      // null for each window.
      shm = false;
      return nullptr;
    }
    shared.image = image;
    return image;
  }

  // Does nothing without an image. The order matters: the server detaches and the round trip lets
  // it finish its reads, and only then is the memory unmapped here.
  void DropSharedImage(SharedImage& shared) {
    if (!shared.image) return;
    XShmDetach(display, &shared.segment);
    XSync(display, False);
    // The round trip has also completed the puts of the other windows, so nothing is still being
    // read.
    sharedPending = false;
    shmdt(shared.segment.shmaddr);
    shared.image->data = nullptr;
    XDestroyImage(shared.image);
    shared = SharedImage{};
  }

  Window WindowOf(UiWindow* window) {
    auto* native = static_cast<NativeWindow*>(window->native);
    return native ? native->window : root;
  }

  // Where the client area goes in the native parent: the screen, or the parent's client area.
  static RECT PlacementOf(UiWindow* window) {
    // A child's place is the difference of two screen positions: a client area at (300,200) inside
    // a parent's at (250,150) goes to (50,50).
    RECT client = ClientRectOnScreen(window);
    if (window->parent) {
      RECT parent = ClientRectOnScreen(window->parent);
      OffsetRect(&client, -parent.left, -parent.top);
    }
    return client;
  }

  // Reads the root's work area property as x, y, width and height, and takes the first four values
  // only. Nothing is returned when the property is absent or has another shape, and Monitors then
  // keeps the full areas.
  std::optional<RECT> ReadWorkArea() {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
      return std::nullopt;
    std::optional<RECT> work;
    if (format == 32 && count >= 4) {
      // Xlib delivers 32-bit properties as an array of longs. The values 0, 32, 1920, 1048 become
      // the rectangle (0,32)-(1920,1080).
      auto* values = reinterpret_cast<long*>(data);
      work = RECT{static_cast<LONG>(values[0]), static_cast<LONG>(values[1]), static_cast<LONG>(values[0] + values[2]),
                  static_cast<LONG>(values[1] + values[3])};
    }
    XFree(data);
    return work;
  }

  // Goes through the handle and not a stored pointer, so a record that no longer exists gives
  // null.
  UiWindow* RecordOf(Window window) {
    auto found = windows.find(window);
    return found == windows.end() ? nullptr : FindWindowRecord(found->second);
  }

  // The program's clock at the moment the server stamped the event, not when it is read.
  DWORD EventTime(Time stamp) { return eventClock.Local(static_cast<DWORD>(stamp), Now()); }

  // The point is in root coordinates, which are the screen coordinates UiInput asks for.
  void PushPointer(UiInput::Kind kind, int x, int y, int button, int delta, Time stamp) {
    UiInput input;
    input.kind = kind;
    input.point = POINT{x, y};
    input.button = button;
    input.delta = delta;
    input.time = EventTime(stamp);
    PushInput(input);
  }

  // Sends the key and the character it types as one input. The key comes from the unshifted symbol
  // of the first layout, so on a US keyboard Shift+1 is the key '1' with the character '!'.
  void PushKey(XKeyEvent& event) {
    KeySym plain = XkbKeycodeToKeysym(display, static_cast<KeyCode>(event.keycode), 0, 0);
    int key = VirtualKeyOf(plain);
    if (!key) return;
    UiInput input;
    input.kind = event.type == KeyPress ? UiInput::Kind::KeyDown : UiInput::Kind::KeyUp;
    input.key = key;
    input.time = EventTime(event.time);
    // With Control held the looked-up symbol would still be the plain letter, and Delete would
    // give the character 0x7F; neither should type text.
    if (event.type == KeyPress && !(event.state & ControlMask) && key != VK_DELETE) {
      char buffer[16];
      KeySym shifted = 0;
      XLookupString(&event, buffer, sizeof(buffer), &shifted, nullptr);
      std::uint32_t code = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(shifted));
      // A character beyond 0xFFFF does not fit in one WCHAR, so the key then goes out without one.
      if (code && code < 0x10000) input.character = static_cast<WCHAR>(code);
    }
    PushInput(input);
  }

  // Handles the server's report of a top-level window's place and size. Reports that echo the
  // program's own requests are filtered out; what is left is a change from outside and is passed
  // on to the window.
  void Configured(UiWindow* window, const XConfigureEvent& event) {
    auto* native = static_cast<NativeWindow*>(window->native);
    if (!native || !native->topLevel) return;
    // The report of a size the program asked for before its latest one is out of date: it is
    // no one's drag.
    auto asked = std::find_if(native->requested.begin(), native->requested.end(), [&](const SIZE& size) {
      return size.cx == event.width && size.cy == event.height;
    });
    if (asked != native->requested.end()) {
      // Drops the matched size and all older ones. With 800x600, 810x600 and 820x600 asked for, a
      // report of 810x600 leaves 820x600 outstanding, so this report is ignored and the later one
      // awaited.
      native->requested.erase(native->requested.begin(), asked + 1);
      if (!native->requested.empty()) return;
    }
    int x = 0, y = 0;
    Window child;
    // Inside a window manager's frame the event's own position can be relative to that frame, so
    // the screen position is asked for.
    XTranslateCoordinates(display, native->window, root, 0, 0, &x, &y, &child);
    RECT client{x, y, x + event.width, y + event.height};
    RECT ours = ClientRectOnScreen(window);
    if (EqualRect(&client, &ours)) return;
    // Noted before the window is told, so that a PlaceNative with this same rectangle sends
    // nothing back to the server. A rectangle corrected by the window differs and is sent.
    native->placed = client;
    RECT insets = FrameInsets(window->style, window->exStyle);
    // The record keeps the outer rectangle, so the client area is grown by the frame. With insets
    // of 8, 31, 8 and 8, a client of (100,100)-(500,400) becomes (92,69)-(508,408).
    RECT proposed{client.left - insets.left, client.top - insets.top, client.right + insets.right,
                  client.bottom + insets.bottom};
    bool sized = client.right - client.left != ours.right - ours.left || client.bottom - client.top != ours.bottom - ours.top;
    // The window manager sizes without asking: the window corrects the rectangle through
    // WM_SIZING on the edge that moved, and the corrected one is applied.
    if (sized)
      SizeStep(window, SizingEdge(window->rect, proposed), proposed);
    else
      SetWindowPos(window->handle, nullptr, proposed.left, proposed.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Asks the server for the first three buttons. It counts as none held when the pointer is on
  // another X screen.
  bool ButtonsDown() {
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask)) return false;
    return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
  }

  // One size of a drag; the first of a run opens it with WM_ENTERSIZEMOVE.
  void SizeStep(UiWindow* window, UINT edge, const RECT& proposed) {
    // The calls below run the window's procedure, which may destroy the window; after them only
    // this copy of the handle may be used until the record is found again.
    HWND handle = window->handle;
    if (sizeMove.window != handle) {
      // A drag of another window is closed first. Its last message may destroy the window about to
      // be sized, hence the check that follows.
      EndSizeMoveNow();
      if (!FindWindowRecord(handle)) return;
      // Recorded before BeginSizeMove, so that a size arriving while that message is handled joins
      // this drag instead of opening a second one.
      sizeMove.window = handle;
      sizeMove.buttonSeen = ButtonsDown();
      sizeMove.lastStep = sizeMove.lastPointerLook = Now();
      BeginSizeMove(window);
      if (!FindWindowRecord(handle)) return;
    }
    SizeMoveStep(window, edge, proposed);
    // The quiet time counts from when the window is done with the size, however long it took.
    if (sizeMove.window == handle) sizeMove.lastStep = Now();
  }

  void EndSizeMoveNow() {
    HWND handle = sizeMove.window;
    // Cleared before the window hears of it, so that a nested call finds no drag and the end is
    // told only once.
    sizeMove = SizeMove{};
    if (UiWindow* window = handle ? FindWindowRecord(handle) : nullptr) EndSizeMove(window);
  }

  // A drag that began with no button held (from the keyboard, or by another client) ends on the quiet time only.
  void FollowSizeMove() {
    if (!sizeMove.window) return;
    const DWORD now = Now();
    bool ended = now - sizeMove.lastStep >= kSizeMoveQuietMilliseconds;
    // Each look is a round trip to the server, so looks are spaced out even when Wait runs often.
    if (!ended && now - sizeMove.lastPointerLook >= kPointerLookMilliseconds) {
      sizeMove.lastPointerLook = now;
      const bool down = ButtonsDown();
      // Judged against earlier looks: the button must have been seen down before, and be up now.
      // The next line then remembers a press for later looks.
      ended = sizeMove.buttonSeen && !down;
      sizeMove.buttonSeen = sizeMove.buttonSeen || down;
    }
    if (ended) EndSizeMoveNow();
  }

  // A wait during a drag wakes for the next look at the pointer or the end of the quiet time.
  int SizeMoveTimeout(int timeout) {
    if (!sizeMove.window) return timeout;
    const DWORD now = Now();
    // Capped before subtracting, because the values are unsigned: 250 ms after the last step gives
    // 200 - 200 = 0 and not a huge wait.
    const DWORD quiet = kSizeMoveQuietMilliseconds - std::min(now - sizeMove.lastStep, kSizeMoveQuietMilliseconds);
    const DWORD look = kPointerLookMilliseconds - std::min(now - sizeMove.lastPointerLook, kPointerLookMilliseconds);
    // The nearer of the two. At 150 ms since the last step and 5 ms since the last look, 50 and 15
    // ms are left, so the wait is 15 ms, or 10 if the caller asked for 10.
    const int due = static_cast<int>(std::min(quiet, look));
    return timeout < 0 ? due : std::min(timeout, due);
  }

  // Serves another program that pastes our text: the data goes into a property on its window, then
  // an event tells it so.
  void AnswerSelection(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None means refusal and stays for an unknown target or when there is no text. The reply is
    // sent in that case too, so that the other program need not wait in vain.
    reply.property = None;
    if (clipboardText && request.target == targets) {
      Atom offered[] = {targets, utf8};
      XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 2);
      reply.property = request.property;
    } else if (clipboardText && (request.target == utf8 || request.target == XA_STRING)) {
      XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(clipboardText->data()),
                      static_cast<int>(clipboardText->size()));
      reply.property = request.property;
    }
    XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  }

  // Whether the keyboard focus is on one of this program's windows, after it left one of them.
  bool FocusIsOurs() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    while (focus && focus != root && focus != PointerRoot) {
      if (windows.count(focus)) return true;
      Window rootReturn = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count)) return false;
      if (children) XFree(children);
      focus = parent;
    }
    return false;
  }

  void Handle(XEvent& event) {
    // Clipboard events arrive for the helper window, which is not in the table, so they must be
    // dealt with before the record lookup would drop them.
    if (event.type == SelectionRequest) return AnswerSelection(event.xselectionrequest);
    if (event.type == SelectionClear) {
      // Another program has taken the clipboard, so our text is no longer its content.
      clipboardText.reset();
      return;
    }
    if (event.xany.window == root) {
      // Monitors reads them afresh on its next call. Any root property clears the cache, which
      // costs no more than one new query.
      if (event.type == ConfigureNotify || event.type == PropertyNotify) monitors.clear();
      return;
    }
    UiWindow* window = RecordOf(event.xany.window);
    if (!window) return;
    switch (event.type) {
      case Expose: {
        RECT area{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                  event.xexpose.y + event.xexpose.height};
        // The back buffer does not hold this window's picture, so the window has to paint again;
        // other windows are restored from their buffer.
        if (window->nativeShared)
          InvalidateRect(window->handle, &area, FALSE);
        else
          Present(window, area);
        break;
      }
      case MotionNotify:
        PushPointer(UiInput::Kind::Move, event.xmotion.x_root, event.xmotion.y_root, 0, 0, event.xmotion.time);
        break;
      case ButtonPress:
      case ButtonRelease: {
        unsigned button = event.xbutton.button;
        bool press = event.type == ButtonPress;
        // X reports a wheel notch as a press and a release of button 4 or 5. Only the press
        // counts, or each notch would scroll twice.
        if (button == Button4 || button == Button5) {
          if (press)
            PushPointer(UiInput::Kind::Wheel, event.xbutton.x_root, event.xbutton.y_root, 0,
                        button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA, event.xbutton.time);
        } else if (button <= Button3) {
          // X numbers the middle button 2 and the right one 3, while UiInput has right as 1 and
          // middle as 2.
          int index = button == Button1 ? 0 : button == Button3 ? 1 : 2;
          PushPointer(press ? UiInput::Kind::ButtonDown : UiInput::Kind::ButtonUp, event.xbutton.x_root,
                      event.xbutton.y_root, index, 0, event.xbutton.time);
        }
        break;
      }
      case KeyPress:
      case KeyRelease:
        PushKey(event.xkey);
        break;
      case ConfigureNotify:
        Configured(window, event.xconfigure);
        break;
      case FocusIn:
        // Only normal focus changes count; those caused by a keyboard grab carry another mode and
        // would make activation flicker. The test against the active window avoids activating it
        // again.
        if (!window->parent && event.xfocus.mode == NotifyNormal && GetActiveWindow() != window->handle)
          SetActiveWindow(window->handle);
        break;
      case FocusOut:
        // Focus moving to a child of this window, or to another window of the program, does not
        // deactivate it. The active window is cleared only when the focus has left the program.
        if (!window->parent && event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior &&
            !FocusIsOurs() && GetActiveWindow())
          SetActiveWindow(nullptr);
        break;
      case ClientMessage:
        // Posted, not sent, so the window closes from its message loop and not in the middle of
        // event handling.
        if (event.xclient.message_type == protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
          PostMessageW(window->handle, WM_CLOSE, 0, 0);
        break;
      default:
        break;
    }
  }

  Display* display;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Window helper = 0;
  GC gc = nullptr;
  Cursor hidden = 0;
  bool shm = false;
  // Set once a picture was put from shared memory and not known to be read yet; one flag covers
  // the images of all windows.
  bool sharedPending = false;
  // A request since the last round trip that may have uncovered part of a window.
  bool mayUncover = false;
  EventClock eventClock;
  Cursor current = 0;
  Atom deleteWindow = 0, protocols = 0, clipboard = 0, utf8 = 0, targets = 0, workArea = 0, netName = 0, netIcon = 0,
       transfer = 0, windowType = 0, typeUtility = 0;
  // Holds handles and not record pointers, so an entry cannot lead to a freed record.
  std::unordered_map<Window, HWND> windows;
  // The size drag in progress; a null window means there is none. Times are on the Now clock.
  struct SizeMove {
    HWND window = nullptr;
    DWORD lastStep = 0;
    DWORD lastPointerLook = 0;
    // Whether a button was seen down at any look during this drag; only then can its release end
    // it.
    bool buttonSeen = false;
  };
  SizeMove sizeMove;
  // Empty means not read yet or out of date.
  std::vector<UiMonitor> monitors;
  // The UTF-8 text offered to other programs; it has no value while the program has nothing on the
  // clipboard.
  std::optional<std::string> clipboardText;
};

}  // namespace

// Opens the default display and returns the backend, or null with a reason in error when the
// caller passed one.
std::unique_ptr<UiBackend> WindowLayer::MakeX11Backend(std::string* error) {
  // The renderer draws on this display from the render thread too.
  XInitThreads();
  // XOpenDisplay returns no cause of its own, so errno is cleared first to keep an older failure
  // from being reported as this one.
  errno = 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    // The connection's own failure, when the system gave one; a server that refuses the
    // client (no authorization) leaves none.
    const int cause = errno;
    if (error) *error = cause != 0 ? std::strerror(cause) : "the X server refused the connection";
    return nullptr;
  }
  // The backend owns the display from here, so the return for an unusable visual also closes the
  // connection.
  auto backend = std::make_unique<X11Backend>(display);
  if (!backend->Usable()) {
    if (error) *error = "the display has no 24-bit true-colour visual";
    return nullptr;
  }
  return backend;
}
