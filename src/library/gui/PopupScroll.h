#pragma once
// The scrolling of a pop-up list that fits neither below nor above its opener: two scroll
// buttons that repeat while held (the first step at once, the next after 250 ms, then every
// 40 ms, 20 pixels each), the wheel, and the offset clamped to the content. Menus and
// drop-down lists share it.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class DrawContext;
class Window;

// Both right and bottom edges excluded.
bool PopupContains(const RectInt& rect, const PointInt& point);
// The screen rectangle of the monitor holding the point, or of the nearest one.
RectInt PopupMonitorAt(const PointInt& point);

struct PopupScroll {
  static constexpr std::int32_t kFirstDelay = 250;
  static constexpr std::int32_t kRepeat = 40;
  static constexpr std::int32_t kStep = 20;

  // Clamped to 0 .. maxScroll; the window is redrawn.
  void ScrollBy(Window& window, std::int32_t pixels);
  void Press(Window& window, bool up);
  void Release(Window& window, const char16_t* source);
  bool IsHeld() const { return upPressed || downPressed; }
  bool IsOnButton(const PointInt& point) const;
  // A drag that came in from the opener with the left button down: entering a button presses
  // it, leaving the held one releases it. True when either happened.
  bool TrackDragIn(Window& window, const PointInt& point);
  // True when the entry is this timer's.
  bool OnTimer(Window& window, const WindowTimer* entry);
  void Stop(Window& window);
  void PaintButtons(DrawContext& context) const;
  // An item's rectangle where it shows.
  RectInt Shown(const RectInt& rect) const;

  bool scrolling = false;
  bool upPressed = false;
  bool downPressed = false;
  bool firstRepeat = false;
  std::int32_t scrollOffset = 0;
  std::int32_t maxScroll = 0;
  RectInt upButton{};
  RectInt downButton{};
  WindowTimer timer;
};

}  // namespace QEL
