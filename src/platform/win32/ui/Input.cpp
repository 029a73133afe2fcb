/*
 * Keeps the capture, the focus, the active window and the cursor in the shared state behind Ui(),
 * and sends the messages that a change of them calls for. SetFocus activates the top-level window
 * first, and SetActiveWindow takes the focus away from the window it leaves. Handlers run inside
 * these calls and may move the focus or destroy windows, so both functions store the new value
 * before sending and look at the state again before the next step. Cursor handles are addresses of
 * records that the state owns.
 */
#include <algorithm>
#include <cstring>

#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

constexpr UINT kDoubleClickTime = 500;
constexpr int kLargestCursor = 256;

// The handle is only compared with the owned records, so a stale or foreign one gives null.
UiCursor* FindCursor(HCURSOR handle) {
  for (auto& cursor : Ui().cursors)
    if (reinterpret_cast<HCURSOR>(cursor.get()) == handle) return cursor.get();
  return nullptr;
}

bool IsStandardCursor(int id) {
  static const int kIds[] = {IDC_ARROW,    IDC_IBEAM,  IDC_WAIT,   IDC_CROSS, IDC_UPARROW,
                             IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                             IDC_NO,       IDC_HAND,   IDC_APPSTARTING, IDC_HELP};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

HCURSOR AddCursor(std::unique_ptr<UiCursor> cursor) {
  UiState& ui = Ui();
  // The native cursor comes first: if it fails, the record dies here and no handle gets out.
  // Moving the unique_ptr into the list later does not move the record, so the handle stays good.
  if (!ui.backend->CreateNativeCursor(cursor.get())) return nullptr;
  HCURSOR handle = reinterpret_cast<HCURSOR>(cursor.get());
  ui.cursors.push_back(std::move(cursor));
  return handle;
}

void ShowCurrentCursor() {
  UiState& ui = Ui();
  // The backend gets null both when the count is below zero and when no cursor is set.
  ui.backend->ShowNativeCursor(ui.cursorCount >= 0 ? FindCursor(ui.cursor) : nullptr);
}

// The program as a whole gains or loses the activation: every top-level window hears of it.
void NotifyApplicationActivation(bool active) {
  // The handles are copied first, because a handler may open or close windows and so change the
  // list during the walk.
  std::vector<HWND> windows;
  for (auto* window : Ui().topLevels) windows.push_back(window->handle);
  for (HWND window : windows) SendMessageW(window, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// A capture held by a pop-up window grabs the pointer, so that a press outside every window
// of the program still reaches it; any other capture, or none, lets the pointer go.
void UpdatePointerGrab(HWND capture) {
  UiState& ui = Ui();
  if (!ui.backend) return;
  // What counts is the style of the top-level window, so a capture held by a child of a pop-up
  // grabs the pointer too.
  UiWindow* top = capture ? TopLevelOf(FindWindowRecord(capture)) : nullptr;
  if (top && (top->style & WS_POPUP)) {
    ui.backend->GrabPointer(top);
  } else {
    ui.backend->UngrabPointer();
  }
}

}  // namespace

HWND SetCapture(HWND window) {
  UiState& ui = Ui();
  HWND previous = ui.capture;
  if (!IsWindow(window)) return previous;
  ui.capture = window;
  UpdatePointerGrab(window);
  // Sent after the state has changed, so a handler that calls GetCapture already sees the new
  // holder. Setting the same window again sends nothing.
  if (previous && previous != window) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

BOOL ReleaseCapture() {
  UiState& ui = Ui();
  HWND previous = ui.capture;
  // Cleared before the message goes out: a handler that calls ReleaseCapture again finds no holder
  // and does not recurse.
  ui.capture = nullptr;
  if (previous) UpdatePointerGrab(nullptr);
  if (previous) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Ui().capture; }

// Ends a capture that would keep the mouse from a modal loop. A holder that is the loop's window
// or lies inside it is spared, and a null window spares none. The holder first gets WM_CANCELMODE
// to clean up by itself; a capture that is still set after that is released.
void CancelModeForModalLoop(HWND loopWindow) {
  HWND holder = Ui().capture;
  if (!holder) return;
  if (loopWindow && (holder == loopWindow || IsChild(loopWindow, holder))) return;
  SendMessageW(holder, WM_CANCELMODE, 0, 0);
  if (Ui().capture) ReleaseCapture();
}

HWND SetFocus(HWND window) {
  UiState& ui = Ui();
  HWND previous = ui.focus;
  if (window && !IsWindow(window)) return nullptr;
  if (window == previous) return previous;
  if (window) {
    UiWindow* top = TopLevelOf(FindWindowRecord(window));
    if (top->handle != ui.active) {
      SetActiveWindow(top->handle);
      // The activation ran handlers, which may have destroyed the window or already given it the
      // focus; in the second case its messages have been sent.
      if (!IsWindow(window)) return nullptr;
      if (ui.focus == window) return previous;
    }
  }
  // Read again instead of using the earlier value: the activation may already have taken the focus
  // from the old window and told it so, and it must not hear it twice.
  HWND losing = ui.focus;
  ui.focus = window;
  if (losing && IsWindow(losing)) SendMessageW(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus on; a window that no longer has it must not
  // be told that it does.
  if (window && ui.focus == window && IsWindow(window))
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(losing), 0);
  return previous;
}

HWND GetFocus() { return Ui().focus; }

HWND SetActiveWindow(HWND window) {
  UiState& ui = Ui();
  HWND previous = ui.active;
  if (window) {
    UiWindow* record = FindWindowRecord(window);
    if (!record) return nullptr;
    window = TopLevelOf(record)->handle;
  }
  if (window == previous) return previous;
  ui.active = window;
  // No active window before means the program as a whole was inactive. WM_ACTIVATEAPP goes out
  // ahead of WM_ACTIVATE when the program gains the activation and after it when the program loses
  // it.
  if (!previous) NotifyApplicationActivation(true);
  if (previous && IsWindow(previous)) SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  if (window && ui.active == window && IsWindow(window))
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  if (!window) NotifyApplicationActivation(false);
  // Focus does not stay in a window that is no longer active.
  if (ui.focus && previous && ui.active != previous) {
    UiWindow* focus = FindWindowRecord(ui.focus);
    // A handler may already have put the focus into the new window, so it is cleared only while it
    // still lies in the window left behind.
    if (focus && TopLevelOf(focus)->handle == previous) {
      HWND lost = ui.focus;
      ui.focus = nullptr;
      SendMessageW(lost, WM_KILLFOCUS, 0, 0);
    }
  }
  return previous;
}

HWND GetActiveWindow() { return Ui().active; }
HWND GetForegroundWindow() { return Ui().active; }

BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  SetActiveWindow(window);
  return TRUE;
}

// Reads the table that Fetch updates as it takes input from the queue, so the answer fits the
// message being handled and not the keyboard at this moment.
short GetKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  BYTE state = Ui().keys[key];
  // 0x8000 is the sign bit of a short, so a held key reads as negative; bit 0 is the toggle state.
  return static_cast<short>(((state & 0x80) ? 0x8000 : 0) | (state & 1));
}

// Reads the table that PushInput updates on arrival, which can run ahead of GetKeyState while
// input waits.
short GetAsyncKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  return static_cast<short>((Ui().asyncKeys[key] & 0x80) ? 0x8000 : 0);
}

