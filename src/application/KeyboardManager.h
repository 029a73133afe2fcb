#pragma once
// Own key codes 0-91 and their Windows virtual keys, and the keyboard service that takes
// every key-down. Shortcut lookup and the routing to windows come with the application
// services; until then the manager keeps the focus window, records the key-downs it was
// given and consumes none.
#include <cstdint>

#include "library/core/Array.h"

namespace QEL {

class Window;

constexpr std::int32_t kKeyCodeCount = 92;
constexpr std::int32_t kKeyShift = 1;
constexpr std::int32_t kKeyControl = 2;

// The virtual key of an own code; -1 for 0 and for codes outside 1-91.
std::int32_t GetVirtualKey(std::int32_t keyCode);
// The first own code whose virtual key is the given one; 0 when none is.
std::int32_t GetKeyCode(std::int32_t virtualKey);

struct KeyDown {
  std::int32_t keyCode = 0;
  std::int32_t character = -1;
  bool extended = false;
};

class KeyboardManager {
 public:
  // True when the key was consumed. The character is -1 when the key produced none.
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended);

  Window* GetFocusWindow() const { return focusWindow; }
  Window* GetPreviousFocusWindow() const { return previousFocusWindow; }
  void SetFocusWindow(Window* window);
  const Array<KeyDown>& GetKeyDowns() const { return keyDowns; }

 private:
  Window* focusWindow = nullptr;
  Window* previousFocusWindow = nullptr;
  Array<KeyDown> keyDowns;
};

}  // namespace QEL
