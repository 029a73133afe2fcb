#pragma once
// What a screen gives the window layer: native windows for the layer's records, presentation of back
// buffers, cursors, the clipboard, monitors, a clock and a wait for input. The virtual screen and X11
// implement it; everything above is shared.
#include <string>
#include <vector>

#include "platform/win32/ui/WindowState.h"

namespace WindowLayer {

class UiBackend {
 public:
  virtual ~UiBackend() = default;

  virtual DWORD Now() = 0;
  virtual std::vector<UiMonitor> Monitors() = 0;

  virtual bool CreateNative(UiWindow* window) = 0;
  virtual void DestroyNative(UiWindow* window) = 0;
  // Position, size, parent, visibility or title changed.
  virtual void PlaceNative(UiWindow* window) = 0;
  virtual void Present(UiWindow* window, const RECT& area) = 0;
  // Shows again what windows that were uncovered since the last look at the queue hold,
  // before a paint that may take long. Nothing to do where no window is ever uncovered.
  virtual void ShowExposed() {}
  // The native window (an X11 Window) and the connection it lives on; null on the virtual screen.
  virtual void* NativeHandle(UiWindow* window) = 0;
  virtual void* NativeDisplay() = 0;
  // The top-level windows bottom first, as the screen stacks them; a window manager may have
  // raised windows behind the layer's back. The layer's own order where the screen keeps none.
  virtual std::vector<UiWindow*> StackingOrder(const std::vector<UiWindow*>& topLevels) { return topLevels; }
  // The icon the window manager shows for a top-level window: 0xAARRGGBB rows, top row first; empty for none.
  virtual void SetNativeIcon(UiWindow* window, int width, int height, const std::vector<std::uint32_t>& argb) = 0;

  virtual bool CreateNativeCursor(UiCursor* cursor) = 0;
  virtual void DestroyNativeCursor(UiCursor* cursor) = 0;
  // Null hides the cursor.
  virtual void ShowNativeCursor(UiCursor* cursor) = 0;
  virtual void WarpPointer(POINT point) = 0;
  // While a pop-up holds the capture every pointer event of the display goes to the program,
  // as it does on the system whose capture this stands in for; the window's own events keep
  // their window (owner events). Nothing to do where every event is the program's anyway.
  virtual void GrabPointer(UiWindow* /*window*/) {}
  virtual void UngrabPointer() {}

  // Empty text leaves the clipboard without text.
  virtual bool SetClipboardText(const std::u16string& text) = 0;
  virtual bool GetClipboardText(std::u16string* text) = 0;

  // Takes native events into the layer; waits up to timeout milliseconds (-1: no limit) for one or for
  // the queue's wake-up descriptor to become readable.
  virtual void Wait(int timeout, int wakeFd) = 0;
  // Whether a wait can bring input that is not queued yet. Only a test gives the virtual
  // screen input, and it cannot while the program waits.
  virtual bool InputArrivesWhileWaiting() { return true; }
};

// The backend chosen for this process: the virtual screen when VANTOR_SCREEN is "virtual" or
// when no DISPLAY is set and VANTOR_SCREEN is not "x11", else x11. When x11 is chosen and
// its display cannot be used, the display's name and the reason go to standard error and the
// process ends with status 1.
std::unique_ptr<UiBackend> MakeUiBackend();
std::unique_ptr<UiBackend> MakeVirtualBackend();
// Null, with the reason in error, when the display cannot be opened or shows no 24-bit colour.
std::unique_ptr<UiBackend> MakeX11Backend(std::string* error);

}  // namespace WindowLayer
