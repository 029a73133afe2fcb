/*
 * Shows a bound bitmap at a zoom factor kept in a separate data value, with scrolling, and with
 * panning and zooming by Alt-drag. RebuildScaled derives the zoomed size and the scroll extents,
 * and UpdateVisible resamples just the part in view into an owned cache that Paint draws. While a
 * drag runs, resampling is unfiltered to stay quick; otherwise it is filtered. The current cursor
 * id doubles as the record of which drag is active, so changing the cursor in mid-drag changes
 * what moves do.
 */
#include "library/gui/ControlImageView.h"

#include <algorithm>
#include <cmath>

#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kFaceKey = 0x1100;
constexpr std::uint32_t kWhite = 0xFFFFFF;

bool IsAltDown() {
  // The high bit reports that the key is down; the mask drops the low toggle bit.
  return (static_cast<std::uint16_t>(GetKeyState(VK_LMENU)) & 0x8000) != 0 ||
         (static_cast<std::uint16_t>(GetKeyState(VK_RMENU)) & 0x8000) != 0;
}

std::int32_t ZoomedSize(std::int32_t size, double zoom) {
  const double zoomed = std::floor(static_cast<double>(size) * zoom);
  // The range is checked before the cast because converting a double that does not fit is
  // undefined; NaN fails the comparison too. Size 101 at zoom 0.5 gives 50, and size 3 at 0.25
  // gives 0.
  return zoomed >= 1.0 && zoomed < 1e9 ? static_cast<std::int32_t>(zoomed) : 0;
}

}  // namespace

ControlImageView::ControlImageView(Window* window) : ControlScroll(window) {}

ControlImageView::~ControlImageView() {
  delete scaled;
  SetCursorId(0);
}

// Also turns away bitmaps with an empty side, so a non-null result has a positive width and
// height.
const Bitmap* ControlImageView::GetSource() const {
  const Data* value = GetData(0);
  const Bitmap* bitmap = value && value->GetKind() == DataKindBitmap ? value->GetBitmap() : nullptr;
  return bitmap && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0 ? bitmap : nullptr;
}

// A missing value, another kind, infinity and NaN all become 0.0, which ZoomedSize turns into an
// empty size.
double ControlImageView::GetZoom() const {
  if (!zoom || zoom->GetKind() != DataKindFloat64) return 0.0;
  const double value = zoom->GetFloat64();
  return std::isfinite(value) ? value : 0.0;
}

// Caps just the upper end; raising small values here would make the 0.0 of an absent zoom look
// like a real one.
double ControlImageView::GetEffectiveZoom() const { return std::min(GetZoom(), kMaximumZoom); }

void ControlImageView::RebuildScaled() {
  // The cache is dropped unconditionally because UpdateVisible compares the bitmap's address, not
  // its pixels, and would miss an image changed in place.
  delete scaled;
  scaled = nullptr;
  scaledSource = nullptr;
  const Bitmap* source = GetSource();
  const double factor = GetEffectiveZoom();
  zoomedWidth = source ? ZoomedSize(source->GetWidth(), factor) : 0;
  zoomedHeight = source ? ZoomedSize(source->GetHeight(), factor) : 0;
  // Must follow the zoomed sizes, which it copies into the scroll extents, and precede
  // UpdateVisible, which relies on the scroll position.
  LayoutContent();
  UpdateVisible(!dragging);
}

void ControlImageView::UpdateVisible(bool filter) {
  const Bitmap* source = GetSource();
  if (!source || !HasZoomedImage()) {
    delete scaled;
    scaled = nullptr;
    scaledSource = nullptr;
    return;
  }
  const RectInt view = GetScrollContentRect();
  // The area is in zoomed pixels and cut at the image's end: a zoomed width of 1000, a view of 300
  // and scrollX 800 give 800 to 1000.
  const RectInt area{scrollX, scrollY, std::min(zoomedWidth, scrollX + (view.right - view.left)),
                     std::min(zoomedHeight, scrollY + (view.bottom - view.top))};
  const double factor = GetEffectiveZoom();
  // The filter flag is part of the comparison, so the first call after a drag replaces the rough
  // image even if nothing moved.
  if (scaled && scaledSource == source && scaledZoom == factor && scaledFiltered == filter &&
      area.left == scaledArea.left && area.top == scaledArea.top && area.right == scaledArea.right &&
      area.bottom == scaledArea.bottom) {
    return;
  }
  delete scaled;
  scaled = nullptr;
  scaledSource = nullptr;
  if (area.right <= area.left || area.bottom <= area.top) return;
  // The zoomed pixels of the area map back onto the source through the zoom of each axis.
  const double sx = static_cast<double>(source->GetWidth()) / zoomedWidth;
  // Divides by the floored size and not by the zoom, so the last zoomed pixel ends exactly at the
  // source's edge: 101 rows shown as 50 give 2.02, and 50 * 2.02 is 101.
  const double sy = static_cast<double>(source->GetHeight()) / zoomedHeight;
  scaled = source->ResampleRegion(area.right - area.left, area.bottom - area.top,
                                  PointFloat{area.left * sx, area.top * sy},
                                  PointFloat{area.right * sx, area.bottom * sy}, filter);
  // scaledSource stays null after a failed resample, so the next call tries again.
  if (!scaled) return;
  scaledSource = source;
  scaledArea = area;
  scaledZoom = factor;
  scaledFiltered = filter;
}

