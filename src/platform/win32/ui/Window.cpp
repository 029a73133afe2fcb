/*
 * Keeps the window and class records and carries out the Win32 window calls on them: creation,
 * destruction, showing, placement, stacking and coordinate mapping. A handle is looked up with
 * FindWindowRecord, the record is changed, the backend is told, and the window procedure hears of
 * it through CallWindowRecord. A procedure may destroy windows, including its own, so code that
 * goes on after such a call keeps the handle and looks the record up again. The state lives in the
 * single UiState from Ui(), where sibling lists run from the bottom window to the top one.
 */
#include <sys/eventfd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/Kernel.h"
#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

// No screen is wider or taller than this; a window asked to be larger, or of a negative
// size, gets the nearest size within it and says so on the debugger output.
constexpr int kMaxWindowSide = 8192;

// Changes both sides in place: 10000 x -5 becomes 8192 x 0, with one debugger line naming the
// caller. Sizes already in range pass silently.
void LimitSize(const char* caller, int& width, int& height) {
  const int limitedWidth = std::clamp(width, 0, kMaxWindowSide);
  const int limitedHeight = std::clamp(height, 0, kMaxWindowSide);
  if (limitedWidth != width || limitedHeight != height) {
    const std::string line = std::string(caller) + ": window size " + std::to_string(width) + " x " +
                             std::to_string(height) + " limited to " + std::to_string(limitedWidth) + " x " +
                             std::to_string(limitedHeight) + "\n";
    OutputDebugStringA(line.c_str());
  }
  width = limitedWidth;
  height = limitedHeight;
}

constexpr int kCaptionHeight = 23;
constexpr int kSizingFrame = 8;
constexpr int kFixedFrame = 3;
// These four stand in for CW_USEDEFAULT when CreateWindowExW makes a window without WS_CHILD.
constexpr int kDefaultX = 100;
constexpr int kDefaultY = 100;
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 640;