UINT GetDoubleClickTime() { return kDoubleClickTime; }

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  if (!IsStandardCursor(id)) return nullptr;
  // Standard cursors are shared: each id gets one record on its first load, and later loads return
  // the same handle.
  for (auto& cursor : Ui().cursors)
    if (cursor->system == id) return reinterpret_cast<HCURSOR>(cursor.get());
  auto cursor = std::make_unique<UiCursor>();
  cursor->system = id;
  return AddCursor(std::move(cursor));
}

HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andMask, const void* xorMask) {
  if (!andMask || !xorMask || width <= 0 || height <= 0 || width > kLargestCursor || height > kLargestCursor ||
      hotX < 0 || hotY < 0 || hotX >= width || hotY >= height)
    return nullptr;
  // Rows are padded to whole 16-bit words, as monochrome bitmaps are.
  std::size_t sourceRow = static_cast<std::size_t>((width + 15) / 16 * 2);
  // The copy drops the padding: a width of 20 has 4 bytes in a source row and 3 in a kept one.
  std::size_t row = static_cast<std::size_t>((width + 7) / 8);
  auto cursor = std::make_unique<UiCursor>();
  cursor->hotX = hotX;
  cursor->hotY = hotY;
  cursor->width = width;
  cursor->height = height;
  cursor->andMask.resize(row * height);
  cursor->xorMask.resize(row * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&cursor->andMask[y * row], static_cast<const BYTE*>(andMask) + y * sourceRow, row);
    std::memcpy(&cursor->xorMask[y * row], static_cast<const BYTE*>(xorMask) + y * sourceRow, row);
  }
  return AddCursor(std::move(cursor));
}

