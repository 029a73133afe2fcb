#pragma once
// A child native window laid over one control of its parent window, so that the control
// draws into a native window of its own while it stays in the parent's control list and
// keeps the mouse. The viewport itself never paints.
#include "library/core/Rect.h"
#include "library/gui/Window.h"

namespace QEL {

class WindowViewport : public Window {
 public:
  static constexpr std::int32_t kWindowId = 0x1000;

  // The rectangle is in the parent frame's client coordinates.
  WindowViewport(Frame* parentFrame, const RectInt& rect);
  // The window it lies over lets go of it.
  ~WindowViewport() override;

 private:
  Window* owner;
};

}  // namespace QEL