// Ignores case for the letters A to Z only, so "Edit" matches "EDIT"; other characters must be
// identical. A null name matches nothing.
bool SameClassName(const std::u16string& a, LPCWSTR b) {
  if (!b) return false;
  std::size_t length = std::char_traits<char16_t>::length(b);
  if (length != a.size()) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Accepts a name or an atom. An atom is 0xC000 plus the position in the class list, so 0xC002 is
// the third class registered; this holds only while entries are neither removed nor reordered. A
// null name counts as an atom below 0xC000 and finds nothing.
UiClass* FindClass(LPCWSTR name) {
  auto& classes = Ui().classes;
  if (IS_INTRESOURCE(name)) {
    std::size_t index = reinterpret_cast<std::uintptr_t>(name);
    if (index < 0xC000 || index - 0xC000 >= classes.size()) return nullptr;
    return classes[index - 0xC000].get();
  }
  for (auto& windowClass : classes)
    if (SameClassName(windowClass->name, name)) return windowClass.get();
  return nullptr;
}

// Returns the list itself, not a copy, chosen by the current parent. A window must therefore be
// unlinked before its parent changes and linked again afterwards.
std::vector<UiWindow*>& SiblingsOf(UiWindow* window) {
  return window->parent ? window->parent->children : Ui().topLevels;
}

void Unlink(UiWindow* window) {
  auto& siblings = SiblingsOf(window);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
}

// Topmost top-level windows stay above the others.
void LinkOnTop(UiWindow* window) {
  auto& siblings = SiblingsOf(window);
  // Children take no notice of the topmost bit: the newest simply goes to the end, which is the
  // top.
  if (window->parent || (window->exStyle & WS_EX_TOPMOST)) {
    siblings.push_back(window);
    return;
  }
  // An ordinary window goes just below the lowest topmost one: adding C to [A, B, T] with T
  // topmost gives [A, B, C, T].
  auto position = std::find_if(siblings.begin(), siblings.end(),
                               [](UiWindow* other) { return (other->exStyle & WS_EX_TOPMOST) != 0; });
  siblings.insert(position, window);
}

// The root counts as part of its own subtree. Only parent links are followed, so owned windows are
// not included.
bool InSubtree(HWND candidate, UiWindow* root) {
  for (UiWindow* window = FindWindowRecord(candidate); window; window = window->parent)
    if (window == root) return true;
  return false;
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

// Removes each reference to the window before its record goes: timers, input state, owner links,
// the sibling list, the native window, the surface and the right to receive posts. After this the
// pointer may be dangling, so callers must not use it again.
void Finish(UiWindow* window) {
  UiState& ui = Ui();
  ui.timers.erase(std::remove_if(ui.timers.begin(), ui.timers.end(),
                                 [window](const UiTimer& timer) { return timer.window == window->handle; }),
                  ui.timers.end());
  ForgetWindowInput(window);
  // Windows that outlive their owner must not keep a pointer to a record about to be freed.
  for (auto* other : ui.topLevels)
    if (other->owner == window) other->owner = nullptr;
  Unlink(window);
  if (ui.backend) ui.backend->DestroyNative(window);
  window->destroyed = true;
  ReleaseSurface(window);
  {
    std::lock_guard<std::mutex> lock(ui.postLock);
    ui.postable.erase(window->handle);
  }
  auto found = ui.windows.find(reinterpret_cast<std::uintptr_t>(window->handle));
  if (found == ui.windows.end()) return;
  std::unique_ptr<UiWindow> record = std::move(found->second);
  ui.windows.erase(found);
  // While one of the window's procedure calls is still on the stack, CallWindowRecord needs the
  // record to count down. It is parked in retired; otherwise it is freed when this function
  // returns.
  if (record->calls > 0) ui.retired.push_back(std::move(record));
}

// WM_DESTROY reaches the parent before its children, and WM_NCDESTROY reaches it after they are
// gone.
void DestroyTree(UiWindow* window) {
  HWND handle = window->handle;
  window->destroying = true;
  CallWindowRecord(window, WM_DESTROY, 0, 0);
  // Handles are copied first, because each destroyed child removes itself from window->children
  // and a procedure may destroy siblings too.
  std::vector<HWND> children;
  for (auto* child : window->children) children.push_back(child->handle);
  for (HWND child : children)
    if (UiWindow* record = FindWindowRecord(child)) DestroyTree(record);
  if (!FindWindowRecord(handle)) return;
  CallWindowRecord(window, WM_NCDESTROY, 0, 0);
  Finish(window);
}

// The position reported is window->rect as stored, which for a child is relative to the parent's
// client area rather than to the screen.
void SendPositionChanged(UiWindow* window, UINT flags) {
  RECT screen;
  GetWindowRect(window->handle, &screen);
  WINDOWPOS position{window->handle, nullptr, window->rect.left, window->rect.top, Width(window->rect),
                     Height(window->rect), flags};
  CallWindowRecord(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

// Set before the state is made when the virtual screen is asked for.
bool virtualFirst = false;

// Makes the window larger than the work area so that its sizing frame falls outside. With a work
// area of (0, 0, 1920, 1040) and insets of 8, 31, 8 and 8 the result is (-8, -8, 1928, 1048),
// which leaves the client area from y = 23 down to 1040 at the full width of 1920.
RECT MaximizedRect(UiWindow* window) {
  RECT screen;
  GetWindowRect(window->handle, &screen);
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(MonitorFromRect(&screen, MONITOR_DEFAULTTONEAREST), &info);
  RECT insets = FrameInsets(window->style, window->exStyle);
  RECT rect = info.rcWork;
  rect.left -= insets.left;
  rect.right += insets.right;
  // The sizing frame goes off the work area; the caption stays on it.
  rect.top -= insets.left;
  rect.bottom += insets.bottom;
  return rect;
}

}  // namespace

UiState& WindowLayer::Ui() {
  // Built on the first call and never deleted, so it remains usable while other static objects are
  // being destroyed. That first call also settles which backend is made.
  static UiState* state = [] {
    auto* created = new UiState;
    created->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    created->backend = virtualFirst ? MakeVirtualBackend() : MakeUiBackend();
    return created;
  }();
  return *state;
}

// The flag influences only the call that builds the state. If the state already exists, its
// backend stays until the caller replaces it, as VirtualScreen::Reset does.
UiState& WindowLayer::VirtualUi() {
  virtualFirst = true;
  return Ui();
}

// Returns null for a handle with no live record, which makes this the test for whether a window
// survived a procedure call. A retired record is no longer found here.
UiWindow* WindowLayer::FindWindowRecord(HWND window) {
  auto& windows = Ui().windows;
  auto found = windows.find(reinterpret_cast<std::uintptr_t>(window));
  return found == windows.end() ? nullptr : found->second.get();
}

// Counts the procedure calls in progress so that a record outlives its own destruction. If a
// procedure destroys its window, Finish sees calls above 0 and retires the record; when the
// outermost call returns, the count reaches 0 and the record is freed. The window pointer may thus
// be invalid once this returns.
LRESULT WindowLayer::CallWindowRecord(UiWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiState& ui = Ui();
  // Recorded before the procedure runs, so nested messages follow the one that caused them. A
  // window without a procedure is recorded too.
  if (ui.recording) ui.recorded.push_back(MSG{window->handle, message, wParam, lParam, QueueTime(), ui.cursorPos});
  if (!window->procedure) return 0;
  ++window->calls;
  LRESULT result = window->procedure(window->handle, message, wParam, lParam);
  --window->calls;
  if (window->calls == 0 && window->destroyed) ReleaseRetiredWindows();
  return result;
}

// Frees those retired records whose calls have all returned; the rest wait for their own outermost
// call.
void WindowLayer::ReleaseRetiredWindows() {
  auto& retired = Ui().retired;
  retired.erase(std::remove_if(retired.begin(), retired.end(),
                               [](const std::unique_ptr<UiWindow>& window) { return window->calls == 0; }),
                retired.end());
}

// Follows parents, not owners, and gives null for null.
UiWindow* WindowLayer::TopLevelOf(UiWindow* window) {
  while (window && window->parent) window = window->parent;
  return window;
}

// The frame styles do not add up: the sizing frame wins over the dialog frame, and that over the
// thin border. Only the client edge is added on top. WS_OVERLAPPEDWINDOW gives 8 left, 31 top, 8
// right and 8 bottom.
RECT WindowLayer::FrameInsets(DWORD style, DWORD exStyle) {
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = kSizingFrame;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = kFixedFrame;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so a plain non-zero test would
  // give a caption to a window that has just one of them.
  int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  return RECT{frame, frame + caption, frame, frame};
}

// A child's rect is relative to its parent's client area, so origins are summed up the chain. A
// parent at (100, 100) with insets 8 and 31 has its client origin at (108, 131), and a frameless
// child at (10, 20) starts at (118, 151). A window smaller than its frame gets an empty client
// area, never a negative one.
RECT WindowLayer::ClientRectOnScreen(const UiWindow* window) {
  POINT origin{window->rect.left, window->rect.top};
  if (window->parent) {
    RECT parent = ClientRectOnScreen(window->parent);
    origin.x += parent.left;
    origin.y += parent.top;
  }
  RECT insets = FrameInsets(window->style, window->exStyle);
  int width = std::max(0, Width(window->rect) - insets.left - insets.right);
  int height = std::max(0, Height(window->rect) - insets.top - insets.bottom);
  return RECT{origin.x + insets.left, origin.y + insets.top, origin.x + insets.left + width,
              origin.y + insets.top + height};
}

// Stricter than IsWindowVisible: a minimized window, or one inside a minimized window, does not
// count as shown.
bool WindowLayer::IsShownOnScreen(const UiWindow* window) {
  for (; window; window = window->parent)
    if (!(window->style & WS_VISIBLE) || window->minimized) return false;
  return true;
}

bool WindowLayer::IsEnabledForInput(const UiWindow* window) {
  for (; window; window = window->parent)
    if (window->style & WS_DISABLED) return false;
  return true;
}

// Picks the highest shown top-level window under the point, then goes down one child level at a
// time, topmost child first. A disabled top-level window is itself returned, without looking at
// its children.
UiWindow* WindowLayer::DeepestWindowAt(POINT screen) {
  UiState& ui = Ui();
  UiWindow* found = nullptr;
  // The backend may know a different stacking from the one in topLevels, so its order is used when
  // there is a backend.
  const std::vector<UiWindow*> stacked =
      ui.backend ? ui.backend->StackingOrder(ui.topLevels) : ui.topLevels;
  for (auto it = stacked.rbegin(); it != stacked.rend() && !found; ++it) {
    RECT rect;
    GetWindowRect((*it)->handle, &rect);
    if (IsShownOnScreen(*it) && PtInRect(&rect, screen)) found = *it;
  }
  while (found && !(found->style & WS_DISABLED)) {
    RECT client = ClientRectOnScreen(found);
    UiWindow* next = nullptr;
    for (auto it = found->children.rbegin(); it != found->children.rend() && !next; ++it) {
      if (!((*it)->style & WS_VISIBLE)) continue;
      RECT rect = (*it)->rect;
      OffsetRect(&rect, client.left, client.top);
      // The point must also lie in the parent's client area, because the part of a child beyond it
      // is clipped.
      if (PtInRect(&rect, screen) && PtInRect(&client, screen)) next = *it;
    }
    // A disabled child still covers the siblings below it, so the search ends and the parent is
    // the answer.
    if (!next || (next->style & WS_DISABLED)) break;
    found = next;
  }
  return found;
}

// Returns 0 for an atom in place of a name, for extra bytes outside 0 to 40, and for a name
// already registered, compared as FindClass does.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName)) return 0;
  if (windowClass->cbWndExtra < 0 || windowClass->cbWndExtra > 40 || FindClass(windowClass->lpszClassName))
    return 0;
  auto record = std::make_unique<UiClass>();
  record->info = *windowClass;
  record->name = windowClass->lpszClassName;
  // Points at the record's own copy, since the caller's string need not outlive this call. The
  // record sits behind a unique_ptr, so the pointer holds when the class list grows.
  record->info.lpszClassName = record->name.c_str();
  record->info.lpszMenuName = nullptr;
  auto& classes = Ui().classes;
  classes.push_back(std::move(record));
  return static_cast<ATOM>(0xC000 + classes.size() - 1);
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* windowClass) {
  UiClass* found = FindClass(className);
  if (!found || !windowClass) return FALSE;
  *windowClass = found->info;
  return TRUE;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  UiClass* found = FindClass(className);
  if (!found) return FALSE;
  // Window records point at their class, so a class still in use is refused.
  for (auto& entry : Ui().windows)
    if (entry.second->windowClass == found) return FALSE;
  // The entry stays in the list because atoms are positions in it; erasing it would shift the
  // atoms of the classes after it.
  found->name.clear();
  return TRUE;
}

HINSTANCE GetModuleHandleW(LPCWSTR) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000)); }

