/*
 * Draws a bound bitmap inside a one-pixel frame and turns mouse input on it into a selection
 * record for the host. A press sets anchor and current, moves update current, and moves and the
 * release rebuild the record and send a notification. Mouse points go through ToImage and then
 * Clamp, so the stored points are image coordinates, and Paint adds the area's origin back. The
 * mode decides margins, markers and what the record holds. Moves and releases are ignored unless a
 * press has started tracking.
 */
#include "library/gui/ControlImage.h"

#include <algorithm>
#include <cstdlib>

#include "library/core/Color.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Lets crossed edges meet in the middle, so a control too small for its margins gets an area of
// size 0 and not a negative one. Left 10 and right 4 both become 7.
RectInt Collapse(RectInt rect) {
  if (rect.left > rect.right) rect.left = rect.right = (rect.left + rect.right) / 2;
  if (rect.top > rect.bottom) rect.top = rect.bottom = (rect.top + rect.bottom) / 2;
  return rect;
}

}  // namespace

// Null both when nothing is bound and when the bound value is of another kind; callers treat the
// two alike through this result.
const Bitmap* ControlImage::GetBitmap() const {
  const Data* value = GetData(0);
  return value && value->GetKind() == DataKindBitmap ? value->GetBitmap() : nullptr;
}

std::int32_t ControlImage::GetWidth() const {
  if (!GetData(0)) return 16;
  const Bitmap* bitmap = GetBitmap();
  // The 2 is the frame, one pixel per side, and the 14 makes room around the image for the ruler
  // markers. A bitmap 100 wide gives 102 in mode 1 and 116 in mode 5.
  return (bitmap ? bitmap->GetWidth() : 0) + 2 + (mode >= 4 && mode <= 6 ? 14 : 0);
}

std::int32_t ControlImage::GetHeight() const {
  if (!GetData(0)) return 16;
  const Bitmap* bitmap = GetBitmap();
  return (bitmap ? bitmap->GetHeight() : 0) + 2 + (mode >= 4 && mode <= 6 ? 14 : 0);
}

bool ControlImage::Create(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight,
                          std::int32_t newLayer) {
  // Both sizes must be 0 or less for this to apply; one alone is passed on unchanged. The data and
  // the mode have to be set beforehand, since the size is computed from them.
  if (newWidth <= 0 && newHeight <= 0) {
    newWidth = GetWidth();
    newHeight = GetHeight();
  }
  return Control::Create(newX, newY, newWidth, newHeight, newLayer);
}

