#pragma once
// The layer's own records behind the handles: classes, windows, timers, the queue and the input state.
// Only the layer's sources include this.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/win32/ui/User.h"

namespace WindowLayer {

class UiBackend;

struct UiClass {
  WNDCLASSEXW info{};
  std::u16string name;
};

struct UiWindow {
  HWND handle = nullptr;
  UiClass* windowClass = nullptr;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  UiWindow* parent = nullptr;
  UiWindow* owner = nullptr;
  // Bottom of the Z order first.
  std::vector<UiWindow*> children;
  // The window rectangle in its parent's client coordinates (the screen's for a top-level window).
  RECT rect{};
  bool maximized = false;
  bool minimized = false;
  RECT restoreRect{};
  std::u16string text;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  std::vector<LONG_PTR> extraBytes;

  // The back buffer: BGRA rows of the client size, top row first.
  std::vector<std::uint32_t> pixels;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  RECT update{};
  bool hasUpdate = false;
  bool updateErase = false;
  bool painting = false;

  // Calls into the window's procedure that have not returned yet; the record outlives them.
  int calls = 0;
  bool destroying = false;
  bool destroyed = false;
  void* native = nullptr;
  // Another layer (the renderer) draws into the native window, so the back buffer may not show what is there.
  bool nativeShared = false;
  // The queue time at which the window last became visible: input made before it was aimed at
  // what the screen showed then.
  DWORD shownTime = 0;
};

struct UiTimer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  DWORD due = 0;
  TIMERPROC procedure = nullptr;
};

struct UiCursor {
  int system = 0;  // an IDC_ number, or 0 for a cursor made from masks
  int hotX = 0;
  int hotY = 0;
  int width = 0;
  int height = 0;
  std::vector<BYTE> andMask;  // one bit a pixel, rows of (width + 7) / 8 bytes, top row first
  std::vector<BYTE> xorMask;
  void* native = nullptr;
};

struct UiMonitor {
  RECT area{};
  RECT work{};
  bool primary = false;
};

// One raw input event as the backend or a test delivers it; screen coordinates.
struct UiInput {
  enum class Kind { Move, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp };
  Kind kind = Kind::Move;
  POINT point{};
  int button = 0;  // 0 left, 1 right, 2 middle
  int delta = 0;
  int key = 0;  // a virtual key; left and right modifiers by their own codes
  WCHAR character = 0;
  DWORD time = 0;
};

// An input event turned into the message it makes, waiting to be taken.
struct UiInputMessage {
  MSG message{};
  UiInput input;
};

// A message another thread sends; that thread waits until the user-interface thread has answered it.
struct UiSentMessage {
  MSG message{};
  LRESULT result = 0;
  bool done = false;
};

struct UiState {
  std::unique_ptr<UiBackend> backend;
  std::uintptr_t nextHandle = 0x10010;
  std::unordered_map<std::uintptr_t, std::unique_ptr<UiWindow>> windows;
  // Destroyed windows whose procedure is still being called.
  std::vector<std::unique_ptr<UiWindow>> retired;
  // Back buffers of windows gone or resized, kept so that a rebuilt layout does not fault in fresh pages.
  std::vector<std::vector<std::uint32_t>> spareSurfaces;
  // Top-level windows, bottom of the Z order first.
  std::vector<UiWindow*> topLevels;
  std::vector<std::unique_ptr<UiClass>> classes;
  std::vector<std::u16string> registeredMessages;

  // The thread windows belong to: the one that made the first window.
  std::atomic<std::thread::id> thread;
  // Posted and sent messages and the wake-up: the only part other threads touch.
  std::mutex postLock;
  std::condition_variable answered;
  std::deque<MSG> posted;
  std::deque<UiSentMessage*> sent;
  // The handles of live windows, so that a posting thread learns its target is gone.
  std::unordered_set<HWND> postable;
  bool quit = false;
  int quitCode = 0;
  int wakeFd = -1;

  std::deque<UiInput> input;
  std::deque<UiInputMessage> translated;
  std::vector<UiTimer> timers;

  HWND capture = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  BYTE keys[256]{};
  BYTE asyncKeys[256]{};
  POINT cursorPos{};
  MSG current{};
  UINT_PTR nextThreadTimer = 0x7FF0;
  WCHAR lastKeyCharacter = 0;
  LPARAM lastKeyLParam = 0;

  // Presses taken away from a window that was not on the screen when they were made; their
  // releases follow them.
  bool droppedPress[3] = {false, false, false};
  int clickButton = -1;
  HWND clickWindow = nullptr;
  DWORD clickTime = 0;
  POINT clickPoint{};

  std::vector<std::unique_ptr<UiCursor>> cursors;
  HCURSOR cursor = nullptr;
  int cursorCount = 0;

  bool clipboardOpen = false;
  HWND clipboardOwner = nullptr;
  HGLOBAL clipboardText = nullptr;

  bool recording = false;
  std::vector<MSG> recorded;
  std::vector<std::u16string> recordedBoxTexts;
};

// The layer's state, made with its backend on first use.
UiState& Ui();
// The same, made on the virtual screen if it is made now, so that a switch to the virtual
// screen never connects to a display first.
UiState& VirtualUi();
UiWindow* FindWindowRecord(HWND window);
// Calls the window's procedure; the record stays valid across the call even if the window is destroyed.
LRESULT CallWindowRecord(UiWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
void ReleaseRetiredWindows();

UiWindow* TopLevelOf(UiWindow* window);
RECT FrameInsets(DWORD style, DWORD exStyle);
// The client area in screen coordinates.
RECT ClientRectOnScreen(const UiWindow* window);
bool IsShownOnScreen(const UiWindow* window);
bool IsEnabledForInput(const UiWindow* window);
UiWindow* DeepestWindowAt(POINT screen);
void ResizeSurface(UiWindow* window);
// Hands the back buffer of a window that is going away to later surfaces.
void ReleaseSurface(UiWindow* window);
void PresentWindow(UiWindow* window, const RECT& area);
// Before a window with something to paint paints: what the screen uncovered meanwhile is
// shown again first, so that a long paint does not leave a closed menu on the screen.
void ShowExposedFirst(UiWindow* window);
void PaintNow(UiWindow* window, bool children);
void ForgetWindowInput(UiWindow* window);
// A press on the caption of a top-level window at the screen point: the window follows the
// pointer until the left button is released, or goes back where it was on Escape.
void InteractiveMove(UiWindow* window, POINT press);
void WakeQueue();
DWORD QueueTime();
void PushInput(const UiInput& input);
// A border drag, for a screen whose drags arrive as a run of sizes: WM_ENTERSIZEMOVE once,
// then WM_SIZING and the size for each step, WM_EXITSIZEMOVE when the drag is over. A step may
// destroy the window.
void BeginSizeMove(UiWindow* window);
void SizeMoveStep(UiWindow* window, UINT edge, RECT proposed);
void EndSizeMove(UiWindow* window);
// The WMSZ_ edge a resize from one outer rectangle to the other was dragged by, from the
// sides that moved; the bottom-right corner when none did.
UINT SizingEdge(const RECT& before, const RECT& after);

}  // namespace WindowLayer