// Registers, links and gives a surface to the record before the procedure hears anything, so calls
// made from within WM_NCCREATE already find the window. From then on each message may destroy it,
// hence the lookup after each one. Returns null if the window does not survive to the end.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  UiState& ui = Ui();
  UiClass* windowClass = FindClass(className);
  UiWindow* parentRecord = parent ? FindWindowRecord(parent) : nullptr;
  if (!windowClass || (parent && !parentRecord) || ((style & WS_CHILD) && !parentRecord)) return nullptr;

  // The first thread to create a window becomes the UI thread, unless one was already set.
  if (ui.thread.load() == std::thread::id()) ui.thread = std::this_thread::get_id();
  auto record = std::make_unique<UiWindow>();
  UiWindow* window = record.get();
  window->handle = reinterpret_cast<HWND>(ui.nextHandle);
  ui.nextHandle += 0x10;
  window->windowClass = windowClass;
  window->procedure = windowClass->info.lpfnWndProc;
  // Visibility is held back until the final ShowWindow, which then sees a real change from hidden
  // to shown and sends WM_SHOWWINDOW.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  // Extra bytes are kept in 8-byte slots, rounded up: 12 bytes take 2 slots.
  window->extraBytes.assign((windowClass->info.cbWndExtra + 7) / 8, 0);
  if (style & WS_CHILD) {
    window->parent = parentRecord;
    window->id = reinterpret_cast<LONG_PTR>(menu);
  } else {
    // A child given as the parent of a window without WS_CHILD is replaced by its top-level
    // window, so the owner starts out as a top-level one.
    window->owner = TopLevelOf(parentRecord);
  }
  // A default x makes y default as well, whatever the caller passed for y.
  if (x == CW_USEDEFAULT) x = y = (style & WS_CHILD) ? 0 : kDefaultX;
  if (width == CW_USEDEFAULT) {
    width = (style & WS_CHILD) ? 0 : kDefaultWidth;
    height = (style & WS_CHILD) ? 0 : kDefaultHeight;
  }
  if (!(style & WS_CHILD) && y == CW_USEDEFAULT) y = kDefaultY;
  // Must come after the defaults are filled in: CW_USEDEFAULT is a negative number and would
  // otherwise be limited to 0.
  LimitSize("CreateWindowExW", width, height);
  window->rect = RECT{x, y, x + width, y + height};
  HWND handle = window->handle;
  ui.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(record));
  {
    std::lock_guard<std::mutex> lock(ui.postLock);
    ui.postable.insert(handle);
  }
  LinkOnTop(window);
  ResizeSurface(window);
  if (!ui.backend->CreateNative(window)) {
    // The procedure has not been called yet, so the record is removed without any destroy
    // messages.
    Finish(window);
    return nullptr;
  }

  // Carries the position and size after defaults and limits, but the style as the caller gave it,
  // with WS_VISIBLE still in it.
  CREATESTRUCTW create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                       windowClass->name.c_str(), exStyle};
  // The procedure can refuse the window by answering 0 here, or -1 to WM_CREATE below.
  if (!CallWindowRecord(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    if (FindWindowRecord(handle)) DestroyWindow(handle);
    return nullptr;
  }
  if (!FindWindowRecord(handle) || CallWindowRecord(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    if (FindWindowRecord(handle)) DestroyWindow(handle);
    return nullptr;
  }
  if (!FindWindowRecord(handle)) return nullptr;
  RECT client;
  GetClientRect(handle, &client);
  CallWindowRecord(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  if (!FindWindowRecord(handle)) return nullptr;
  RECT clientOnScreen = ClientRectOnScreen(window);
  POINT origin{clientOnScreen.left, clientOnScreen.top};
  // WM_MOVE gives the client origin within the parent's client area for a child, and on the screen
  // otherwise.
  if (window->parent) ScreenToClient(window->parent->handle, &origin);
  CallWindowRecord(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!FindWindowRecord(handle)) return nullptr;
  // WS_MAXIMIZE shows the window even when WS_VISIBLE was not asked for.
  if (style & WS_MAXIMIZE)
    ShowWindow(handle, SW_SHOWMAXIMIZED);
  else if (style & WS_VISIBLE)
    ShowWindow(handle, SW_SHOW);
  return FindWindowRecord(handle) ? handle : nullptr;
}

// Takes the window out of use step by step: owned windows first, then capture, focus and
// activation, then hiding, and last the tree itself. Procedures run along the way, so the handle
// is checked again between steps.
BOOL DestroyWindow(HWND handle) {
  UiState& ui = Ui();
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  // A procedure may call DestroyWindow again for the same window while it is going; the mark ends
  // that recursion.
  if (window->destroying) return TRUE;
  window->destroying = true;
  // Handles are collected before any is destroyed, because each destruction changes topLevels.
  std::vector<HWND> owned;
  for (auto* other : ui.topLevels)
    if (other->owner == window) owned.push_back(other->handle);
  for (HWND other : owned) DestroyWindow(other);
  if (!FindWindowRecord(handle)) return TRUE;

  if (ui.capture && InSubtree(ui.capture, window)) ReleaseCapture();
  if (ui.focus && InSubtree(ui.focus, window)) {
    HWND lost = ui.focus;
    // Cleared before WM_KILLFOCUS is sent, so the procedure no longer finds the focus on the
    // window that is going.
    ui.focus = nullptr;
    if (UiWindow* record = FindWindowRecord(lost)) CallWindowRecord(record, WM_KILLFOCUS, 0, 0);
  }
  if (!FindWindowRecord(handle)) return TRUE;
  if (ui.active == handle) {
    ui.active = nullptr;
    // Activation passes to the owner only if the owner can be seen.
    if (window->owner && IsWindowVisible(window->owner->handle)) SetActiveWindow(window->owner->handle);
  }
  if (!FindWindowRecord(handle)) return TRUE;
  // Hidden directly, without WM_SHOWWINDOW, so the native side takes it off the screen before
  // WM_DESTROY is sent.
  window->style &= ~WS_VISIBLE;
  ui.backend->PlaceNative(window);
  DestroyTree(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) != nullptr; }

BOOL IsWindowVisible(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  for (; window; window = window->parent)
    if (!(window->style & WS_VISIBLE)) return FALSE;
  // The loop also ends at once for an unknown handle, so the second lookup tells that case from a
  // chain that is visible throughout.
  return FindWindowRecord(handle) ? TRUE : FALSE;
}

// Looks at the window's own bit only; IsEnabledForInput also takes the ancestors into account.
BOOL IsWindowEnabled(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  return window && !(window->style & WS_DISABLED);
}

BOOL IsChild(HWND parent, HWND handle) {
  UiWindow* root = FindWindowRecord(parent);
  UiWindow* window = FindWindowRecord(handle);
  if (!root || !window || root == window) return FALSE;
  return InSubtree(handle, root);
}

BOOL IsIconic(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  return window && window->minimized;
}

BOOL IsZoomed(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  return window && window->maximized;
}

HWND GetParent(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return nullptr;
  if (window->parent) return window->parent->handle;
  // Only a popup reports its owner here; other top-level windows give null even when they have
  // one. GetWindow with GW_OWNER gives the owner in either case.
  if ((window->style & WS_POPUP) && window->owner) return window->owner->handle;
  return nullptr;
}

// Moves the window to the top of the new parent's children, or of the top-level windows when the
// new parent is null. Its rect keeps its numbers and is now read relative to the new parent.
// Returns the former parent, with the desktop standing for none.
HWND SetParent(HWND handle, HWND newParent) {
  UiWindow* window = FindWindowRecord(handle);
  UiWindow* parent = newParent ? FindWindowRecord(newParent) : nullptr;
  if (!window || (newParent && !parent)) return nullptr;
  // Refuses the window itself or one of its descendants as the parent; such a cycle would make the
  // walks up the parent links endless.
  for (UiWindow* up = parent; up; up = up->parent)
    if (up == window) return nullptr;
  HWND previous = window->parent ? window->parent->handle : GetDesktopWindow();
  Unlink(window);
  window->parent = parent;
  if (parent) window->owner = nullptr;
  LinkOnTop(window);
  Ui().backend->PlaceNative(window);
  if (IsShownOnScreen(window)) InvalidateRect(handle, nullptr, TRUE);
  return previous;
}

// Lists run bottom to top while Win32 counts from the top, so first is the back and next is one
// index lower. In [A, B, C], C is first and the next after B is A. At either end the neighbour is
// null.
HWND GetWindow(HWND handle, UINT relation) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return nullptr;
  if (relation == GW_OWNER) return window->owner ? window->owner->handle : nullptr;
  if (relation == GW_CHILD) return window->children.empty() ? nullptr : window->children.back()->handle;
  auto& siblings = SiblingsOf(window);
  auto position = std::find(siblings.begin(), siblings.end(), window);
  std::size_t index = static_cast<std::size_t>(position - siblings.begin());
  switch (relation) {
    case GW_HWNDFIRST: return siblings.back()->handle;
    case GW_HWNDLAST: return siblings.front()->handle;
    case GW_HWNDNEXT: return index > 0 ? siblings[index - 1]->handle : nullptr;
    case GW_HWNDPREV: return index + 1 < siblings.size() ? siblings[index + 1]->handle : nullptr;
    default: return nullptr;
  }
}

HWND GetAncestor(HWND handle, UINT relation) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return nullptr;
  if (relation == GA_PARENT) return window->parent ? window->parent->handle : GetDesktopWindow();
  UiWindow* root = TopLevelOf(window);
  if (relation == GA_ROOTOWNER)
    while (root->owner) root = root->owner;
  return root->handle;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000)); }

