/*
 * Draws a ruler of ticks, time codes, key boxes and a current-frame indicator, and turns mouse
 * input on it into changes of the current frame or of key frames. Paint records the hit
 * rectangles, in control pixels, that the press and hover handlers test later, so input answers to
 * what was painted last. Centre and scale are read from storage that the base class reaches; this
 * control changes their x and writes the other parts back as found. A press picks one of three
 * actions, OnMouseMove carries a drag on, and EndDrags closes it on button release or loss of
 * focus.
 */
#include "application/windows/animation/ControlAnimationTimeline.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesGrid.h"
#include "application/windows/animation/AnimationGrid.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/data/AnimationTrack.h"
#include "library/gui/DrawContext.h"

namespace QEL {

namespace {

constexpr std::int32_t kFontId = 0x2500;
constexpr std::int32_t kBackgroundKey = 0x1100;
constexpr std::int32_t kTickKey = 0x1110;
constexpr std::int32_t kTextKey = 0x1130;
constexpr std::int32_t kIndicatorKey = 0x1A10;
constexpr std::int32_t kIndicatorDraggedKey = 0x1A20;
constexpr std::int32_t kIndicatorTextKey = 0x1A30;
constexpr std::int32_t kIndicatorTextDraggedKey = 0x1A40;
constexpr std::int32_t kKeyBoxKey = 0xE900;
constexpr std::int32_t kPickedKeyBoxKey = 0xE910;
// The curve editor's DrawKeys tests the same bit to light a key, so a key dragged here is
// highlighted in both controls. The two definitions have to agree.
constexpr std::int32_t kKeyFlagPicked = 0x20;
// Keys and labels a little outside the control still show their part inside it.
constexpr double kVisibleReach = 1.1;
// Both int32 limits are exact as doubles, so the comparisons in ToFrame have no rounding at the
// ends.
constexpr double kLowestFrame = std::numeric_limits<std::int32_t>::min();
constexpr double kHighestFrame = std::numeric_limits<std::int32_t>::max();

// Truncated into the frame range; what is not a number becomes the fallback.
std::int32_t ToFrame(double value, std::int32_t fallback) {
  // NaN has to be caught first: it fails both comparisons below and would reach the cast, where
  // the conversion is undefined.
  if (std::isnan(value)) return fallback;
  // Values past either end saturate, because casting a double outside the int32 range is undefined
  // too.
  if (value <= kLowestFrame) return std::numeric_limits<std::int32_t>::min();
  if (value >= kHighestFrame) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

String TimeCode(const DocumentScene& scene, std::int32_t frame) {
  return String::FromTimeCode(scene.GetTimeFormat(), scene.GetFramesPerSecond(), frame);
}

}  // namespace

// The base setter stores the whole vector, so the shared one is read first and goes back with its
// y and z unchanged.
void ControlAnimationTimeline::SetCenter(const Vector& center) {
  Vector value = GetCenter();
  value.x = center.x;
  value.w = 0.0;
  ControlAnimationView::SetCenter(value);
}

void ControlAnimationTimeline::SetScale(const Vector& scale) {
  Vector value = GetScale();
  value.x = scale.x;
  value.w = 0.0;
  ControlAnimationView::SetScale(value);
}

// The scale is frames per pixel and a is a pixel distance from the middle of the control. With
// centre 50 and scale 0.5, a = 20 gives frame 60.
Vector ControlAnimationTimeline::CenteredToCurve(double a) const {
  return Vector{GetCenter().x + GetScale().x * a, 0.0, 0.0, 0.0};
}

Vector ControlAnimationTimeline::CenteredDeltaToCurve(double da) const {
  return Vector{GetScale().x * da, 0.0, 0.0, 0.0};
}

// The inverse of CenteredToCurve: frame 60 gives 20 again with centre 50 and scale 0.5. A scale of
// 0 divides by zero here, which is why painting and clicking ask HasUsableMapping first.
Vector ControlAnimationTimeline::CurveToCentered(double frame) const {
  return Vector{(frame - GetCenter().x) / GetScale().x, 0.0, 0.0, 1.0};
}

Vector ControlAnimationTimeline::CurveDeltaToCentered(double frames) const {
  return Vector{frames / GetScale().x, 0.0, 0.0, 0.0};
}

// The world of this control is the time axis alone, so the second coordinate is dropped in these
// overrides and y comes back as 0.
Vector ControlAnimationTimeline::CenteredToWorld(double cx, double) const { return CenteredToCurve(cx); }

Vector ControlAnimationTimeline::CenteredDeltaToWorld(const Vector&, double cx, double) const {
  return CenteredDeltaToCurve(cx);
}

Vector ControlAnimationTimeline::WorldToCentered(const Vector& point) const { return CurveToCentered(point.x); }

Vector ControlAnimationTimeline::WorldDirectionToCentered(const Vector& direction) const {
  return CurveDeltaToCentered(direction.x);
}

void ControlAnimationTimeline::NavigatePan(const PointInt& delta, const PointInt&) {
  Vector center = GetCenter();
  center.x += CenteredDeltaToCurve(-delta.x).x;
  SetCenter(center);
}

// Horizontal motion to the right shrinks the frames per pixel, which zooms in. The clamp keeps the
// result positive, as the divisions by the scale need.
void ControlAnimationTimeline::NavigateZoom(const PointInt& delta, const PointInt&) {
  Vector scale = GetScale();
  scale.x = ClampScale(ZoomFactor(delta.x) * scale.x);
  SetScale(scale);
}

// A NaN or infinite centre or scale fails here, as does a control without width. This tests the
// current centre and scale, not values kept from a paint.
bool ControlAnimationTimeline::HasUsableMapping() const {
  const double c = GetCenter().x, s = GetScale().x;
  return std::isfinite(c) && std::isfinite(s) && s > 0.0 && GetWidth() > 0;
}

double ControlAnimationTimeline::FrameToNormalized(double frame) const { return WorldToNormalized(Vector{frame}).x; }

// Adding 0.5 and taking the floor rounds to the nearest column on both sides of zero: -0.6 becomes
// -1, where a plain cast would give 0 and bunch columns at the left edge.
std::int32_t ControlAnimationTimeline::NormalizedToColumn(double x) const {
  double px = 0.0, py = 0.0;
  NormalizedToPixel(x, 0.0, px, py);
  return static_cast<std::int32_t>(std::floor(px + 0.5));
}

void ControlAnimationTimeline::Paint(DrawContext& context) {
  // Cleared before the size test and the mapping test, so a paint that shows nothing leaves no old
  // rectangles for the mouse to hit.
  keyBoxes.RemoveAll();
  hasIndicator = false;
  const RectInt rect = GetRect();
  context.SetFont(kFontId);
  context.SetTextColor(context.GetSchemeColorRef(kTextKey));
  context.SetBackgroundColor(context.GetSchemeColorRef(kBackgroundKey));
  if (GetWidth() < kMinWidth || GetHeight() < kMinHeight) return;
  context.FillRectangle(rect, context.GetSchemeColorRef(kBackgroundKey));
  // The order sets what covers what: key boxes go over the ticks, the indicator over both, and the
  // border is drawn last.
  if (HasUsableMapping()) {
    PaintTicks(context, rect);
    PaintKeyBoxes(context, rect);
    PaintCurrentFrame(context, rect);
  }
  context.DrawBorder(rect, 1, 1);
}

void ControlAnimationTimeline::PaintTicks(DrawContext& context, const RectInt& rect) {
  Library* library = GetProgramLibrary();
  const PreferencesGrid* grid = library ? library->grid : nullptr;
  const DocumentScene* scene = CurrentScene();
  if (!grid) return;
  const double width = GetWidth();
  const double origin = FrameToNormalized(0.0);
  // Distance of one grid step in normalised units, where the control spans -1 to 1. With 10 frames
  // per step, scale 0.5 and width 400, a step is 20 pixels, or 0.1. The width * step handed to the
  // grid helpers is then 40, twice the pixel distance.
  const double step = CurveDeltaToCentered(grid->GetCurveGridTimeStep()).x / (width * 0.5);
  const std::int32_t count = grid->GetCurveGridSubdivisions();
  const double medium = GridLineInterval(16.0, width * step);
  const double labelled = GridLineInterval(128.0, width * step);
  const std::uint32_t tick = context.GetSchemeColorRef(kTickKey);
  auto column = [&](double x) { return rect.left + NormalizedToColumn(x); };

  // Ticks grow from 6 to 10, 14 and 24 pixels and are drawn shortest first, so a longer one covers
  // a shorter one in the same column.
  if (AreSubdivisionsShown(width * step, count)) {
    ForEachGridLine(origin, step / count, 1.0, [&](double x, double) {
      context.FillRectangle(column(x), rect.top, 1, 6, tick);
    });
  }
  ForEachGridLine(origin, step, medium, [&](double x, double index) {
    // Positions that fall on a labelled line are left to the next loop, which draws them taller.
    if (!IsGridMultiple(index, labelled)) context.FillRectangle(column(x), rect.top, 1, 10, tick);
  });
  ForEachGridLine(origin, step, labelled, [&](double x, double) {
    context.FillRectangle(column(x), rect.top, 1, 14, tick);
  });
  if (origin >= -1.0 && origin <= 1.0) context.FillRectangle(column(origin), rect.top, 2, 24, tick);

  // The ticks need no scene, but a time code takes its format and frame rate from one.
  if (!scene) return;
  const Vector center = GetCenter(), scale = GetScale();
  auto label = [&](double x) {
    // Reverses the normalised mapping: with width 400, scale 0.5 and centre 50, x = 0.5 gives 400
    // * 0.5 * 0.5 / 2 + 50 = 100. Rounding removes the small error of the way there and back.
    const double frame = std::round(width * scale.x * x / 2.0 + center.x);
    const std::int32_t px = column(x);
    // Fills take the text background with them.
    context.SetBackgroundColor(context.GetSchemeColorRef(kBackgroundKey));
    context.DrawText(RectInt{px - 23, rect.top + 12, px + 25, rect.top + 28}, DrawContext::kTextCentre,
                     TimeCode(*scene, ToFrame(frame, 0)));
  };
  // Labels are centred on their tick and about 24 pixels reach out to either side. At width 400 a
  // reach of 1.1 takes in ticks up to 20 pixels past an edge, whose text still shows in part.
  ForEachGridLine(origin, step, labelled, -kVisibleReach, kVisibleReach, [&](double x, double) { label(x); });
}

// Paints the keys of the selected tracks and stores one hit box per painted key. The boxes hold
// raw track and key pointers, which PickKeyBoxes copies on a press.
void ControlAnimationTimeline::PaintKeyBoxes(DrawContext& context, const RectInt& rect) {
  WindowAnimation* owner = GetAnimationWindow();
  if (!owner) return;
  const AnimationSelection& selection = owner->GetSelection();
  // A selected tangent lights the box of its key as well. The range test relies on the key and
  // tangent kinds being numbered next to each other.
  const bool keySelected = selection.kind >= AnimationSelection::kKey && selection.kind <= AnimationSelection::kOutTangent;
  const std::uint32_t outline = context.GetSchemeColorRef(kTickKey);
  const std::uint32_t plain = context.GetSchemeColorRef(kKeyBoxKey);
  const std::uint32_t picked = context.GetSchemeColorRef(kPickedKeyBoxKey);
  const Array<AnimationTrackEntry>& tracks = owner->GetTracks();
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    AnimationTrack* track = tracks[i].track;
    if (!track || !(track->GetFlags() & AnimationTrack::kFlagSelected)) continue;
    for (std::int32_t k = 0; k < track->GetKeyCount(); ++k) {
      AnimationKey* key = track->EditKey(k);
      const double x = FrameToNormalized(key->frame);
      // Written as a negated range so that a NaN position is skipped too.
      if (!(x >= -kVisibleReach && x <= kVisibleReach)) continue;
      const std::int32_t g = NormalizedToColumn(x);
      const std::int32_t left = rect.left + g;
      context.DrawRectangle(left - 2, rect.top + 2, 5, 10, outline);
      const bool lit = (key->flags & kKeyFlagPicked) || (keySelected && selection.key == key);
      context.FillRectangle(left - 1, rect.top + 3, 3, 8, lit ? picked : plain);
      // The hit box is relative to the control, without rect.left, because mouse points are
      // compared with it directly. At g = 100 it spans 95 to 103, wider than the 5 pixels painted
      // from 98.
      keyBoxes.Add(AnimationKeyBox{tracks[i].objectId, track, key, RectInt{g - 5, 2, g + 3, 12}});
    }
  }
}

void ControlAnimationTimeline::PaintCurrentFrame(DrawContext& context, const RectInt& rect) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  const std::int32_t current = scene->GetCurrentFrame();
  const double x = FrameToNormalized(current);
  if (!(x >= -kVisibleReach && x <= kVisibleReach)) return;
  const std::int32_t h = NormalizedToColumn(x);
  // One pixel left of the frame's column; the 7-pixel outline starting at k - 2 is thereby centred
  // on it. For h = 100 and rect.left 0, the outline covers 97 to 103 and the text starts at 105.
  const std::int32_t k = rect.left + h - 1;
  const String text = TimeCode(*scene, current);
  const SizeInt extent = context.GetTextExtent(text);
  // Wipes ticks and labels behind the indicator and its time code, leaving 4 pixels after the
  // measured text.
  context.FillRectangle(k - 4, rect.top + 12, extent.cx + 14, 14, context.GetSchemeColorRef(kBackgroundKey));
  context.DrawRectangle(k - 2, rect.top + 12, 7, 14, context.GetSchemeColorRef(kTickKey));
  context.FillRectangle(k - 1, rect.top + 13, 5, 12,
                        context.GetSchemeColorRef(draggingFrame ? kIndicatorDraggedKey : kIndicatorKey));
  context.SetTextColor(context.GetSchemeColorRef(draggingFrame ? kIndicatorTextDraggedKey : kIndicatorTextKey));
  context.SetBackgroundColor(context.GetSchemeColorRef(kBackgroundKey));
  context.DrawText(RectInt{k + 6, rect.top + 12, k + 45, rect.top + 28}, 0, text);
  context.SetTextColor(context.GetSchemeColorRef(kTextKey));
  // Set once the indicator has been drawn, in control coordinates, and a few pixels wider than the
  // outline on both sides.
  indicatorRect = RectInt{h - 7, 10, h + 5, 30};
  hasIndicator = true;
}

