/*
 * Implements a draggable gripper bar and a scrolling block of text lines. The gripper moves
 * nothing itself: a press records the starting point, and moves report the offset from it through
 * NotifyAction until the release or a loss of focus ends the drag. The status block owns copies of
 * its lines, measures them in LayoutContent to size the scroll range, and paints them with the
 * same font and margins.
 */
#include "library/gui/ControlGripper.h"

#include <memory>
#include <new>

#include "library/data/WindowHost.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

constexpr std::int32_t kFontStatus = 0x2500;

}  // namespace

ControlGripper::~ControlGripper() {
  if (Window* owner = GetWindow()) owner->SetCursorId(0);
}

void ControlGripper::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  if (orientation == kHorizontal) {
    context.DrawEdgeHorizontal(RectInt{rect.left, rect.top + 1, rect.right, rect.bottom + 1});
    context.DrawEdgeHorizontal(RectInt{rect.left, rect.top + 3, rect.right, rect.bottom + 3});
  } else if (orientation == kVertical) {
    context.DrawEdgeVertical(RectInt{rect.left + 1, rect.top, rect.right + 1, rect.bottom});
    context.DrawEdgeVertical(RectInt{rect.left + 3, rect.top, rect.right + 3, rect.bottom});
  }
}

void ControlGripper::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  dragging = true;
  // Stays fixed for the whole drag and is relative to the control. Pressed at y = 3 and moved to y
  // = 10, a horizontal bar reports 7; once the window has moved the bar by 7, the pointer is at 3
  // again and nothing more is reported.
  pressPoint = point;
  SetCapture();
  TakeFocus();
  Redraw();
}

void ControlGripper::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  ReleaseCapture();
  dragging = false;
}

void ControlGripper::OnMouseMove(std::int32_t, const PointInt& point) {
  if (!dragging) return;
  const std::int32_t delta = orientation == kHorizontal ? point.y - pressPoint.y : point.x - pressPoint.x;
  if (delta == 0) return;
  // The record lives on the stack, so a receiver must not keep its address after the call.
  ListAction action;
  action.row = delta;
  NotifyAction(&action);
}

void ControlGripper::UpdateCursor(std::int32_t, const PointInt&) {
  Window* owner = GetWindow();
  if (!owner) return;
  if (orientation == kHorizontal) owner->SetCursorId(195);
  if (orientation == kVertical) owner->SetCursorId(194);
}

void ControlGripper::OnKillFocus(Control*) {
  dragging = false;
  ReleaseCapture();
  Redraw();
  ReleasePreviousFocus();
}

ControlStatus::~ControlStatus() {
  if (Window* owner = GetWindow()) owner->SetCursorId(0);
}

// The array owns the copy. If memory runs out the line is dropped silently. The scroll sizes do
// not change until LayoutContent runs.
void ControlStatus::AddLine(const String& line) {
  auto* copy = new (std::nothrow) String(line);
  if (copy && !lines.Add(copy)) delete copy;
}

void ControlStatus::ClearLines() { lines.DeleteAll(); }

String ControlStatus::GetLine(std::int32_t index) const {
  return index >= 0 && index < lines.GetCount() ? *lines[index] : String();
}

// Two lines of 60 and 90 by 13 pixels give a content of 98 by 34: the widest line plus 8, and the
// summed heights plus 8. With no lines or no window it is 8 by 8.
void ControlStatus::LayoutContent() {
  std::int32_t width = 0;
  std::int32_t height = 8;
  Window* owner = GetWindow();
  std::unique_ptr<DrawContext> context(owner && lines.GetCount() > 0 ? owner->GetDrawContext() : nullptr);
  if (context) {
    // Must be the font Paint uses, or the scroll range would not match the drawn text.
    context->SetFont(kFontStatus);
    for (std::int32_t i = 0; i < lines.GetCount(); ++i) {
      const SizeInt extent = context->GetTextExtent(*lines[i]);
      if (extent.cx > width) width = extent.cx;
      height += extent.cy;
    }
  }
  contentWidth = width + 8;
  contentHeight = height;
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

void ControlStatus::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  context.SetFont(kFontStatus);
  context.SetBackgroundMode(1);
  context.SetBackgroundColor(context.GetSchemeColorRef(0x1100));
  context.SetTextColor(context.GetSchemeColorRef(0x1130));
  // The 4 pixel offsets are the left and top halves of the 8 that LayoutContent adds.
  const std::int32_t x = rect.left - GetScrollX() + 4;
  std::int32_t y = rect.top - GetScrollY() + 4;
  for (std::int32_t i = 0; i < lines.GetCount(); ++i) {
    const SizeInt extent = context.GetTextExtent(*lines[i]);
    context.DrawText(RectInt{x, y, x + extent.cx, y + extent.cy}, 0x10, *lines[i]);
    y += extent.cy;
  }
  // Drawn last, so the text cannot cover the bars.
  PaintScrollBars(context);
}

void ControlStatus::OnMouseLButtonDown(std::int32_t, const PointInt& point) { OnScrollButtonDown(point); }

void ControlStatus::OnMouseLButtonUp(std::int32_t, const PointInt& point) { OnScrollButtonUp(point); }

void ControlStatus::OnMouseMove(std::int32_t, const PointInt& point) { OnScrollMouseMove(point); }

}  // namespace QEL