// Returns whether the window was disabled before the call. If nothing changes, no WM_ENABLE is
// sent.
BOOL EnableWindow(HWND handle, BOOL enable) {
  UiState& ui = Ui();
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  BOOL wasDisabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable == !wasDisabled) return wasDisabled;
  if (enable) {
    window->style &= ~WS_DISABLED;
  } else {
    window->style |= WS_DISABLED;
    // A disabled window must not go on receiving input, so it gives up the capture, and the focus
    // if that lies anywhere in its subtree. Both may run procedures, hence the new lookup before
    // WM_ENABLE.
    if (ui.capture == handle) ReleaseCapture();
    if (ui.focus && InSubtree(ui.focus, window)) SetFocus(nullptr);
  }
  if (UiWindow* record = FindWindowRecord(handle)) CallWindowRecord(record, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWLP_USERDATA: return window->userData;
    case GWLP_ID: return window->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(GetModuleHandleW(nullptr));
    case GWLP_HWNDPARENT: {
      UiWindow* up = window->parent ? window->parent : window->owner;
      return up ? reinterpret_cast<LONG_PTR>(up->handle) : 0;
    }
    default:
      // Indexes from 0 up are byte offsets into the extra bytes and must be multiples of 8: offset
      // 8 is the second slot. Offsets that are misaligned or past the end give 0.
      if (index >= 0 && index % 8 == 0 && static_cast<std::size_t>(index / 8) < window->extraBytes.size())
        return window->extraBytes[index / 8];
      return 0;
  }
}

