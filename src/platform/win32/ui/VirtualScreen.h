#pragma once
// The test side of the virtual screen: input as a user would give it, a clock that moves only when told,
// and what the windows drew and received. Reset switches the process to the virtual screen.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ui/User.h"

class VirtualScreen {
 public:
  // Destroys every window and starts on a fresh virtual screen: two 1920x1080 monitors side by side, the
  // primary one's work area above a 40-pixel task bar; the clock at 0; no keys down; the pointer at (0, 0).
  static void Reset();

  static void AdvanceClock(DWORD milliseconds);
  static DWORD Clock();

  // Input, queued as the system queues it; screen coordinates. Buttons: 0 left, 1 right, 2 middle.
  static void MouseMove(int x, int y);
  static void MouseButton(int button, bool down);
  static void MouseWheel(int delta);
  // Left and right modifiers by their own codes (VK_LSHIFT ...); the character 0 means the US layout's.
  static void Key(int virtualKey, bool down, WCHAR character = 0);

  // The user drags a border (a WMSZ edge) of a window until it has the proposed screen rectangle.
  static void DragBorder(HWND window, UINT edge, const RECT& proposed);
  // The same through each of the rectangles in turn, without letting go in between.
  static void DragBorder(HWND window, UINT edge, const std::vector<RECT>& steps);

  // Takes and dispatches every waiting message as a message loop would (with TranslateMessage), without
  // waiting; the count dispatched.
  static int Pump();

  // 0x00RRGGBB of the window's back buffer at a client point, or 0xFFFFFFFF outside it.
  static DWORD Pixel(HWND window, int x, int y);
  // How often the window's back buffer has been shown on the screen.
  static int PresentCount(HWND window);
  // The cursor on the screen: null while hidden.
  static HCURSOR ShownCursor();

  // Every message delivered to a window procedure from now on, in order.
  static void StartRecording();
  static std::vector<MSG> StopRecording();
  // The text of every message box shown during the last recording, in order.
  static std::vector<std::u16string> RecordedBoxTexts();
};