void ControlAnimationTimeline::SetFrameAtPixel(std::int32_t x) {
  DocumentScene* scene = CurrentScene();
  if (!scene || !HasUsableMapping()) return;
  const double start = scene->GetPlayStartFrame(), end = scene->GetPlayEndFrame();
  // Rounds to the nearest frame for positive values: 12.4 gives 12 and 12.5 gives 13.
  double frame = std::trunc(CenteredToCurve(PixelToCentered(x, 0).x).x + 0.5);
  // The negated test sends NaN to the start frame as well, so the cast below gets a number. The
  // end is applied last and wins if the range is reversed.
  if (!(frame >= start)) frame = start;
  if (frame > end) frame = end;
  scene->SetCurrentFrame(static_cast<std::int32_t>(frame), true);
  CommandHandler::BroadcastChange(CommandHandler::kChangeTime);
}

// Several tracks can have a key on the same frame, so all boxes under the point are taken. They
// keep paint order, and the first one becomes the reference of the drag.
std::int32_t ControlAnimationTimeline::PickKeyBoxes(const PointInt& point) {
  pickedKeys.RemoveAll();
  for (std::int32_t i = 0; i < keyBoxes.GetCount(); ++i) {
    const AnimationKeyBox& box = keyBoxes[i];
    if (ContainsWithEdges(box.rect, point)) pickedKeys.Add(AnimationPickedKey{box.objectId, box.track, box.key});
  }
  return pickedKeys.GetCount();
}