HCURSOR CreateCursorFromMasks(int hotX, int hotY, int width, int height, const BYTE* andMask, std::size_t andBytes,
                              const BYTE* xorMask, std::size_t xorBytes) {
  if (width <= 0 || height <= 0 || width > kLargestCursor || height > kLargestCursor) return nullptr;
  // CreateCursor gets no lengths and reads this many bytes from each mask, so they are checked
  // here: 32 by 32 needs 4 * 32 = 128.
  std::size_t needed = static_cast<std::size_t>((width + 15) / 16 * 2) * static_cast<std::size_t>(height);
  if (andBytes < needed || xorBytes < needed) return nullptr;
  return CreateCursor(nullptr, hotX, hotY, width, height, andMask, xorMask);
}

BOOL DestroyCursor(HCURSOR handle) {
  UiState& ui = Ui();
  UiCursor* cursor = FindCursor(handle);
  // A standard cursor reports success but stays, since other callers of LoadCursorW hold the same
  // handle; an unknown handle gives FALSE.
  if (!cursor || cursor->system) return cursor ? TRUE : FALSE;
  if (ui.cursor == handle) {
    // The cursor leaves the screen before its native side and its record are destroyed.
    ui.cursor = nullptr;
    ShowCurrentCursor();
  }
  ui.backend->DestroyNativeCursor(cursor);
  ui.cursors.erase(std::find_if(ui.cursors.begin(), ui.cursors.end(),
                                [cursor](const std::unique_ptr<UiCursor>& entry) { return entry.get() == cursor; }));
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  UiState& ui = Ui();
  HCURSOR previous = ui.cursor;
  // Null is accepted and shows no cursor; an unknown handle changes nothing.
  if (cursor && !FindCursor(cursor)) return previous;
  ui.cursor = cursor;
  if (cursor != previous) ShowCurrentCursor();
  return previous;
}

HCURSOR GetCursor() { return Ui().cursor; }

int ShowCursor(BOOL show) {
  UiState& ui = Ui();
  bool wasShown = ui.cursorCount >= 0;
  ui.cursorCount += show ? 1 : -1;
  // The backend hears only of a crossing between -1 and 0. After two hides from 0 the count is -2:
  // the first show gives -1 and changes nothing, the second gives 0 and brings the cursor back.
  if (wasShown != (ui.cursorCount >= 0)) ShowCurrentCursor();
  return ui.cursorCount;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = Ui().cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  UiState& ui = Ui();
  ui.backend->WarpPointer(POINT{x, y});
  // The move is also queued as input, so the stored position follows and the window there can get
  // its WM_MOUSEMOVE.
  UiInput move;
  move.kind = UiInput::Kind::Move;
  move.point = POINT{x, y};
  PushInput(move);
  return TRUE;
}

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
  // Icons are handles the window keeps and gives back; the screen shows none of them.
  return IS_INTRESOURCE(name) ? reinterpret_cast<HICON>(const_cast<WCHAR*>(name)) : nullptr;
}
