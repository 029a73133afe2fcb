#include "application/KeyboardManager.h"

#include "library/gui/Window.h"

namespace QEL {

namespace {

struct KeyRange {
  std::int32_t firstCode;
  std::int32_t firstVirtualKey;
  std::int32_t count;
};

constexpr KeyRange kKeyRanges[] = {
    {1, 16, 2},    {3, 27, 1},    {4, 13, 1},   {5, 8, 2},    {7, 32, 9},  {16, 45, 2},  {18, 48, 10},
    {28, 65, 26},  {54, 96, 12},  {66, 109, 3}, {69, 112, 12}, {81, 186, 7}, {88, 219, 4},
};

}  // namespace

std::int32_t GetVirtualKey(std::int32_t keyCode) {
  for (const KeyRange& range : kKeyRanges) {
    if (keyCode >= range.firstCode && keyCode < range.firstCode + range.count) {
      return range.firstVirtualKey + (keyCode - range.firstCode);
    }
  }
  return -1;
}

std::int32_t GetKeyCode(std::int32_t virtualKey) {
  for (std::int32_t code = 0; code < kKeyCodeCount; ++code) {
    if (GetVirtualKey(code) == virtualKey) return code;
  }
  return 0;
}

bool KeyboardManager::OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) {
  keyDowns.Add(KeyDown{keyCode, character, extended});
  return false;
}

void KeyboardManager::SetFocusWindow(Window* window) {
  if (window == focusWindow) return;
  previousFocusWindow = focusWindow;
  focusWindow = window;
  if (previousFocusWindow) previousFocusWindow->OnLostFocus();
  if (focusWindow) focusWindow->OnGotFocus();
}

}  // namespace QEL