// Only stores the value: a changed style sends no message here and neither restacks nor repaints
// the window. Returns the old value, so a result of 0 can mean either failure or a former 0.
LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return 0;
  LONG_PTR previous = GetWindowLongPtrW(handle, index);
  switch (index) {
    case GWLP_WNDPROC: window->procedure = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: window->userData = value; break;
    case GWLP_ID: window->id = value; break;
    case GWL_STYLE: window->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: window->exStyle = static_cast<DWORD>(value); break;
    default:
      if (index >= 0 && index % 8 == 0 && static_cast<std::size_t>(index / 8) < window->extraBytes.size())
        window->extraBytes[index / 8] = value;
      else
        return 0;
  }
  return previous;
}

// The text goes through the window procedure rather than straight into the record, so a procedure
// can handle or refuse it. Reading the text and its length works the same way.
BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  return static_cast<BOOL>(CallWindowRecord(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextW(HWND handle, LPWSTR text, int capacity) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !text || capacity <= 0) return 0;
  return static_cast<int>(CallWindowRecord(window, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                           reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND handle) {
  UiWindow* window = FindWindowRecord(handle);
  return window ? static_cast<int>(CallWindowRecord(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

int GetClassNameW(HWND handle, LPWSTR name, int capacity) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !name || capacity <= 0) return 0;
  // Leaves room for the terminator: "Button" with a capacity of 4 gives "But" and returns 3.
  int count = std::min(static_cast<int>(window->windowClass->name.size()), capacity - 1);
  std::copy_n(window->windowClass->name.c_str(), count, name);
  name[count] = 0;
  return count;
}

// Sends WM_SHOWWINDOW only when visibility changes, then leaves the actual work to SetWindowPos.
// Returns whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND handle, int command) {
  UiState& ui = Ui();
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  BOOL wasVisible = (window->style & WS_VISIBLE) ? TRUE : FALSE;
  if (command == SW_HIDE) {
    if (!wasVisible) return FALSE;
    CallWindowRecord(window, WM_SHOWWINDOW, FALSE, 0);
    if (!FindWindowRecord(handle)) return wasVisible;
    SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return wasVisible;
  }
  bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE;
  UINT flags = SWP_NOZORDER | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
  if (!wasVisible) {
    CallWindowRecord(window, WM_SHOWWINDOW, TRUE, 0);
    if (!FindWindowRecord(handle)) return wasVisible;
  }
  if (command == SW_MAXIMIZE && !window->maximized) {
    // The rectangle is saved and the state set before SetWindowPos, so the procedure already finds
    // the window maximized while it handles the resulting messages.
    window->restoreRect = window->rect;
    window->maximized = true;
    window->minimized = false;
    window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    RECT rect = MaximizedRect(window);
    SetWindowPos(handle, nullptr, rect.left, rect.top, Width(rect), Height(rect), flags);
  } else if ((command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) &&
             !window->minimized) {
    window->minimized = true;
    window->style |= WS_MINIMIZE;
    // The rect is left alone when minimizing, so SetWindowPos sees no change of size and the
    // WM_SIZE for it is sent by hand below.
    SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (UiWindow* record = FindWindowRecord(handle)) CallWindowRecord(record, WM_SIZE, SIZE_MINIMIZED, 0);
    if (ui.active == handle) SetActiveWindow(window->owner ? window->owner->handle : nullptr);
  } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && (window->maximized || window->minimized)) {
    // A window minimized while maximized returns to the maximized state first; it takes a second
    // restore to reach restoreRect.
    bool wasMaximized = window->maximized && !window->minimized;
    window->minimized = false;
    window->style &= ~WS_MINIMIZE;
    if (wasMaximized) {
      window->maximized = false;
      window->style &= ~WS_MAXIMIZE;
      RECT rect = window->restoreRect;
      SetWindowPos(handle, nullptr, rect.left, rect.top, Width(rect), Height(rect), flags);
    } else {
      SetWindowPos(handle, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
      // Coming back from minimized changes no rect either, so WM_SIZE is again sent here, with the
      // kind that matches the state.
      if (UiWindow* record = FindWindowRecord(handle)) {
        RECT client;
        GetClientRect(handle, &client);
        CallWindowRecord(record, WM_SIZE, record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(client.right, client.bottom));
      }
    }
  } else {
    SetWindowPos(handle, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
  }
  return wasVisible;
}

// The common path for moving, sizing, stacking, showing and hiding. The procedure may first alter
// the request; then the record is updated, the surface and native window follow, the window is
// activated if allowed, and WM_WINDOWPOSCHANGED closes the sequence. Returns FALSE only if the
// window is unknown or disappears during the first message.
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  UiState& ui = Ui();
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return FALSE;
  WINDOWPOS position{handle, insertAfter, x, y, width, height, flags};
  // Unused coordinates are replaced by the current ones, so the procedure sees real values and the
  // rect below comes out unchanged.
  if (flags & SWP_NOMOVE) {
    position.x = window->rect.left;
    position.y = window->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    position.cx = Width(window->rect);
    position.cy = Height(window->rect);
  }
  CallWindowRecord(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
  if (!FindWindowRecord(handle)) return FALSE;
  // The procedure may have edited the position, so flags, place and size are taken from it, and
  // the size is limited only after that.
  flags = position.flags;
  LimitSize("SetWindowPos", position.cx, position.cy);
  RECT rect{position.x, position.y, position.x + position.cx, position.y + position.cy};
  bool moved = rect.left != window->rect.left || rect.top != window->rect.top;
  bool sized = Width(rect) != Width(window->rect) || Height(rect) != Height(window->rect);
  window->rect = rect;

  if (!(flags & SWP_NOZORDER)) {
    // The bit has to be right before LinkOnTop runs, because it decides on which side of the
    // topmost windows this one lands.
    if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
    UiWindow* after = FindWindowRecord(insertAfter);
    Unlink(window);
    auto& siblings = SiblingsOf(window);
    if (insertAfter == HWND_BOTTOM) {
      siblings.insert(siblings.begin(), window);
    } else if (after && after != window && SiblingsOf(after) == siblings) {
      // Inserting at the index of the other window puts this one directly below it: W after B in
      // [A, B, C] gives [A, W, B, C].
      siblings.insert(std::find(siblings.begin(), siblings.end(), after), window);
    } else {
      LinkOnTop(window);
    }
  }
  bool shown = false;
  if ((flags & SWP_SHOWWINDOW) && !(window->style & WS_VISIBLE)) {
    window->style |= WS_VISIBLE;
    window->shownTime = QueueTime();
    shown = true;
  }
  if ((flags & SWP_HIDEWINDOW) && (window->style & WS_VISIBLE)) {
    // Marked hidden before capture, focus and activation are given up, so procedures called on the
    // way already see it as hidden.
    window->style &= ~WS_VISIBLE;
    if (ui.capture && InSubtree(ui.capture, window)) ReleaseCapture();
    if (ui.focus && InSubtree(ui.focus, window)) SetFocus(nullptr);
    if (FindWindowRecord(handle) && ui.active == handle)
      SetActiveWindow(window->owner ? window->owner->handle : nullptr);
    if (!FindWindowRecord(handle)) return TRUE;
  }
  // The surface gets its new size before the native window is placed and the contents are
  // invalidated.
  if (sized) ResizeSurface(window);
  ui.backend->PlaceNative(window);
  if (sized || shown) InvalidateRect(handle, nullptr, TRUE);
  if (!(flags & SWP_NOACTIVATE) && !window->parent && (window->style & WS_VISIBLE) &&
      !(window->exStyle & WS_EX_NOACTIVATE))
    SetActiveWindow(handle);
  if (!FindWindowRecord(handle)) return TRUE;
  // Adds SWP_NOMOVE or SWP_NOSIZE when the rect did not in fact change, so the receiver can rely
  // on the flags.
  SendPositionChanged(window, flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE));
  return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(handle, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The stored rect of a child is relative to its parent's client area, so it is shifted by that
// area's place on the screen.
BOOL GetWindowRect(HWND handle, RECT* rect) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !rect) return FALSE;
  *rect = window->rect;
  if (window->parent) {
    RECT parent = ClientRectOnScreen(window->parent);
    OffsetRect(rect, parent.left, parent.top);
  }
  return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !rect) return FALSE;
  RECT client = ClientRectOnScreen(window);
  *rect = RECT{0, 0, Width(client), Height(client)};
  return TRUE;
}

// Turns a wanted client rectangle into a window rectangle: with WS_OVERLAPPEDWINDOW, (0, 0, 800,
// 600) becomes (-8, -31, 808, 608). The same insets are used by ClientRectOnScreen, so the two
// agree. The menu argument has no effect.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT insets = FrameInsets(style, exStyle);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !point) return FALSE;
  RECT client = ClientRectOnScreen(window);
  point->x += client.left;
  point->y += client.top;
  return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
  UiWindow* window = FindWindowRecord(handle);
  if (!window || !point) return FALSE;
  RECT client = ClientRectOnScreen(window);
  point->x -= client.left;
  point->y -= client.top;
  return TRUE;
}

