/*
 * Draws a ruler over the scene's play range, with ticks, time labels, markers for keys of the
 * selected objects and an indicator at the current frame, and lets the mouse set that frame. Paint
 * maps frames to columns through FrameToX, while a press or drag goes the other way through
 * SetFrameAtX, which writes the frame to the scene and notifies the owner. Both directions share
 * the usable area inside the insets and read the play range afresh. The dragging flag links the
 * mouse methods to Paint, which picks the indicator colours by it.
 */
#include "application/windows/animation/ControlTimeline.h"

#include <algorithm>
#include <limits>

#include "application/DocumentScene.h"
#include "application/windows/animation/FrameColumns.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/DrawContext.h"
#include "library/view/ViewGrid.h"

namespace QEL {

namespace {

constexpr std::int32_t kFontId = 0x2500;
constexpr std::int32_t kBackgroundKey = 0x1100;
constexpr std::int32_t kOutlineKey = 0x1110;
constexpr std::int32_t kTextKey = 0x1130;
constexpr std::int32_t kKeyKey = 0x1A00;
constexpr std::int32_t kIndicatorKey = 0x1A10;
constexpr std::int32_t kIndicatorDraggedKey = 0x1A20;
constexpr std::int32_t kIndicatorTextKey = 0x1A30;
constexpr std::int32_t kIndicatorTextDraggedKey = 0x1A40;

// The count is capped because the rounding takes 32 bits, while a long range times 100 needs more.
// Paint takes remainders by the result and advances by it, so it relies on a step of at least 1
// even for a count of 0.
std::int32_t NiceInterval(std::int64_t count) {
  const std::int64_t high = std::numeric_limits<std::int32_t>::max();
  return RoundToNiceStep(static_cast<std::int32_t>(std::min(count, high)));
}

}  // namespace

// Looks through the selected nodes, materials and textures and stops at the first object with a
// key there. Without a current document there are no keys.
bool ControlTimeline::HasKeyAt(std::int32_t frame) {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
  if (!objects) return false;
  for (const std::int32_t list :
       {ClassLibrary::kSelectionNodes, ClassLibrary::kSelectionMaterials, ClassLibrary::kSelectionTextures}) {
    for (std::int32_t i = 0; i < objects->GetSelectedCount(list); ++i) {
      const BaseClass* object = objects->GetSelected(list, i);
      if (object && object->HasKeyAt(frame)) return true;
    }
  }
  return false;
}

std::int32_t ControlTimeline::GetUsableLeft() const {
  const RectInt rect = GetRect();
  // In a control narrower than two insets the right limit wins, which makes the usable width 0
  // rather than negative.
  return std::min(rect.left + kInset, rect.right - kInset);
}

std::int32_t ControlTimeline::GetUsableWidth() const { return GetRect().right - kInset - GetUsableLeft(); }

// The column is returned in 64 bits and not limited to the control, so Paint clamps it before
// drawing.
std::int64_t ControlTimeline::FrameToX(const DocumentScene& scene, std::int64_t frame) const {
  const std::int64_t start = scene.GetPlayStartFrame();
  const std::int64_t length = static_cast<std::int64_t>(scene.GetPlayEndFrame()) - start;
  if (length < 1) return GetUsableLeft();
  return FrameToColumn(GetUsableLeft(), GetUsableWidth(), start, length, frame);
}

void ControlTimeline::SetFrameAtX(std::int32_t x) {
  DocumentScene* scene = CurrentScene();
  const std::int32_t width = GetUsableWidth();
  if (!scene || width <= 0) return;
  const std::int64_t start = scene->GetPlayStartFrame(), end = scene->GetPlayEndFrame();
  const double offset = ColumnToFrameOffset(GetUsableLeft(), width, end - start, x);
  // A drag past either end holds at that end of the play range. The max keeps the upper bound from
  // falling below the lower one, which std::clamp does not allow; a reversed range then gives its
  // start.
  const double frame = std::clamp(static_cast<double>(start) + offset, static_cast<double>(start),
                                  static_cast<double>(std::max(start, end)));
  scene->SetCurrentFrame(static_cast<std::int32_t>(frame), true);
  NotifyChange();
}

void ControlTimeline::DrawFrameIndicator(RectInt& rect, DrawContext& context, std::int32_t x, std::uint32_t color,
                                         bool current) {
  const std::int32_t top = GetRect().top;
  // Both boxes are 7 pixels wide with x in the middle. The current frame's box sits in the upper
  // part and key boxes start 13 pixels down, so the two kinds overlap by only two rows on the same
  // frame.
  rect = current ? RectInt{x - 3, top + 2, x + 4, top + 15} : RectInt{x - 3, top + 13, x + 4, top + 24};
  if (current) context.FillRectangle(x, top + 2, 1, 24, color);
  context.FillRectangle(rect, color);
  context.DrawRectangle(rect, context.GetSchemeColorRef(kOutlineKey));
}

void ControlTimeline::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  context.SetFont(kFontId);
  context.SetTextColor(context.GetSchemeColorRef(kTextKey));
  context.SetBackgroundColor(context.GetSchemeColorRef(kBackgroundKey));
  context.FillRectangle(rect, context.GetSchemeColorRef(kBackgroundKey));
  DocumentScene* scene = CurrentScene();
  const std::int64_t start = scene ? scene->GetPlayStartFrame() : 0;
  const std::int64_t end = scene ? scene->GetPlayEndFrame() : 0;
  const std::int64_t length = end - start;
  const std::int64_t width = GetUsableWidth();
  if (!scene || length < 1 || width < 1) return;