// DragKeys and EndDrags ask this before they touch a key, since the track may have dropped it
// after the press.
std::int32_t ControlAnimationTimeline::IndexOf(const AnimationPickedKey& picked) {
  return picked.track ? KeyIndexInTrack(*picked.track, picked.key) : -1;
}

void ControlAnimationTimeline::OnMouseLButtonDown(std::int32_t flags, const PointInt& point) {
  if (OnViewLButtonDown(flags, point)) return;
  SetMousePosition(point);
  DocumentScene* scene = CurrentScene();
  // The indicator is tested before the key boxes, so it wins where they overlap. A press on
  // neither moves the current frame to the pointer.
  if (hasIndicator && ContainsWithEdges(indicatorRect, point)) {
    SetCapture();
    SetCursorId(kCursorDrag);
    draggingFrame = true;
    pressPoint = point;
    // The drag is measured from this frame and pressPoint on each move, so rounding does not add
    // up.
    pressFrame = scene ? scene->GetCurrentFrame() : 0;
    Redraw();
    return;
  }
  if (PickKeyBoxes(point) > 0) {
    // One undo step for the whole drag, taken before anything moves.
    if (WindowAnimation* owner = GetAnimationWindow()) {
      Array<std::int32_t> objectIds;
      // One entry per picked key, so an object with two picked tracks is listed twice.
      for (std::int32_t i = 0; i < pickedKeys.GetCount(); ++i) objectIds.Add(pickedKeys[i].objectId);
      owner->RecordAnimationChange(objectIds, pickedKeys[0].track, kLabelPress);
    }
    for (std::int32_t i = 0; i < pickedKeys.GetCount(); ++i) pickedKeys[i].key->flags |= kKeyFlagPicked;
    SetCapture();
    SetCursorId(kCursorDrag);
    draggingKeys = true;
    pressPoint = point;
    pressKeyFrame = pickedKeys[0].key->frame;
    RedrawWindow();
    return;
  }
  SetFrameAtPixel(point.x);
}

