#pragma once
// A toolkit window that records the keyboard, wheel and focus input it was given, in order.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/Window.h"

namespace QEL {

struct WindowInput {
  enum Kind : std::int32_t { KeyUp, MouseWheel, GotFocus, LostFocus, KeyDown };
  Kind kind = KeyUp;
  // Key-up: key code, extended flag, virtual key. Wheel: mouse flags, x, y, delta.
  // Key-down: key code, character (-1 none), extended flag.
  std::int32_t values[4] = {};
};

class InputRecordingWindow : public Window {
 public:
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) override {
    Record(WindowInput::KeyDown, keyCode, character, extended ? 1 : 0, 0);
    return Window::OnKeyDown(keyCode, character, extended);
  }
  bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) override {
    Record(WindowInput::KeyUp, keyCode, extended ? 1 : 0, virtualKey, 0);
    return Window::OnKeyUp(keyCode, extended, virtualKey);
  }
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override {
    Record(WindowInput::MouseWheel, flags, point.x, point.y, delta);
    return Window::OnMouseWheel(flags, point, delta);
  }
  void OnFocusGot() override {
    Record(WindowInput::GotFocus, 0, 0, 0, 0);
    Window::OnFocusGot();
  }
  void OnFocusLost() override {
    Record(WindowInput::LostFocus, 0, 0, 0, 0);
    Window::OnFocusLost();
  }

  const Array<WindowInput>& GetInputs() const { return inputs; }

 private:
  void Record(WindowInput::Kind kind, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    WindowInput input;
    input.kind = kind;
    input.values[0] = a;
    input.values[1] = b;
    input.values[2] = c;
    input.values[3] = d;
    inputs.Add(input);
  }

  Array<WindowInput> inputs;
};

}  // namespace QEL
