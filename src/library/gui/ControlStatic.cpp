/*
 * Paints an attribute label with its key indicator and turns mouse presses on it into selection
 * and context menu notifications. Paint works out the three rectangles in window coordinates and
 * remembers the state it drew. The mouse handlers test against those rectangles, so they follow
 * the last Paint, and Refresh redraws when a new reading of the state differs. ControlText is
 * separate and just draws its text.
 */
#include "library/gui/ControlStatic.h"

#include "library/gui/DrawContext.h"

namespace QEL {

namespace {

constexpr std::uint32_t kTextVerticalCentre = 0x10;
constexpr std::uint32_t kTextDisabled = 0x200;
constexpr std::uint32_t kTextWrap = 0x100;
constexpr std::int32_t kBackgroundTransparent = 1;

}  // namespace

ControlStatic::ControlStatic(Window* window) : Control(window) {}

ControlStatic::PaintState ControlStatic::ReadState() {
  PaintState state;
  state.highlighted = IsHighlightedByHost(state.partial);
  state.enabled = IsEnabled(true);
  // A read-only label reports key state 0, which makes Paint leave out the indicator.
  state.keyState = GetReadOnly() ? 0 : GetKeyState();
  return state;
}

void ControlStatic::Paint(DrawContext& context) {
  const RectInt r = GetRect();
  context.SetFont(kFont);
  const std::int32_t tw = context.GetTextExtent(GetText()).cx;
  const std::int32_t tw2 = context.GetTextExtent(secondText).cx;
  // With r.left at 100 the indicator covers 99 to 114 and the text starts at 112, so the two
  // overlap by two pixels.
  keyRect = CollapseInverted(RectInt{r.left - 1, r.top + 1, r.left + 14, r.bottom - 1});
  textRect = CollapseInverted(RectInt{r.left + 12, r.top + 1, r.left + 12 + tw, r.bottom - 1});
  secondTextRect = CollapseInverted(RectInt{textRect.right, r.top + 1, textRect.right + tw2, r.bottom - 1});

  const PaintState state = ReadState();
  paintedState = state;
  painted = true;

  std::int32_t b1 = 0x1100;
  std::int32_t b2 = 0x1100;
  std::int32_t c1 = 0x1130;
  std::int32_t c2 = 0x1130;
  if (state.highlighted) {
    b2 = 0x1150;
    c2 = 0x1160;
    // A partial highlight leaves the indicator and the first text in their normal colours.
    if (!state.partial) {
      b1 = 0x1150;
      c1 = 0x1160;
    }
  }
  context.FillRectangle(keyRect, context.GetSchemeColorRef(b1));
  context.FillRectangle(textRect, context.GetSchemeColorRef(b1));
  context.FillRectangle(secondTextRect, context.GetSchemeColorRef(b2));
  context.SetBackgroundMode(kBackgroundTransparent);
  const std::uint32_t flags = state.enabled ? kTextVerticalCentre : kTextVerticalCentre | kTextDisabled;
  context.SetTextColor(context.GetSchemeColorRef(c1));
  context.DrawText(textRect, flags, GetText());
  context.SetTextColor(context.GetSchemeColorRef(c2));
  context.DrawText(secondTextRect, flags, secondText);

  if (state.keyState == 0) return;
  std::int32_t drawnState = state.keyState;
  std::int32_t outline = 0x1130;
  std::int32_t fill = 0x1100;
  // Disabled overrides the key state: 2 or 3 is then drawn as the small hollow ring of state 1.
  if (!state.enabled) {
    drawnState = 1;
    outline = 0x1140;
  } else if (drawnState == 2) {
    outline = fill = 0x1710;
  } else if (drawnState == 3) {
    outline = fill = 0x1720;
  }
  const std::int32_t x = keyRect.left;
  const std::int32_t y = keyRect.top;
  const std::uint32_t k = context.GetSchemeColorRef(outline);
  // This ring leaves a 3 by 3 hole. Other nonzero states get a larger ring around a 5 by 5
  // filling.
  if (drawnState == 1) {
    context.FillRectangle(x + 5, y + 6, 3, 1, k);
    context.FillRectangle(x + 5, y + 10, 3, 1, k);
    context.FillRectangle(x + 4, y + 7, 1, 3, k);
    context.FillRectangle(x + 8, y + 7, 1, 3, k);
    return;
  }
  context.FillRectangle(x + 5, y + 5, 3, 1, k);
  context.FillRectangle(x + 5, y + 11, 3, 1, k);
  context.FillRectangle(x + 3, y + 7, 1, 3, k);
  context.FillRectangle(x + 9, y + 7, 1, 3, k);
  context.FillRectangle(x + 4, y + 6, 5, 5, context.GetSchemeColorRef(fill));
}

bool ControlStatic::Refresh() {
  // The texts are not part of the comparison, so a changed text alone does not cause a redraw
  // here.
  if (painted && ReadState() == paintedState) return false;
  Redraw();
  return true;
}

PointInt ControlStatic::ToScreen(const PointInt& point) const {
  const RectInt screen = GetScreenRect();
  return PointInt{screen.left + point.x, screen.top + point.y};
}

void ControlStatic::Press(const PointInt& point) {
  // The point is relative to the control, the rectangles to the window, hence the added position.
  const PointInt at{point.x + GetX(), point.y + GetY()};
  if (ContainsWithEdges(textRect, at) || ContainsWithEdges(keyRect, at)) {
    NotifySelected(false);
  } else if (ContainsWithEdges(secondTextRect, at)) {
    NotifySelected(true);
  }
}

void ControlStatic::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  if (ContainsWithEdges(keyRect, PointInt{point.x + GetX(), point.y + GetY()})) keyPressed = true;
  Press(point);
}

void ControlStatic::OnMouseRButtonDown(std::int32_t, const PointInt& point) {
  keyPressed = true;
  Press(point);
}

void ControlStatic::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  // The left button needs both press and release on the indicator; the right button has no such
  // test.
  if (ContainsWithEdges(keyRect, PointInt{point.x + GetX(), point.y + GetY()}) && keyPressed && IsEnabled(false)) {
    NotifyContextMenu(ToScreen(point));
  }
  // Cleared even when no menu was asked for, so a later release without its own press does
  // nothing.
  keyPressed = false;
}

void ControlStatic::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  if (keyPressed && IsEnabled(false)) NotifyContextMenu(ToScreen(point));
  keyPressed = false;
}

ControlText::ControlText(Window* window, std::int32_t fontId) : Control(window), fontId(fontId) {}

void ControlText::Paint(DrawContext& context) {
  context.SetFont(fontId);
  context.SetTextColor(context.GetSchemeColorRef(0x1130));
  // Wrapping replaces the vertical centring flag instead of adding to it.
  context.DrawText(GetRect(), wrap ? kTextWrap : kTextVerticalCentre, GetText());
}

}  // namespace QEL