// Works out one target frame from the first picked key and gives it to all picked keys, each held
// between its own neighbours.
void ControlAnimationTimeline::DragKeys(const PointInt& point) {
  if (pickedKeys.GetCount() == 0 || IndexOf(pickedKeys[0]) < 0) return;
  // Truncation makes the key wait for a whole frame of motion: at scale 0.25, 3 pixels are 0.75
  // frames and move nothing, while 4 pixels move it by 1.
  const double frames = std::trunc(CenteredDeltaToCurve(point.x - pressPoint.x).x);
  const std::int32_t target = ToFrame(frames + pressKeyFrame, pressKeyFrame);
  if (pickedKeys[0].key->frame == target) return;
  for (std::int32_t i = 0; i < pickedKeys.GetCount(); ++i) {
    const AnimationPickedKey& picked = pickedKeys[i];
    const std::int32_t index = IndexOf(picked);
    if (index < 0) continue;
    std::int32_t frame = target;
    // The neighbours' frames are the limits and may be reached but not passed, which keeps the
    // keys in frame order. Between neighbours at 10 and 20, a target of 25 becomes 20.
    if (index > 0) {
      const std::int32_t previous = picked.track->EditKey(index - 1)->frame;
      if (frame < previous) frame = previous;
    }
    if (index + 1 < picked.track->GetKeyCount()) {
      const std::int32_t next = picked.track->EditKey(index + 1)->frame;
      if (frame > next) frame = next;
    }
    picked.key->frame = frame;
  }
  RedrawWindow();
}

