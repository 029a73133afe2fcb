#pragma once
// Own key codes 0-91 with their Windows virtual keys and names, the modifier tests, and
// the keyboard service that takes every key-down: the focused window sees it first, then
// the shortcuts of the focused window's context and of the global contexts, and a found
// command goes to the window that owns its context.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class Library;
class Window;

constexpr std::int32_t kKeyCodeCount = 92;
constexpr std::int32_t kKeyShift = 1;
constexpr std::int32_t kKeyControl = 2;
constexpr std::int32_t kKeyEscape = 3;
constexpr std::int32_t kKeySpace = 7;
constexpr std::int32_t kKeyDelete = 17;
constexpr std::int32_t kKeySemicolon = 81;
constexpr std::int32_t kKeyPlus = 82;
constexpr std::int32_t kKeyComma = 83;
constexpr std::int32_t kKeyMinus = 84;
constexpr std::int32_t kKeyPeriod = 85;
constexpr std::int32_t kKeyLeftBracket = 88;
constexpr std::int32_t kKeyRightBracket = 90;
constexpr std::int32_t kKeyApostrophe = 91;

// The own code of a digit or a capital letter, and of function key Fn.
constexpr std::int32_t KeyCodeOf(char c) { return c <= '9' ? 18 + (c - '0') : 28 + (c - 'A'); }
constexpr std::int32_t KeyCodeOfF(std::int32_t n) { return 68 + n; }

// The virtual key of an own code; -1 for 0 and for codes outside 1-91.
std::int32_t GetVirtualKey(std::int32_t keyCode);
// The name shortcut texts and menus show; " " for 0 and for codes outside 1-91.
String GetKeyName(std::int32_t keyCode);
// The first own code whose virtual key is the given one; 0 when none is.
std::int32_t GetKeyCode(std::int32_t virtualKey);

// Either the left or the right key is down, as of the message being processed.
bool IsShiftKeyDown();
bool IsControlKeyDown();
bool IsMenuKeyDown();

class KeyboardManager {
 public:
  // The core object whose docking drag Escape cancels and whose last active view the
  // view shortcuts reach.
  explicit KeyboardManager(Library& library) : library(library) {}
  KeyboardManager(const KeyboardManager&) = delete;
  KeyboardManager& operator=(const KeyboardManager&) = delete;

  // True when the key was consumed, which is every key-down but an unhandled Shift or
  // Control. The character is -1 when the key produced none.
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended);

  // False, with nothing changed, when the window already has the focus. A 3D view window
  // that gets the focus becomes the core object's last active view.
  bool SetFocusWindow(Window* window);
  // The window is being destroyed: neither focus field nor the last active view keeps it.
  void ForgetWindow(const Window* window);

  Window* GetFocusWindow() const { return focusWindow; }
  Window* GetPreviousFocusWindow() const { return previousFocusWindow; }
  void ClearPreviousFocusWindow() { previousFocusWindow = nullptr; }

 private:
  Library& library;
  Window* focusWindow = nullptr;
  Window* previousFocusWindow = nullptr;
};

}  // namespace QEL
