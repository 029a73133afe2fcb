#pragma once
// The notice shown while an effect compiles: a 200 x 80 top-level window centred in the work
// area of the monitor the main frame is on, with "Compiling Shaders\nPlease wait...". Painted
// at once, since the compile that follows keeps the message loop from running; closed when
// deleted.
#include "platform/win32/ui/User.h"

namespace QEL {

class WindowCompilingShaders {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 80;
  static constexpr const char16_t* kText = u"Compiling Shaders\nPlease wait...";

  // The monitor of the owner (the primary one without an owner) places the window.
  explicit WindowCompilingShaders(HWND owner);
  WindowCompilingShaders(const WindowCompilingShaders&) = delete;
  WindowCompilingShaders& operator=(const WindowCompilingShaders&) = delete;
  virtual ~WindowCompilingShaders();

  HWND GetHandle() const { return window; }

 private:
  HWND window = nullptr;
};

}  // namespace QEL
