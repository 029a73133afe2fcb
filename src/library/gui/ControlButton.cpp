/*
 * Paints a push button and turns mouse, focus and timer events into commands for the host. A left
 * press arms the button and, when there is a menu, a delay timer; whichever comes first, release
 * or timer, decides between a plain click and the menu. Both the timer and a right click go
 * through OpenMenu, whose result ends in OnMenuCommand. Paint records the state it drew, and
 * Refresh compares against that record to avoid needless redraws.
 */
#include "library/gui/ControlButton.h"

#include <cmath>

#include "library/image/Bitmap.h"
#include "library/core/Color.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

ControlButton::ControlButton(Window* owner, MenuData* buttonMenu) : Control(owner), menu(buttonMenu) {}

ControlButton::~ControlButton() {
  KillTimer(hoverTimer);
  KillTimer(menuTimer);
  delete bitmap;
}

std::int32_t ControlButton::GetHeight() const {
  const std::int32_t stored = Control::GetHeight();
  return stored > 0 ? stored : 20;
}

void ControlButton::SetIcon(std::int32_t id, std::int32_t x, std::int32_t y) {
  iconId = id;
  iconX = x;
  iconY = y;
  SetFrameStyle(kFrameButton);
}

void ControlButton::SetIconStyled(std::int32_t style, std::int32_t id, std::int32_t x, std::int32_t y) {
  iconStyle = style;
  SetIcon(id, x, y);
}

void ControlButton::SetBitmap(Bitmap* picture, std::int32_t x, std::int32_t y) {
  // Handing over the picture already held only moves it; without this test the button would keep a
  // pointer to a deleted bitmap.
  if (picture != bitmap) delete bitmap;
  bitmap = picture;
  bitmapX = x;
  bitmapY = y;
}

void ControlButton::OpenMenu() {
  // menuOpen stays set while the popup runs, so a timer or click arriving meanwhile cannot open a
  // second one.
  if (!menu || menuOpen) return;
  KillTimer(menuTimer);
  const RectInt screen = GetScreenRect();
  menuOpen = true;
  const std::int32_t chosen =
      ControlMenu::CreatePopupMenu(this, menu, String(), PointInt{screen.right + 4, screen.top}, GetId());
  menuOpen = false;
  OnMenuCommand(chosen);
}

void ControlButton::Paint(DrawContext& context) {
  const bool pressedHot = pressed && hot;
  const bool checked = IsChecked(true);
  const bool enabled = IsEnabled(true);
  painted = true;
  paintedPressedHot = pressedHot;
  paintedChecked = checked;
  paintedEnabled = enabled;
  context.SetFont(0x2500);
  Color face = context.GetSchemeColor(0x1100);
  // A checked face is darkened to 80 percent and rounded to a whole byte step: a channel of
  // 200/255 becomes 160/255.
  if (checked) {
    face.red = std::round(face.red * 255.0 * 0.8) / 255.0;
    face.green = std::round(face.green * 255.0 * 0.8) / 255.0;
    face.blue = std::round(face.blue * 255.0 * 0.8) / 255.0;
  }
  const std::uint32_t faceRef = PackColorRef(face);
  const RectInt rect = GetRect();
  context.FillRectangle(rect, faceRef);
  const std::int32_t shift = pressedHot || checked ? 1 : 0;
  // An icon wins over a picture, and a picture over the text.
  if (iconId < 0) {
    if (bitmap) {
      const PointInt at{rect.left + bitmapX + shift, rect.top + bitmapY + shift};
      context.DrawBitmap(at, bitmap);
      const RectInt around{at.x - 1, at.y - 1, at.x + bitmap->GetWidth() + 1, at.y + bitmap->GetHeight() + 1};
      context.DrawBorderSides(around, 0xF1, context.GetSchemeColorRef(0x1230), context.GetSchemeColorRef(0x1210));
    } else {
      const RectInt textRect{rect.left + 3 + shift, rect.top + 3 + shift, rect.right - 3 + shift,
                             rect.bottom - 3 + shift};
      context.SetBackgroundColor(faceRef);
      context.SetTextColor(context.GetSchemeColorRef(enabled ? 0x1130 : 0x1140));
      context.DrawText(textRect, 0x11, GetText());
    }
  } else {
    // The icon jumps two pixels, from -1 to +1, where text and picture move by one.
    const std::int32_t s = pressedHot || checked ? 1 : -1;
    // Disabled takes precedence over hot.
    const std::int32_t state = enabled ? (hot ? 3 : 0) : 1;
    context.DrawIcon(rect.left + iconX + s, rect.top + iconY + s, iconId, iconStyle, state, faceRef);
    if (menu) {
      context.DrawCornerGlyph(RectInt{rect.right - 12, rect.bottom - 11, rect.right, rect.bottom},
                              context.GetSchemeColorRef(enabled ? 0x1110 : 0x1120));
    }
  }
  DrawFrame(context, rect, GetFrameStyle(), pressedHot, checked);
}

