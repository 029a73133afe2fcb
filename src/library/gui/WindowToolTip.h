#pragma once
// The borderless top-most pop-up that shows a control's tool-tip text under the mouse; it
// never takes the activation or the focus.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class WindowToolTip : public Window {
 public:
  static constexpr std::int32_t kFontId = 0x2800;
  static constexpr std::int32_t kBackgroundKey = 0x1170;
  static constexpr std::int32_t kTextKey = 0x1180;

  // The rectangle is on the screen.
  WindowToolTip(const RectInt& rect, String text);
  ~WindowToolTip() override;

  String GetClassName() const override { return u"WindowToolTip"; }
  std::int32_t GetWindowType() const override { return 1; }
  void OnPaint(DrawContext& context, const RectInt& clientRect) override;

  const String& GetText() const { return text; }
  const RectInt& GetScreenRect() const { return screenRect; }

 private:
  String text;
  RectInt screenRect;
};

}  // namespace QEL