void ControlAnimationTimeline::OnMouseMove(std::int32_t flags, const PointInt& point) {
  if (OnViewMouseMove(flags, point)) return;
  SetMousePosition(point);
  if (draggingFrame) {
    DocumentScene* scene = CurrentScene();
    if (!scene) return;
    const double frames = CenteredDeltaToCurve(point.x - pressPoint.x).x;
    std::int32_t frame = ToFrame(std::trunc(pressFrame + frames), pressFrame);
    // The drag stops at frame 1 and does not apply the play range that a click does.
    if (frame < 1) frame = 1;
    scene->SetCurrentFrame(frame, true);
    CommandHandler::BroadcastChange(CommandHandler::kChangeTime);
    return;
  }
  if (draggingKeys) DragKeys(point);
}

// Called from button release and from loss of focus. The flags are cleared first, so a further
// call finds nothing to end.
void ControlAnimationTimeline::EndDrags() {
  if (draggingFrame) {
    draggingFrame = false;
    ReleaseCapture();
    SetCursorId(0);
    Redraw();
  }
  if (draggingKeys) {
    draggingKeys = false;
    ReleaseCapture();
    SetCursorId(0);
    for (std::int32_t i = 0; i < pickedKeys.GetCount(); ++i) {
      // The key pointer is followed after IndexOf has found it in its track. A key removed during
      // the drag is passed over.
      if (IndexOf(pickedKeys[i]) >= 0) pickedKeys[i].key->flags &= ~kKeyFlagPicked;
    }
    pickedKeys.RemoveAll();
    RedrawWindow();
  }
}

