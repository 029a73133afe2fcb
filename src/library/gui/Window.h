#pragma once
// A toolkit window as the rest of the program sees it: key-up, wheel and focus input, a
// modal run, a shortcut context and its own commands. The window system gives it controls,
// drawing and a host window; until then a window records the input it was given.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/CoreClass.h"

namespace QEL {

class Control;

struct WindowInput {
  enum Kind : std::int32_t { KeyUp, MouseWheel, GotFocus, LostFocus };
  Kind kind = KeyUp;
  // Key-up: key code, extended flag, virtual key. Wheel: mouse flags, x, y, delta.
  std::int32_t values[4] = {};
};

class Window : public CoreClass {
 public:
  // The class id of the 3D view windows, the targets of view shortcuts.
  static constexpr std::int32_t kViewClassId = 0x800;
  // What a modal run answers when the user closed the window.
  static constexpr std::int32_t kClosedByUser = 2;

  Window() = default;
  ~Window() override = default;

  String GetClassName() const override { return u"Window"; }

  // True when the window handled the key.
  virtual bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey);
  virtual void OnMouseWheel(std::int32_t mouseFlags, std::int32_t x, std::int32_t y, std::int32_t delta);
  virtual void OnGotFocus();
  virtual void OnLostFocus();
  // The control that takes the keys; null ends the editing of the one that had them.
  virtual void SetFocusControl(Control* control) { focusControl = control; }
  Control* GetFocusControl() const { return focusControl; }
  virtual std::int32_t RunModal();
  virtual bool OnWindowCommand(std::int32_t commandId);

  std::int32_t GetShortcutContext() const { return shortcutContext; }
  void SetShortcutContext(std::int32_t context) { shortcutContext = context; }

  const Array<WindowInput>& GetInputs() const { return inputs; }

 private:
  void Record(WindowInput::Kind kind, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

  std::int32_t shortcutContext = 0;
  Control* focusControl = nullptr;
  Array<WindowInput> inputs;
};

// Windows mouse-key bits (MK_*) as toolkit mouse flags: 1 left, 2 right, 4 middle button,
// 0x10 Ctrl, 0x20 Shift.
std::int32_t ConvertMouseKeyFlags(std::uint32_t keys);

}  // namespace QEL
