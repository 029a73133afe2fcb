#include "library/gui/Window.h"

#include "platform/win32/ui/User.h"

namespace QEL {

bool Window::OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) {
  Record(WindowInput::KeyUp, keyCode, extended ? 1 : 0, virtualKey, 0);
  return false;
}

void Window::OnMouseWheel(std::int32_t mouseFlags, std::int32_t x, std::int32_t y, std::int32_t delta) {
  Record(WindowInput::MouseWheel, mouseFlags, x, y, delta);
}

void Window::OnGotFocus() { Record(WindowInput::GotFocus, 0, 0, 0, 0); }

void Window::OnLostFocus() { Record(WindowInput::LostFocus, 0, 0, 0, 0); }

std::int32_t Window::RunModal() { return kClosedByUser; }

bool Window::OnWindowCommand(std::int32_t) { return false; }

void Window::Record(WindowInput::Kind kind, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  WindowInput input;
  input.kind = kind;
  input.values[0] = a;
  input.values[1] = b;
  input.values[2] = c;
  input.values[3] = d;
  inputs.Add(input);
}

std::int32_t ConvertMouseKeyFlags(std::uint32_t keys) {
  std::int32_t flags = 0;
  if (keys & MK_LBUTTON) flags |= 1;
  if (keys & MK_RBUTTON) flags |= 2;
  if (keys & MK_MBUTTON) flags |= 4;
  if (keys & MK_CONTROL) flags |= 0x10;
  if (keys & MK_SHIFT) flags |= 0x20;
  return flags;
}

}  // namespace QEL