bool ControlButton::Refresh() {
  if (painted && (pressed && hot) == paintedPressedHot && IsChecked(true) == paintedChecked &&
      IsEnabled(true) == paintedEnabled) {
    return false;
  }
  Redraw();
  return true;
}

bool ControlButton::IsCommandEnabled(std::int32_t commandId, bool) {
  return GetWindow() ? GetWindow()->IsCommandEnabled(commandId) : false;
}

bool ControlButton::IsCommandChecked(std::int32_t commandId, bool) {
  return GetWindow() ? GetWindow()->IsCommandChecked(commandId) : false;
}

void ControlButton::OnMenuCommand(std::int32_t commandId) {
  // Clearing pressed here means a button release arriving after the menu sends no plain click; a
  // result below 1 notifies nothing.
  ReleaseCapture();
  pressed = false;
  Redraw();
  if (commandId >= 1) NotifyCommand(commandId);
}

void ControlButton::OnMouseLButtonDown(std::int32_t, const PointInt&) {
  if (!IsEnabled(false)) return;
  pressed = hot = true;
  SetCapture();
  TakeFocus();
  if (menu && menuTimer.timerId == WindowTimer::kNotRunning) AddTimer(menuTimer, 0, kMenuDelay, nullptr);
  Redraw();
}

void ControlButton::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  // A release before the 500 ms are over must stop the timer, or the menu would open after the
  // click.
  KillTimer(menuTimer);
  ReleaseCapture();
  if (pressed && hot) {
    pressed = false;
    NotifyCommand(-1);
    return;
  }
  pressed = false;
  Redraw();
}

void ControlButton::OnMouseRButtonDown(std::int32_t, const PointInt&) {
  if (!menu) return;
  // OnMenuCommand releases this capture once the menu has returned.
  SetCapture();
  OpenMenu();
}

void ControlButton::OnMouseMove(std::int32_t, const PointInt& point) {
  const bool inside = ContainsWithEdges(GetLocalRect(), point);
  // Without capture no mouse move arrives once the pointer is outside, so a repeating timer polls
  // for the exit. The test keeps a single timer running.
  if (inside && hoverTimer.timerId == WindowTimer::kNotRunning) {
    AddTimer(hoverTimer, WindowTimer::kRepeating, kHoverPeriod, nullptr);
  }
  if (inside == hot) return;
  // Dragging off a pressed button clears hot, so a release outside does not count as a click.
  hot = inside;
  Redraw();
}

void ControlButton::OnKillFocus(Control*) {
  pressed = hot = false;
  ReleaseCapture();
  Redraw();
  ReleasePreviousFocus();
}

void ControlButton::OnTimer(WindowTimer& timer, std::int32_t) {
  // The host hands a copy of its record: the id tells the timers apart.
  if (timer.timerId == WindowTimer::kNotRunning) return;
  if (timer.timerId == hoverTimer.timerId) {
    // The cursor position is in screen coordinates, hence the screen rectangle and not the local
    // one used in OnMouseMove.
    if (!ContainsWithEdges(GetScreenRect(), GetCursorPos())) {
      hot = false;
      KillTimer(hoverTimer);
      Redraw();
    }
  } else if (timer.timerId == menuTimer.timerId) {
    OpenMenu();
  }
}

}  // namespace QEL