void ControlImageView::LayoutContent() {
  // Without an image a small extent of 8 stands in, so the bars are still updated from a positive
  // size.
  contentWidth = HasZoomedImage() ? zoomedWidth : 8;
  contentHeight = HasZoomedImage() ? zoomedHeight : 8;
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

void ControlImageView::Paint(DrawContext& context) {
  const RectInt view = GetScrollContentRect();
  const std::int32_t viewWidth = view.right - view.left;
  const std::int32_t viewHeight = view.bottom - view.top;
  if (viewWidth > 0 && viewHeight > 0) context.FillRectangle(view, context.GetSchemeColorRef(kFaceKey));
  // Scrolling and resizing change the visible part without a rebuild, so the cache is brought up
  // to date here; if nothing changed, this returns early.
  UpdateVisible(!dragging);
  if (scaled) {
    // Centres an image smaller than the view: 200 in a view of 300 starts at 50. A larger one
    // starts at 0.
    const std::int32_t offsetX = std::max(0, (viewWidth - contentWidth) / 2);
    const std::int32_t offsetY = std::max(0, (viewHeight - contentHeight) / 2);
    const std::int32_t left = view.left + offsetX;
    const std::int32_t top = view.top + offsetY;
    context.DrawBorderSides(RectInt{left - 1, top - 1, left + contentWidth + 1, top + contentHeight + 1}, 0xF0, kWhite,
                            kWhite);
    // No scroll offset is subtracted, since the cached bitmap already begins at scrollX and
    // scrollY.
    context.DrawBitmap(PointInt{left, top}, scaled);
  }
  PaintScrollBars(context);
}

void ControlImageView::StartDrag(const PointInt& point, std::int32_t cursor) {
  pressPoint = point;
  lastPoint = point;
  TakeFocus();
  // Alt is tested at the press alone, so letting go of it later does not end the drag. The points
  // and the focus are set before this, even when no drag starts.
  if (!HasToolCursor() || !IsAltDown()) return;
  dragging = true;
  SetCursorId(cursor);
  SetCapture();
}

void ControlImageView::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  if (OnScrollButtonDown(point)) return;
  StartDrag(point, kPanCursor);
}

void ControlImageView::OnMouseRButtonDown(std::int32_t, const PointInt& point) { StartDrag(point, kZoomCursor); }

void ControlImageView::OnMouseMove(std::int32_t, const PointInt& point) {
  if (OnScrollMouseMove(point)) return;
  const std::int32_t dx = point.x - lastPoint.x;
  const std::int32_t dy = point.y - lastPoint.y;
  lastPoint = point;
  if (!dragging) return;
  const std::int32_t cursor = GetCursorId();
  if (cursor == kPanCursor) {
    const RectInt view = GetScrollContentRect();
    // The image follows the pointer, so moving right by 10 lowers scrollX by 10. The inner max
    // keeps the limit at 0 when the content fits the view.
    scrollX = std::clamp(scrollX - dx, 0, std::max(0, contentWidth - (view.right - view.left)));
    scrollY = std::clamp(scrollY - dy, 0, std::max(0, contentHeight - (view.bottom - view.top)));
    UpdateVerticalBar();
    UpdateHorizontalBar();
    Redraw();
  } else if (cursor == kZoomCursor) {
    // Moving down shrinks and moving up enlarges, by reciprocal steps: from zoom 1.0, 10 pixels
    // down give about 0.97 and 10 up give 1.03. The floor of 0.1 takes effect only for a single
    // move of more than 3000 pixels.
    double step = 1.0;
    if (dy > 0) step = 1.0 + 0.003 * dy;
    if (dy < 0) step = 1.0 / (1.0 + 0.003 * -dy);
    const double next = std::clamp(GetZoom() / std::max(step, 0.1), kMinimumZoom, kMaximumZoom);
    // The new zoom is written to the bound value, from which RebuildScaled reads it back, so this
    // has to come first.
    if (zoom) zoom->SetFloat64(next);
    RebuildScaled();
    Relayout();
    Redraw();
  }
}

void ControlImageView::UpdateCursor(std::int32_t, const PointInt&) {
  // Leaves the cursor alone during a drag, because OnMouseMove reads it to choose between panning
  // and zooming.
  if (!dragging) SetCursorId(0);
}

void ControlImageView::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  ReleaseCapture();
  SetCursorId(0);
  dragging = false;
  OnScrollButtonUp(point);
}

void ControlImageView::OnMouseRButtonUp(std::int32_t, const PointInt&) {
  ReleaseCapture();
  SetCursorId(0);
  // Cleared before the rebuild so that UpdateVisible is asked for the filtered image.
  dragging = false;
  RebuildScaled();
  Redraw();
}

bool ControlImageView::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  return OnScrollWheel(flags, point, delta);
}

void ControlImageView::OnWindowCreated(Window*) {
  RebuildScaled();
  Relayout();
}

void ControlImageView::SetValue(std::int64_t value) {
  const auto* record = reinterpret_cast<const ListAction*>(value);
  // A null record or one with code 2 causes a rebuild; other codes are ignored.
  if (record && record->code != 2) return;
  RebuildScaled();
  Relayout();
}

}  // namespace QEL