void ControlAnimationTimeline::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  EndDrags();
  OnViewLButtonUp(flags, point);
}

void ControlAnimationTimeline::OnKillFocus(Control* newFocus) {
  EndDrags();
  ControlAnimationView::OnKillFocus(newFocus);
}

// Right and middle buttons go straight to the view's shared handling, which bypasses the curve
// editor's overrides that insert keys or drag the selection.
void ControlAnimationTimeline::OnMouseRButtonDown(std::int32_t flags, const PointInt& point) {
  OnViewRButtonDown(flags, point);
}

void ControlAnimationTimeline::OnMouseRButtonUp(std::int32_t flags, const PointInt& point) {
  OnViewRButtonUp(flags, point);
}

void ControlAnimationTimeline::OnMouseMButtonDown(std::int32_t flags, const PointInt& point) {
  OnViewMButtonDown(flags, point);
}

void ControlAnimationTimeline::OnMouseMButtonUp(std::int32_t flags, const PointInt& point) {
  OnViewMButtonUp(flags, point);
}

void ControlAnimationTimeline::UpdateCursor(std::int32_t, const PointInt& point) { OnMouseHover(point); }

void ControlAnimationTimeline::OnMouseHover(const PointInt& point) {
  // During a drag the drag cursor has to stay, so hovering does not choose another one.
  if (draggingFrame || draggingKeys || !HasToolCursor()) return;
  bool over = hasIndicator && ContainsWithEdges(indicatorRect, point);
  for (std::int32_t i = 0; i < keyBoxes.GetCount() && !over; ++i) over = ContainsWithEdges(keyBoxes[i].rect, point);
  SetCursorId(over ? kCursorOver : 0);
}

bool ControlAnimationTimeline::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  // Calls Control directly to skip the curve editor's wheel zoom, which would change the value
  // scale. The two key handlers below skip their hover update the same way.
  return Control::OnMouseWheel(flags, point, delta);
}

bool ControlAnimationTimeline::OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) {
  return Control::OnKeyDown(keyCode, character, extended);
}

bool ControlAnimationTimeline::OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) {
  return Control::OnKeyUp(keyCode, extended, virtualKey);
}

}  // namespace QEL
