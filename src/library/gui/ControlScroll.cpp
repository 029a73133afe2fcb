/*
 * Gives a control two scroll bars and keeps their geometry, the scroll offsets and the pointer
 * interaction in step. The update methods derive tracks, arrows and thumbs from the control and
 * content sizes; scrolling and dragging then change offset and thumb together and have the content
 * arranged again. One state, scrollPart, says what the pointer holds: an arrow, a thumb, a pan or
 * nothing. The mouse handlers return true when the bars used the event and false when it is left
 * to the content. Bar rectangles are relative to the control and are shifted to its origin for
 * painting.
 */
#include "library/gui/ControlScroll.h"

#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

// One bar along its axis: the offset it shows, its thumb's two ends and its track's.
struct BarAxis {
  // The offset and thumb ends refer to the control's own members, so writing through even a const
  // BarAxis changes the control. The track and range are copies, valid until the next size change.
  std::int32_t& offset;
  std::int32_t& thumbStart;
  std::int32_t& thumbEnd;
  std::int32_t trackStart;
  std::int32_t trackEnd;
  // Content size minus visible size; zero or less when the content fits.
  std::int32_t range;
};

namespace {

// The wait before the first repeat is ten times the period of those that follow, so a short press
// scrolls a single step.
constexpr std::int32_t kRepeatFirstPeriod = 500;
constexpr std::int32_t kRepeatPeriod = 50;
constexpr std::int32_t kLeftArrowFirstStep = 20;
constexpr std::uint32_t kFaceColor = 0x1100;
constexpr std::uint32_t kSymbolColor = 0x1110;
constexpr std::uint32_t kTrackColor = 0x1200;
constexpr std::uint32_t kThumbLightColor = 0x1210;
constexpr std::uint32_t kThumbDarkColor = 0x1230;
constexpr std::uint32_t kThumbSides = 0xF2;

bool IsPoint(const RectInt& rect) { return rect.left == rect.right && rect.top == rect.bottom; }

RectInt Shifted(const RectInt& rect, const PointInt& origin) {
  return RectInt{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

// The thumb of one bar along its axis: its start and its length for the given offset.
struct ThumbSpan {
  std::int32_t start;
  std::int32_t length;
};

// Content and range must be positive, since both are divisors; the callers check this. A track of
// 100 from 15 with 200 of 400 visible gives length 50, unless the minimum is larger. Offset 100 of
// range 200 then moves the thumb by half its travel of 50, to 40. The products are taken in 64
// bits so that long content does not overflow.
ThumbSpan PlaceThumb(std::int32_t trackStart, std::int32_t trackLength, std::int32_t visible, std::int32_t content,
                     std::int32_t offset, std::int32_t range) {
  std::int32_t length = static_cast<std::int32_t>(static_cast<std::int64_t>(trackLength) * visible / content);
  if (length < ControlScroll::kMinimumThumb) length = ControlScroll::kMinimumThumb;
  const std::int64_t travel = trackLength - length;
  return ThumbSpan{trackStart + static_cast<std::int32_t>(travel * offset / range), length};
}

// Stops one pixel short of the range; false when the content fits and nothing moved.
bool ScrollAlong(const BarAxis& bar, std::int32_t delta) {
  // With a range of 200 the offset stays within 0 and 199. A range of zero or less leaves a
  // negative offset after the clamp, which the next test resets to 0 before the division by the
  // range.
  bar.offset += delta;
  if (bar.offset < 0) bar.offset = 0;
  if (bar.offset >= bar.range) bar.offset = bar.range - 1;
  if (bar.range <= 0) {
    bar.offset = 0;
    return false;
  }
  const std::int32_t length = bar.thumbEnd - bar.thumbStart;
  const std::int64_t travel = (bar.trackEnd - bar.trackStart) - length;
  // The thumb is placed from the offset, keeping its length: on a track from 15 with a travel of
  // 50, offset 100 of 200 puts it at 40.
  bar.thumbStart = bar.trackStart + static_cast<std::int32_t>(travel * bar.offset / bar.range);
  bar.thumbEnd = bar.thumbStart + length;
  return true;
}

// Guards the division by the track length in JumpTo.
bool HasTrack(const BarAxis& bar) { return bar.trackEnd - bar.trackStart >= 1; }

// The offset change that maps the point of a track of at least one pixel into the content.
std::int32_t JumpTo(const BarAxis& bar, std::int32_t at) {
  // On a track from 15 to 115 with range 200, a press at 65 maps to offset 100; if the offset is
  // 40 now, the result is 60. Returning a difference lets the caller go through ScrollAlong and
  // its clamping.
  const std::int64_t length = bar.trackEnd - bar.trackStart;
  return static_cast<std::int32_t>((at - bar.trackStart) * static_cast<std::int64_t>(bar.range) / length) - bar.offset;
}

// The thumb follows the pointer inside the track; a thumb without travel leaves the offset.
void DragAlong(const BarAxis& bar, std::int32_t delta) {
  if (bar.thumbStart + delta < bar.trackStart) delta = bar.trackStart - bar.thumbStart;
  if (bar.thumbEnd + delta > bar.trackEnd) delta = bar.trackEnd - bar.thumbEnd;
  // The offset is finer than the thumb's pixels. Deriving it again without a movement could shift
  // the content through rounding alone.
  if (delta == 0) return;
  bar.thumbStart += delta;
  bar.thumbEnd += delta;
  const std::int64_t travel = (bar.trackEnd - bar.trackStart) - (bar.thumbEnd - bar.thumbStart);
  if (travel >= 1) {
    // The reverse of the placement: a thumb 25 pixels into a travel of 50 gives half the range. At
    // the end of the track the offset equals the whole range.
    bar.offset = static_cast<std::int32_t>((bar.thumbStart - bar.trackStart) * static_cast<std::int64_t>(bar.range) /
                                           travel);
  }
}

}  // namespace

ControlScroll::ControlScroll(Window* window) : Control(window) {}

// Built anew for each use, so that track and range match the current sizes.
BarAxis ControlScroll::VerticalAxis() {
  return BarAxis{scrollY,          verticalThumb.top,      verticalThumb.bottom,
                 verticalTrack.top, verticalTrack.bottom, contentHeight - visibleHeight};
}

BarAxis ControlScroll::HorizontalAxis() {
  return BarAxis{scrollX,             horizontalThumb.left,  horizontalThumb.right,
                 horizontalTrack.left, horizontalTrack.right, contentWidth - visibleWidth};
}

ControlScroll::~ControlScroll() {
  // A pan may have left its own cursor on the window.
  if (Window* owner = GetWindow()) owner->SetCursorId(0);
}

bool ControlScroll::Create(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight,
                           std::int32_t newLayer) {
  // The result is kept until the end, so the content is laid out and arranged whatever the base
  // class answers.
  const bool created = Control::Create(newX, newY, newWidth, newHeight, newLayer);
  LayoutContent();
  ArrangeContent();
  return created;
}

RectInt ControlScroll::GetVisibleRect(bool clipToContent) const {
  RectInt visible = Control::GetVisibleRect(clipToContent);
  // The base rectangle stands when no clipping is asked for, no bar is on, or nothing is visible
  // anyway.
  if (!clipToContent || !AnyBar() || IsPoint(visible)) return visible;
  const RectInt rect = GetRect();
  // Strips for both bars come off the right and bottom, even if just one of them is on, and the
  // header comes off the top.
  const RectInt area = CollapseInverted(RectInt{rect.left + 2, rect.top + headerHeight, rect.right - kBarWidth,
                                          rect.bottom - kBarWidth});
  // No room is left between header and bars, so nothing of the content can show.
  if (IsPoint(area)) return kEmptyRectSentinel;
  if (area.left > visible.left) visible.left = area.left;
  if (area.top > visible.top) visible.top = area.top;
  if (area.right < visible.right) visible.right = area.right;
  if (area.bottom < visible.bottom) visible.bottom = area.bottom;
  return visible;
}

void ControlScroll::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  Control::SetRect(newX, newY, newWidth, newHeight);
  // Content is laid out for the new size before the bars are computed, as their thumbs depend on
  // the content size.
  LayoutContent();
  ArrangeContent();
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

RectInt ControlScroll::GetScrollContentRect() const {
  const RectInt rect = GetRect();
  return CollapseInverted(RectInt{rect.left + 2, rect.top + 2, rect.right - kBarWidth, rect.bottom - kBarWidth});
}

void ControlScroll::UpdateVerticalBar() {
  const std::int32_t w = GetWidth();
  const std::int32_t h = GetHeight();
  // At a height of 128 the up arrow spans 2 to 15, the track 15 to 100 and the down arrow 100 to
  // 113, which leaves the corner below to the horizontal bar.
  verticalTrack = RectInt{w - 15, 15, w - 2, h - 28};
  upArrow = RectInt{w - 15, 2, w - 2, 15};
  downArrow = RectInt{w - 15, h - 28, w - 2, h - 15};
  visibleHeight = h - headerHeight - 17;
  const std::int32_t range = contentHeight - visibleHeight;
  // When everything fits, the thumb fills the track and the offset returns to 0. Leaving here also
  // keeps PlaceThumb from dividing by zero.
  if (range <= 0 || contentHeight <= 0) {
    verticalThumb = verticalTrack;
    scrollY = 0;
    return;
  }
  // Shrinking content or a growing control can leave the old offset beyond the new end.
  if (scrollY > range) scrollY = range;
  const ThumbSpan thumb = PlaceThumb(verticalTrack.top, verticalTrack.bottom - verticalTrack.top, visibleHeight,
                                     contentHeight, scrollY, range);
  verticalThumb = RectInt{verticalTrack.left, thumb.start, verticalTrack.right, thumb.start + thumb.length};
}

void ControlScroll::UpdateHorizontalBar() {
  const std::int32_t w = GetWidth();
  const std::int32_t h = GetHeight();
  horizontalTrack = RectInt{15, h - 15, w - 28, h - 2};
  leftArrow = RectInt{2, h - 15, 15, h - 2};
  rightArrow = RectInt{w - 28, h - 15, w - 15, h - 2};
  // Unlike the visible height, the width has no header to subtract.
  visibleWidth = w - 17;
  const std::int32_t range = contentWidth - visibleWidth;
  if (range <= 0 || contentWidth <= 0) {
    horizontalThumb = horizontalTrack;
    scrollX = 0;
    return;
  }
  if (scrollX > range) scrollX = range;
  const ThumbSpan thumb = PlaceThumb(horizontalTrack.left, horizontalTrack.right - horizontalTrack.left,
                                     visibleWidth, contentWidth, scrollX, range);
  horizontalThumb = RectInt{thumb.start, horizontalTrack.top, thumb.start + thumb.length, horizontalTrack.bottom};
}

void ControlScroll::ScrollVertical(std::int32_t delta, bool redraw) {
  // A positive delta moves towards the end of the content. Content that fits needs no new
  // arrangement. Callers that scroll both axes pass false for redraw and repaint once themselves.
  if (ScrollAlong(VerticalAxis(), delta)) ArrangeContent();
  if (redraw) Redraw();
}

void ControlScroll::ScrollHorizontal(std::int32_t delta, bool redraw) {
  if (ScrollAlong(HorizontalAxis(), delta)) ArrangeContent();
  if (redraw) Redraw();
}

void ControlScroll::StartArrowRepeat(std::int32_t part) {
  // Starts with the long period; OnTimer shortens it after the first tick. The step for the press
  // itself is made by PressBar.
  AddTimer(repeatTimer, WindowTimer::kRepeating, kRepeatFirstPeriod, nullptr);
  scrollPart = part;
  repeatFirst = true;
  SetCapture();
}

void ControlScroll::OnTimer(WindowTimer& timer, std::int32_t) {
  // The window hands a copy of the host's record: only the id tells the timers apart.
  if (repeatTimer.timerId == WindowTimer::kNotRunning || timer.timerId != repeatTimer.timerId) return;
  switch (scrollPart) {
    case kPartUp:
      // The pointer must still be over the held arrow. Moving off pauses the scrolling while the
      // timer runs on, and moving back resumes it.
      if (ContainsWithEdges(upArrow, pressPoint)) ScrollVertical(-kStep, true);
      break;
    case kPartDown:
      if (ContainsWithEdges(downArrow, pressPoint)) ScrollVertical(kStep, true);
      break;
    case kPartLeft:
      if (ContainsWithEdges(leftArrow, pressPoint)) ScrollHorizontal(-kStep, true);
      break;
    case kPartRight:
      if (ContainsWithEdges(rightArrow, pressPoint)) ScrollHorizontal(kStep, true);
      break;
    default:
      return;
  }
  // The long wait applies once per press; from here on ticks come at the short period.
  if (repeatFirst) {
    SetTimer(repeatTimer, WindowTimer::kRepeating, kRepeatPeriod);
    repeatFirst = false;
  }
}

void ControlScroll::OnKillFocus(Control*) {
  // Ends whatever was held. A tick that still arrives finds no arrow part and scrolls nothing.
  scrollPart = kPartNone;
  SetCursorId(0);
  ReleaseCapture();
  Redraw();
  ReleasePreviousFocus();
}

ControlScroll::BarPress ControlScroll::PressBar(bool vertical, const PointInt& point) {
  if (!(vertical ? verticalScroll : horizontalScroll)) return BarPress::None;
  const std::int32_t thumbPart = vertical ? kPartVerticalThumb : kPartHorizontalThumb;
  // The horizontal arrows start with a longer step than the repeats that follow.
  const std::int32_t firstStep = vertical ? kStep : kLeftArrowFirstStep;
  const auto scroll = [this, vertical](std::int32_t delta) {
    if (vertical) {
      ScrollVertical(delta, true);
    } else {
      ScrollHorizontal(delta, true);
    }
  };
  // The thumb lies within the track, so it must be tested first; otherwise grabbing it would count
  // as a track press and make the content jump.
  if (ContainsWithEdges(vertical ? verticalThumb : horizontalThumb, point)) {
    scrollPart = thumbPart;
    return BarPress::Thumb;
  }
  if (ContainsWithEdges(vertical ? verticalTrack : horizontalTrack, point)) {
    // A track shorter than one pixel maps no point into the content: the press only grabs the thumb.
    if (const BarAxis bar = vertical ? VerticalAxis() : HorizontalAxis(); HasTrack(bar)) {
      scroll(JumpTo(bar, vertical ? point.y : point.x));
    }
    // After the jump the press goes on as a thumb drag, so the pointer can keep moving without a
    // second press.
    scrollPart = thumbPart;
    return BarPress::Thumb;
  }
  if (ContainsWithEdges(vertical ? upArrow : leftArrow, point)) {
    StartArrowRepeat(vertical ? kPartUp : kPartLeft);
    scroll(-firstStep);
    return BarPress::Arrow;
  }
  if (ContainsWithEdges(vertical ? downArrow : rightArrow, point)) {
    StartArrowRepeat(vertical ? kPartDown : kPartRight);
    scroll(firstStep);
    return BarPress::Arrow;
  }
  return BarPress::None;
}

bool ControlScroll::OnScrollButtonDown(const PointInt& point) {
  TakeFocus();
  // A press during an arrow hold, drag or pan is swallowed, so the running action keeps its state.
  if (scrollPart != kPartNone) return true;
  pressPoint = point;
  if (!AnyBar()) return false;
  BarPress press = PressBar(true, point);
  if (press == BarPress::None) press = PressBar(false, point);
  if (press == BarPress::None) return false;
  // StartArrowRepeat has already taken the capture, and an arrow needs no drag origin.
  if (press == BarPress::Arrow) return true;
  dragLast = point;
  SetCapture();
  return true;
}

bool ControlScroll::OnScrollMouseMove(const PointInt& point) {
  pressPoint = point;
  if (!AnyBar()) return false;
  switch (scrollPart) {
    case kPartUp:
    case kPartDown:
    case kPartLeft:
    case kPartRight:
      // No scrolling here: the timer does that. The repaint updates the arrow's pressed look,
      // which depends on whether the pointer is over it.
      Redraw();
      return true;
    case kPartVerticalThumb:
      DragAlong(VerticalAxis(), point.y - dragLast.y);
      dragLast = point;
      ArrangeContent();
      Redraw();
      return true;
    case kPartHorizontalThumb:
      DragAlong(HorizontalAxis(), point.x - dragLast.x);
      dragLast = point;
      ArrangeContent();
      Redraw();
      return true;
    case kPartPan:
      // The content follows the pointer: moving from x 100 to 90 raises the offset by 10. Both
      // axes scroll without painting, then one redraw shows the result.
      ScrollHorizontal(panLast.x - point.x, false);
      ScrollVertical(panLast.y - point.y, false);
      panLast = point;
      Redraw();
      return true;
    default:
      return false;
  }
}

bool ControlScroll::OnScrollButtonUp(const PointInt& point) {
  pressPoint = point;
  if (!AnyBar()) return false;
  switch (scrollPart) {
    case kPartUp:
    case kPartDown:
    case kPartLeft:
    case kPartRight:
      // The repeat must stop together with the hold, or the timer would keep firing after the
      // release.
      KillTimer(repeatTimer);
      scrollPart = kPartNone;
      ReleaseCapture();
      Redraw();
      return true;
    case kPartVerticalThumb:
    case kPartHorizontalThumb:
      scrollPart = kPartNone;
      ReleaseCapture();
      return true;
    case kPartPan:
      // The release is used up but does not end the pan; OnScrollPanEnd does that.
      return true;
    default:
      return false;
  }
}

bool ControlScroll::OnScrollPanStart(const PointInt& point) {
  TakeFocus();
  if (!AnyBar()) return false;
  // An action already under way keeps its part and capture; the event still counts as handled.
  if (scrollPart != kPartNone) return true;
  scrollPart = kPartPan;
  panLast = point;
  SetCapture();
  SetCursorId(kPanCursor);
  Redraw();
  return true;
}

bool ControlScroll::OnScrollPanEnd(const PointInt&) {
  if (!AnyBar() || scrollPart != kPartPan) return false;
  scrollPart = kPartNone;
  ReleaseCapture();
  SetCursorId(0);
  Redraw();
  return true;
}

bool ControlScroll::UpdateScrollCursor(const PointInt& point) {
  if (!AnyBar()) return false;
  // Left of the vertical bar and above the horizontal one lies the content, which chooses its own
  // cursor.
  if (point.x < verticalTrack.left && point.y < horizontalTrack.top) return false;
  SetCursorId(0);
  return true;
}

bool ControlScroll::OnScrollWheel(std::int32_t, const PointInt&, std::int32_t delta) {
  if (!verticalScroll) return false;
  // Only the sign of the wheel delta counts: -120 and -240 both scroll one step down.
  ScrollVertical(delta < 0 ? kStep : -kStep, true);
  return true;
}

void ControlScroll::DrawArrowButton(DrawContext& context, const RectInt& arrow, const PointInt& origin,
                                    bool pressed, std::int32_t direction) {
  const RectInt rect = Shifted(arrow, origin);
  context.FillRectangle(rect, context.GetSchemeColorRef(kFaceColor));
  context.DrawBorder(rect, 0, pressed ? 1 : 2);
  const std::uint32_t symbol = context.GetSchemeColorRef(kSymbolColor);
  switch (direction) {
    case kPartUp:
      context.DrawArrowUp(rect, symbol);
      break;
    case kPartDown:
      context.DrawArrowDown(rect, symbol);
      break;
    case kPartLeft:
      context.DrawArrowLeft(rect, symbol);
      break;
    default:
      context.DrawArrowRight(rect, symbol);
      break;
  }
}

void ControlScroll::DrawVerticalBar(DrawContext& context, const PointInt& origin) {
  context.FillRectangle(Shifted(verticalTrack, origin), context.GetSchemeColorRef(kTrackColor));
  // An arrow looks pressed under the same condition that lets OnTimer scroll: it is held and the
  // pointer is over it.
  DrawArrowButton(context, upArrow, origin, scrollPart == kPartUp && ContainsWithEdges(upArrow, pressPoint), kPartUp);
  DrawArrowButton(context, downArrow, origin, scrollPart == kPartDown && ContainsWithEdges(downArrow, pressPoint),
                  kPartDown);
  const RectInt thumb = Shifted(verticalThumb, origin);
  context.FillRectangle(thumb, context.GetSchemeColorRef(kFaceColor));
  context.DrawBorderSides(thumb, kThumbSides, context.GetSchemeColorRef(kThumbLightColor),
                          context.GetSchemeColorRef(kThumbDarkColor));
}

void ControlScroll::DrawHorizontalBar(DrawContext& context, const PointInt& origin) {
  context.FillRectangle(Shifted(horizontalTrack, origin), context.GetSchemeColorRef(kTrackColor));
  DrawArrowButton(context, leftArrow, origin, scrollPart == kPartLeft && ContainsWithEdges(leftArrow, pressPoint),
                  kPartLeft);
  DrawArrowButton(context, rightArrow, origin,
                  scrollPart == kPartRight && ContainsWithEdges(rightArrow, pressPoint), kPartRight);
  const RectInt thumb = Shifted(horizontalThumb, origin);
  context.FillRectangle(thumb, context.GetSchemeColorRef(kFaceColor));
  context.DrawBorderSides(thumb, kThumbSides, context.GetSchemeColorRef(kThumbLightColor),
                          context.GetSchemeColorRef(kThumbDarkColor));
}

void ControlScroll::PaintScrollBars(DrawContext& context) {
  if (!AnyBar()) return;
  const RectInt rect = GetRect();
  // The border is drawn first, so the bars are painted over it where they meet.
  context.DrawBorder(rect, 1, 1);
  const PointInt origin{rect.left, rect.top};
  if (verticalScroll) DrawVerticalBar(context, origin);
  if (horizontalScroll) DrawHorizontalBar(context, origin);
  if (verticalScroll && horizontalScroll) {
    // The down arrow ends 15 pixels above the bottom and the right arrow 15 pixels before the
    // right edge, so neither bar paints this corner square.
    context.FillRectangle(rect.right - kBarWidth, rect.bottom - kBarWidth, 13, 13,
                          context.GetSchemeColorRef(kFaceColor));
  }
}

}  // namespace QEL
