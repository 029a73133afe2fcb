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
  enum Kind : std::int32_t { KeyUp, MouseWheel, GotFocus, LostFocus, KeyDown };
  Kind kind = KeyUp;
  // Key-up: key code, extended flag, virtual key. Wheel: mouse flags, x, y, delta.
  // Key-down: key code, character (-1 none), extended flag.
  std::int32_t values[4] = {};
};

class Window : public CoreClass {
 public:
  // The class id of the 3D view windows, the targets of view shortcuts.
  static constexpr std::int32_t kViewClassId = 0x800;
  // What a modal run answers when the user closed the window.
  static constexpr std::int32_t kClosedByUser = 2;

  // Told, with its context, of every window whose destruction begins, so that whoever
  // keeps its address (the keyboard focus, the last active view) lets go of it; null
  // tells nobody.
  using DestroyHook = void (*)(void* context, Window* window);
  static void SetDestroyHook(DestroyHook hook, void* context);

  Window() = default;
  ~Window() override;

  String GetClassName() const override { return u"Window"; }

  // True when the window handled the key.
  virtual bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended);
  virtual bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey);
  virtual void OnMouseWheel(std::int32_t mouseFlags, std::int32_t x, std::int32_t y, std::int32_t delta);
  virtual void OnGotFocus();
  virtual void OnLostFocus();
  // The control that takes the keys; null ends the editing of the one that had them.
  virtual void SetFocusControl(Control* control) { focusControl = control; }
  Control* GetFocusControl() const { return focusControl; }
  virtual std::int32_t RunModal();
  // The window answers its own commands 0xF000-0xF011; every other id, with the caller's
  // default, goes to the program's command handler (see SetCommandForwarder). True when the
  // window or the handler took the command.
  virtual bool IsCommandEnabled(std::int32_t commandId, bool defaultEnabled);
  virtual bool IsCommandChecked(std::int32_t commandId, bool defaultChecked);
  virtual bool OnWindowCommand(std::int32_t commandId);
  // The filtered 3-D mouse motion (mode 0 or 1; tx, ty, tz, rx, ry, rz) and its buttons 0 and
  // 1, which a 3D view window acts on; other windows ignore them.
  virtual void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]);
  virtual void OnSpaceMouseButton(std::int32_t button);

  // Where the commands that no window handles go; the application installs its handler.
  // Without one they end at the window.
  struct CommandForwarder {
    bool (*isEnabled)(std::int32_t commandId, bool defaultEnabled);
    bool (*isChecked)(std::int32_t commandId, bool defaultChecked);
    void (*execute)(std::int32_t commandId);
  };
  static void SetCommandForwarder(const CommandForwarder* forwarder);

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