// Maps the point (0, 0) once and adds the result to each point. From a client origin of (108, 131)
// to one of (8, 31) the offset is (100, 100). Null or the desktop means screen coordinates. The
// return value packs the offset, x in the low word and y in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT offset{0, 0};
  if (from && from != GetDesktopWindow()) ClientToScreen(from, &offset);
  if (to && to != GetDesktopWindow()) ScreenToClient(to, &offset);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += offset.x;
    points[i].y += offset.y;
  }
  return MAKELPARAM(offset.x, offset.y);
}

HWND WindowFromPoint(POINT point) {
  UiWindow* window = DeepestWindowAt(point);
  return window ? window->handle : nullptr;
}

// Looks at direct children only, topmost first; point and child rects share the parent's client
// coordinates, so nothing is converted. Outside the client area the result is null, and where no
// child matches it is the parent itself.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  UiWindow* window = FindWindowRecord(parent);
  if (!window) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!PtInRect(&client, point)) return nullptr;
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
    UiWindow* child = *it;
    if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
    if (PtInRect(&child->rect, point)) return child->handle;
  }
  return parent;
}

// Works out which border was dragged. An axis counts as sized when exactly one of its two sides
// moved; both moving means the window was shifted. From (0, 0, 100, 100) to (-10, 0, 100, 120)
// left and bottom moved, giving WMSZ_BOTTOMLEFT. With no sized axis the answer is
// WMSZ_BOTTOMRIGHT.
UINT WindowLayer::SizingEdge(const RECT& before, const RECT& after) {
  const bool left = after.left != before.left;
  const bool right = after.right != before.right;
  const bool top = after.top != before.top;
  const bool bottom = after.bottom != before.bottom;
  const bool horizontal = left != right;
  const bool vertical = top != bottom;
  if (vertical && horizontal) {
    if (top) return left ? WMSZ_TOPLEFT : WMSZ_TOPRIGHT;
    return left ? WMSZ_BOTTOMLEFT : WMSZ_BOTTOMRIGHT;
  }
  if (vertical) return top ? WMSZ_TOP : WMSZ_BOTTOM;
  if (horizontal) return left ? WMSZ_LEFT : WMSZ_RIGHT;
  return WMSZ_BOTTOMRIGHT;
}

void WindowLayer::BeginSizeMove(UiWindow* window) { CallWindowRecord(window, WM_ENTERSIZEMOVE, 0, 0); }

// One step of a border drag, between BeginSizeMove and EndSizeMove. The rectangle is passed by
// value because WM_SIZING lets the procedure change it, and the changed copy is what gets applied.
void WindowLayer::SizeMoveStep(UiWindow* window, UINT edge, RECT proposed) {
  HWND handle = window->handle;
  CallWindowRecord(window, WM_SIZING, edge, reinterpret_cast<LPARAM>(&proposed));
  if (!FindWindowRecord(handle)) return;
  POINT origin{proposed.left, proposed.top};
  // The proposal is in screen coordinates, while SetWindowPos expects a child's position relative
  // to its parent's client area.
  if (window->parent) ScreenToClient(window->parent->handle, &origin);
  SetWindowPos(handle, nullptr, origin.x, origin.y, Width(proposed), Height(proposed), SWP_NOZORDER | SWP_NOACTIVATE);
  if (UiWindow* record = FindWindowRecord(handle)) PaintNow(record, true);
}

void WindowLayer::EndSizeMove(UiWindow* window) { CallWindowRecord(window, WM_EXITSIZEMOVE, 0, 0); }