  const std::int32_t format = scene->GetTimeFormat(), fps = scene->GetFramesPerSecond();
  // This is the number of frames in about 100 pixels, and the next line does the same for 25. A
  // range of 1000 frames over 500 pixels gives 200 and 50 before rounding.
  const std::int64_t labelEvery = NiceInterval(length * 100 / width);
  const std::int64_t tickEvery = NiceInterval(length * 25 / width);
  const std::uint32_t outline = context.GetSchemeColorRef(kOutlineKey);
  // Starting on a multiple of the step ties ticks to fixed frames, whatever the play start is.
  // With a start of 103 and a step of 10 this gives 90; the loop skips 90 and 100 and draws its
  // first tick at 110.
  const std::int64_t first = start - start % tickEvery - tickEvery;
  for (std::int64_t m = first; m <= end; m += tickEvery) {
    if (m < start) continue;
    const std::int32_t x = ClampToInt32(FrameToX(*scene, m));
    // A long tick with a label needs a frame that is a multiple of both steps; the other ticks
    // stay short.
    if (m % labelEvery != 0) {
      context.FillRectangle(x, rect.bottom - 6, 1, 6, outline);
      continue;
    }
    context.FillRectangle(x, rect.bottom - 12, 1, 12, outline);
    // Fills take the text background with them.
    context.SetBackgroundColor(context.GetSchemeColorRef(kBackgroundKey));
    context.DrawText(RectInt{x - 23, rect.top + 1, x + 25, rect.top + 15}, DrawContext::kTextCentre,
                     String::FromTimeCode(format, fps, static_cast<std::int32_t>(m)));
  }

  const std::uint32_t keyColor = context.GetSchemeColorRef(kKeyKey);
  // Each frame tested may walk the whole selection, so the search covers at most kKeySearchLimit
  // frames from the play start. Since first lies before start, the max here yields start.
  const std::int64_t last = std::min(end, std::max(first, start) + kKeySearchLimit - 1);
  for (std::int64_t m = std::max(first, start); m <= last; ++m) {
    if (!HasKeyAt(static_cast<std::int32_t>(m))) continue;
    RectInt box;
    DrawFrameIndicator(box, context, ClampToInt32(FrameToX(*scene, m)), keyColor, false);
  }

  const std::int32_t current = scene->GetCurrentFrame();
  // The current frame can lie outside the play range, and then no indicator is drawn. Coming after
  // the ticks and keys, it is painted over them.
  if (current >= start && current <= end) {
    const String text = String::FromTimeCode(format, fps, current);
    const std::int32_t x = ClampToInt32(FrameToX(*scene, current));
    RectInt box;
    DrawFrameIndicator(box, context, x, context.GetSchemeColorRef(dragging ? kIndicatorDraggedKey : kIndicatorKey),
                       true);
    const std::int32_t textWidth = context.GetTextExtent(text).cx;
    // The filled area clears ruler labels beneath the time text. A text 40 pixels wide gets an
    // area from x + 4 to x + 49 and begins at x + 5, one pixel inside.
    const RectInt area{x + 4, rect.top + 1, x + textWidth + 9, rect.top + 15};
    context.FillRectangle(area, context.GetSchemeColorRef(kBackgroundKey));
    context.SetTextColor(context.GetSchemeColorRef(dragging ? kIndicatorTextDraggedKey : kIndicatorTextKey));
    context.SetBackgroundColor(context.GetSchemeColorRef(kBackgroundKey));
    context.DrawText(RectInt{area.left + 1, area.top, area.right, area.bottom}, 0, text);
    context.SetTextColor(context.GetSchemeColorRef(kTextKey));
  }
  context.DrawBorder(rect, 1, 1);
}

void ControlTimeline::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  TakeFocus();
  SetCapture();
  // Set before the frame changes, so a repaint that follows already uses the dragged colours. The
  // press itself moves the current frame, without waiting for a move.
  dragging = true;
  SetFrameAtX(GetRect().left + point.x);
}

void ControlTimeline::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  // Cleared before the redraw, which brings back the normal indicator colours.
  dragging = false;
  ReleaseCapture();
  Redraw();
}

void ControlTimeline::OnMouseMove(std::int32_t, const PointInt& point) {
  // The point is relative to the control, while the column mapping works in window pixels, hence
  // the added left edge.
  if (dragging) SetFrameAtX(GetRect().left + point.x);
}

}  // namespace QEL
