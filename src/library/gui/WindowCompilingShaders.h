#pragma once
// The small borderless notice shown while the renderer compiles an effect its shader cache
// does not hold yet. It takes no input of its own.
#include "library/gui/Window.h"

namespace QEL {

class WindowCompilingShaders : public Window {
 public:
  static constexpr std::int32_t kWidth = 200;
  static constexpr std::int32_t kHeight = 80;

  // Shown at once, top-most, centred on the monitor nearest the mouse cursor.
  WindowCompilingShaders();
  ~WindowCompilingShaders() override;

  String GetClassName() const override { return u"WindowCompilingShaders"; }
  std::int32_t GetWindowType() const override { return 1; }
  void OnPaint(DrawContext& context, const RectInt& clientRect) override;

  // The notice's screen rectangle for the monitor nearest the point.
  static RectInt GetNoticeRect(const PointInt& cursor);
};

}  // namespace QEL