RectInt ControlImage::GetImageArea() const {
  const RectInt rect = GetRect();
  RectInt area{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  if (mode == 4) area = RectInt{area.left + 6, area.top + 6, area.right - 12, area.bottom - 12};
  // The marker spreads 5 pixels to each side of the anchor, so the 6 at the sides keep it inside
  // the control at column 0. The 12 at the bottom hold its 6 rows.
  if (mode == 5) area = RectInt{area.left + 6, area.top, area.right - 6, area.bottom - 12};
  if (mode == 6) area = RectInt{area.left, area.top + 6, area.right - 12, area.bottom - 6};
  return Collapse(area);
}

// Takes the point as relative to the control's own corner and removes the left and top margins: in
// mode 5, (7, 1) becomes (0, 0). The result may lie outside the image, so callers pass it to
// Clamp.
PointInt ControlImage::ToImage(const PointInt& point) const {
  return PointInt{point.x - (mode == 5 ? 7 : 1), point.y - (mode == 6 ? 7 : 1)};
}

// Inside the area and, with a bitmap, inside its pixels, so that no point reads outside.
PointInt ControlImage::Clamp(const PointInt& point) const {
  const RectInt area = GetImageArea();
  std::int32_t width = area.right - area.left;
  std::int32_t height = area.bottom - area.top;
  if (const Bitmap* bitmap = GetBitmap()) {
    // The bitmap may be smaller or larger than the area, so the tighter limit wins: an area 80
    // wide with a bitmap 50 wide allows x from 0 to 49.
    width = std::min(width, bitmap->GetWidth());
    height = std::min(height, bitmap->GetHeight());
  }
  // The inner max keeps the upper bound from dropping below 0 when the area is empty, because
  // std::clamp is undefined if its bounds are reversed.
  return PointInt{std::clamp(point.x, 0, std::max(width - 1, 0)), std::clamp(point.y, 0, std::max(height - 1, 0))};
}

void ControlImage::SendSelection() {
  selection = ImageSelection{};
  if (mode == 1) {
    // A click without a real drag sends nothing in rectangle mode, but the record has already been
    // reset to kind 0.
    if (!moved) return;
    selection.kind = 1;
    // Works for a drag in any direction: from (40, 30) to (10, 50) gives x 10, y 30, width 30,
    // height 20. The size is the difference of the corners, so TakeSelection can add it back to
    // reach the far corner.
    selection.x = std::min(anchor.x, current.x);
    selection.y = std::min(anchor.y, current.y);
    selection.width = std::abs(current.x - anchor.x);
    selection.height = std::abs(current.y - anchor.y);
  } else {
    selection.kind = mode;
    selection.x = current.x;
    selection.y = current.y;
  }
  ListAction action;
  action.code = selection.kind;
  NotifyAction(&action);
}

// Kinds outside 1 to 6 leave the points as they are. The two corners are clamped separately, so a
// rectangle reaching past the image shrinks to fit. This neither redraws nor notifies.
void ControlImage::TakeSelection(const ImageSelection& record) {
  if (record.kind == 1) {
    anchor = Clamp(PointInt{record.x, record.y});
    current = Clamp(PointInt{record.x + record.width, record.y + record.height});
  } else if (record.kind >= 2 && record.kind <= 6) {
    anchor = current = Clamp(PointInt{record.x, record.y});
  }
}

void ControlImage::OnWindowCreated(Window*) {
  selection = ImageSelection{};
  selection.kind = mode;
  selection.x = anchor.x;
  selection.y = anchor.y;
  ListAction action;
  action.code = selection.kind;
  NotifyAction(&action);
  // The record is read again after the notification because the host may have changed it in the
  // meantime; the position it left there becomes the anchor.
  anchor = Clamp(PointInt{selection.x, selection.y});
}

void ControlImage::Paint(DrawContext& context) {
  const RectInt area = GetImageArea();
  if (GetData(0)) {
    if (const Bitmap* bitmap = GetBitmap()) context.DrawBitmap(PointInt{area.left, area.top}, bitmap);
    const PointInt c{area.left + current.x, area.top + current.y};
    const PointInt a{area.left + anchor.x, area.top + anchor.y};
    if (mode == 2) {
      // Both black bars come before the white ones, otherwise the second black bar would cut
      // through the white cross. The black edge of one pixel keeps the cross visible on light and
      // dark images.
      context.FillRectangle(RectInt{c.x - 4, c.y - 1, c.x + 5, c.y + 2}, kBlack);
      context.FillRectangle(RectInt{c.x - 1, c.y - 4, c.x + 2, c.y + 5}, kBlack);
      context.FillRectangle(RectInt{c.x - 3, c.y, c.x + 4, c.y + 1}, kWhite);
      context.FillRectangle(RectInt{c.x, c.y - 3, c.x + 1, c.y + 4}, kWhite);
    } else if (mode == 3) {
      Color under;
      if (const Bitmap* bitmap = GetBitmap()) bitmap->GetPixel(under, anchor);
      // Judges by the strongest channel, not the average, so a pure blue counts as bright. A grey
      // of 0.5 gives 127.5 and white bars; 0.51 gives 130.05 and black ones.
      const double brightest = std::max({under.red, under.green, under.blue}) * 255.0;
      const std::uint32_t bar = brightest < 129.0 ? kWhite : kBlack;
      // Each arm covers offsets -5 to -3 and 3 to 5, which leaves the picked pixel and two pixels
      // around it uncovered.
      for (std::int32_t d : {-5, 3}) {
        context.FillRectangle(RectInt{a.x + d, a.y, a.x + d + 3, a.y + 1}, bar);
        context.FillRectangle(RectInt{a.x, a.y + d, a.x + 1, a.y + d + 3}, bar);
      }
    }
    if (mode == 4 || mode == 6) {
      // Builds a triangle from six strips, 11 pixels long beside the image and down to 1 at the
      // tip, starting just past the frame line.
      for (std::int32_t row = 0; row < 6; ++row) {
        const std::int32_t half = 5 - row;
        context.FillRectangle(RectInt{area.right + 1 + row, a.y - half, area.right + 2 + row, a.y + half + 1}, kBlack);
      }
    }
    if (mode == 4 || mode == 5) {
      for (std::int32_t row = 0; row < 6; ++row) {
        const std::int32_t half = 5 - row;
        context.FillRectangle(RectInt{a.x - half, area.bottom + 1 + row, a.x + half + 1, area.bottom + 2 + row}, kBlack);
      }
    }
  } else {
    context.FillRectangle(area, kBlack);
  }
  DrawFrame(context, RectInt{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1}, GetFrameStyle(), true,
            false);
}

void ControlImage::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  if (!IsEnabled(false) || mode == 0) return;
  anchor = current = Clamp(ToImage(point));
  tracking = true;
  moved = false;
  TakeFocus();
  // With the capture, moves keep arriving after the pointer leaves the control; Clamp then holds
  // the point at the image's edge.
  SetCapture();
  if (Window* owner = GetWindow()) owner->SetCursorId(kCursorCross);
  Redraw();
}

void ControlImage::OnMouseMove(std::int32_t, const PointInt& point) {
  if (!tracking) return;
  current = Clamp(ToImage(point));
  // Stays set once the pointer has been more than 3 pixels away on either axis, so returning to
  // the start still counts as a drag. From x 10, 13 is not enough and 14 is.
  if (std::abs(current.x - anchor.x) > 3 || std::abs(current.y - anchor.y) > 3) moved = true;
  SendSelection();
  Redraw();
}

void ControlImage::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  if (!tracking) return;
  // In modes other than 1 this also reports a plain click, for which no move has sent anything.
  SendSelection();
  tracking = false;
  ReleaseCapture();
  if (Window* owner = GetWindow()) owner->SetCursorId(0);
  Redraw();
}

void ControlImage::UpdateCursor(std::int32_t, const PointInt&) {
  if (Window* owner = GetWindow()) owner->SetCursorId(tracking ? kCursorCross : 0);
}

// Ends a drag without a final notification, so the host keeps what the last move sent, and a later
// button release is ignored.
void ControlImage::OnKillFocus(Control*) {
  tracking = false;
  if (Window* owner = GetWindow()) owner->SetCursorId(0);
  ReleaseCapture();
  ReleasePreviousFocus();
}

}  // namespace QEL
