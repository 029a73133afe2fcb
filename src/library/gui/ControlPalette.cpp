/*
 * Paints a grid of colour swatches and turns mouse presses on them into notifications. Paint asks
 * the window for the colours and records where it drew the swatches; AnnounceAt later searches
 * those recorded rectangles, so hit testing follows the last paint. A button press stores its
 * point in window coordinates and takes the capture, and the release announces the click from that
 * stored point. Losing the focus in between drops the press.
 */
#include "library/gui/ControlPalette.h"

#include <algorithm>

#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

constexpr std::int32_t kFaceKey = 0x1100;
constexpr std::int32_t kLightEdgeKey = 0x1210;
constexpr std::int32_t kDarkEdgeKey = 0x1230;

}  // namespace

ControlPalette::ControlPalette(Window* window, std::int32_t columnCount)
    : Control(window), columns(std::max(0, columnCount)) {
  // When the reservation fails the grid shrinks to zero columns, so the loop below adds nothing
  // and Paint never indexes a missing rectangle.
  if (!swatchRects.Reserve(rows * columns)) columns = 0;
  for (std::int32_t i = 0; i < rows * columns; ++i) swatchRects.Add(kEmptyRectSentinel);
}

ControlPalette::~ControlPalette() = default;

const RectInt& ControlPalette::GetSwatchRect(std::int32_t index) const {
  // Static, because the method returns a reference that must outlive the call for an index out of
  // range.
  static const RectInt kNone = kEmptyRectSentinel;
  return index >= 0 && index < swatchRects.GetCount() ? swatchRects[index] : kNone;
}

bool ControlPalette::HasWindowFocus() const {
  const Window* owner = GetWindow();
  return owner && owner->GetFocusControl() == this;
}

void ControlPalette::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  const bool enabled = IsEnabled(false);
  const std::uint32_t face = context.GetSchemeColorRef(kFaceKey);
  const std::uint32_t dark = context.GetSchemeColorRef(kDarkEdgeKey);
  const std::uint32_t light = context.GetSchemeColorRef(kLightEdgeKey);
  for (std::int32_t row = 0; row < rows; ++row) {
    for (std::int32_t column = 0; column < columns; ++column) {
      // With a pitch of 22 and a size of 20, column 3 spans 70 to 90 from the left edge, two
      // pixels before column 4 at 92.
      const std::int32_t left = rect.left + kPitch * column + 4;
      const std::int32_t top = rect.top + kPitch * row + 4;
      const RectInt swatch{left, top, left + kSwatchSize, top + kSwatchSize};
      PaletteNotification query;
      query.code = PaletteNotification::kColorQuery;
      query.index = row * columns + column;
      NotifyAction(&query);
      context.FillRectangle(swatch, enabled ? PackColorRef(query.color) : face);
      context.DrawLineHorizontal(swatch.left, swatch.top, swatch.right, dark);
      context.DrawLineVertical(swatch.left, swatch.top, swatch.bottom, dark);
      context.DrawLineHorizontal(swatch.left, swatch.bottom - 1, swatch.right, light);
      context.DrawLineVertical(swatch.right - 1, swatch.top, swatch.bottom, light);
      swatchRects[query.index] = swatch;
    }
  }
}

void ControlPalette::AnnounceAt(const PointInt& point, std::int32_t action, bool firstOnly) {
  for (std::int32_t i = 0; i < swatchRects.GetCount(); ++i) {
    if (!ContainsWithEdges(swatchRects[i], point)) continue;
    PaletteNotification announcement;
    announcement.code = action;
    announcement.index = i;
    NotifyAction(&announcement);
    if (firstOnly) return;
  }
}

void ControlPalette::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  // Read before TakeFocus, which would otherwise hide whether this press brought the focus.
  const bool hadFocus = HasWindowFocus();
  TakeFocus();
  if (!IsEnabled(false)) return;
  // With an inner object, the press that brings the focus just selects the control; a later press
  // can click a swatch.
  if (GetInner() && !hadFocus) {
    NotifySelected(true);
    return;
  }
  pressed = true;
  pressPoint = ToWindow(point);
  SetCapture();
  TakeFocus();
  Redraw();
}

void ControlPalette::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  // The press point counts, not the release point, so letting go elsewhere still announces the
  // swatch first pressed.
  if (pressed) AnnounceAt(pressPoint, PaletteNotification::kClick, false);
  pressed = false;
  ReleaseCapture();
  Redraw();
}

void ControlPalette::OnMouseLButtonDouble(std::int32_t, const PointInt& point) {
  AnnounceAt(ToWindow(point), PaletteNotification::kDoubleClick, true);
}

void ControlPalette::OnMouseRButtonDown(std::int32_t, const PointInt& point) {
  pressed = true;
  TakeFocus();
  if (GetInner()) NotifySelected(true);
  pressPoint = ToWindow(point);
  SetCapture();
  TakeFocus();
  Redraw();
}

void ControlPalette::OnMouseRButtonUp(std::int32_t, const PointInt&) {
  // Unlike the left button, the enabled state is tested here and not on the press, so a disabled
  // palette still takes focus and selection.
  if (pressed && IsEnabled(false)) AnnounceAt(pressPoint, PaletteNotification::kRightClick, false);
  pressed = false;
  ReleaseCapture();
  Redraw();
}

void ControlPalette::OnKillFocus(Control*) {
  pressed = false;
  ReleaseCapture();
  ReleasePreviousFocus();
}

}  // namespace QEL
