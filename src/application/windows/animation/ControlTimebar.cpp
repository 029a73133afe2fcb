/*
 * Draws the play range as a bar across the scene range and turns mouse drags on it into new play
 * start and end frames. Paint places the rectangles through FrameToX and sets hasRects; a press is
 * tested against those rectangles, so it has no effect until a paint has completed. The press sets
 * one of three drag flags and keeps the grab point in pressOffset. Moves then map the pointer back
 * through XToFrame and write both frames to the scene's attributes, and the release clears the
 * flags. The range itself is not cached here but read from the scene again on each paint and move.
 */
#include "application/windows/animation/ControlTimebar.h"

#include <algorithm>
#include <limits>

#include "application/DocumentScene.h"
#include "application/windows/animation/FrameColumns.h"
#include "library/data/DataContainer.h"
#include "library/gui/DrawContext.h"

namespace QEL {

namespace {

constexpr std::int32_t kFontId = 0x2500;
constexpr std::int32_t kBarKey = 0x1100;
constexpr std::int32_t kBackgroundKey = 0x1200;
constexpr std::int32_t kLabelWidth = 52;

}  // namespace

std::int32_t ControlTimebar::FrameToX(std::int32_t frame) const {
  const DocumentScene* scene = CurrentScene();
  const std::int64_t width = GetUsableWidth();
  if (!scene || width <= 0) return 0;
  const std::int64_t start = scene->GetSceneStartFrame();
  const std::int64_t length = static_cast<std::int64_t>(scene->GetSceneEndFrame()) - start;
  if (length <= 0) return 0;
  return ClampToInt32(FrameToColumn(GetUsableLeft(), width, start, length, frame));
}

std::int32_t ControlTimebar::XToFrame(std::int32_t x) const {
  const DocumentScene* scene = CurrentScene();
  if (!scene) return 0;
  const std::int64_t start = scene->GetSceneStartFrame();
  const std::int32_t width = GetUsableWidth();
  if (width <= 0) return static_cast<std::int32_t>(start);
  const std::int64_t length = static_cast<std::int64_t>(scene->GetSceneEndFrame()) - start;
  const double offset = ColumnToFrameOffset(GetUsableLeft(), width, length, x);
  // A column far off the bar can map beyond 32 bits, and casting such a double to an integer is
  // undefined, so it is limited first. The result may still lie outside the scene range;
  // OnMouseMove does that limiting.
  const double frame = std::clamp(static_cast<double>(start) + offset,
                                  static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                  static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(frame);
}

void ControlTimebar::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  context.SetFont(kFontId);
  context.SetTextColor(context.GetSchemeColorRef(kBackgroundKey));
  context.FillRectangle(rect, context.GetSchemeColorRef(kBackgroundKey));
  // Stays false when the paint stops early below, so a press cannot pick rectangles left over from
  // an earlier paint.
  hasRects = false;
  DocumentScene* scene = CurrentScene();
  if (!scene || GetUsableWidth() <= 0 || scene->GetSceneEndFrame() <= scene->GetSceneStartFrame()) return;

  // A play range far outside the scene range maps far off the bar; kept a little beyond the
  // control, the handles and grips stay off it without overflowing their offsets.
  const std::int32_t near = rect.right - rect.left + kHandleWidth + 16;
  // With a control from 0 to 400, near is 428 and both columns stay within -428 to 828.
  const std::int32_t a = std::clamp(FrameToX(scene->GetPlayStartFrame()), rect.left - near, rect.right + near);
  const std::int32_t b = std::clamp(FrameToX(scene->GetPlayEndFrame()), rect.left - near, rect.right + near);
  const std::int32_t top = rect.top + 2, bottom = rect.bottom - 2;
  bar = RectInt{a - kHandleWidth, top, b + kHandleWidth, bottom};
  range = RectInt{a, top, b, bottom};
  startHandle = RectInt{a - kHandleWidth, top, a, bottom};
  endHandle = RectInt{b, top, b + kHandleWidth, bottom};
  hasRects = true;
  context.FillRectangle(bar, context.GetSchemeColorRef(kBarKey));
  context.DrawBorder(bar, 1, draggingRange ? 1 : 0);
  auto grip = [&](std::int32_t left, bool sunken) {
    context.DrawBorder(RectInt{left, rect.top + 4, left + 3, rect.bottom - 4}, 0, sunken ? 1 : 0);
  };
  context.DrawBorder(startHandle, 1, draggingStart ? 1 : 0);
  // The start grips cover a - 10 to a - 7 and a - 5 to a - 2, inside the 12 pixels left of a; the
  // end grips mirror them to the right of b.
  grip(a - 10, draggingStart);
  grip(a - 5, draggingStart);
  context.DrawBorder(endHandle, 1, draggingEnd ? 1 : 0);
  grip(b + 2, draggingEnd);
  grip(b + 7, draggingEnd);

  const std::int32_t format = scene->GetTimeFormat(), fps = scene->GetFramesPerSecond();
  const String startText = String::FromTimeCode(format, fps, scene->GetPlayStartFrame());
  const String endText = String::FromTimeCode(format, fps, scene->GetPlayEndFrame());
  const std::int64_t room = static_cast<std::int64_t>(b) - a;
  const std::int32_t startWidth = context.GetTextExtent(startText).cx;
  const std::int32_t endWidth = context.GetTextExtent(endText).cx;
  // Fills take the text background with them.
  context.SetBackgroundColor(context.GetSchemeColorRef(kBarKey));
  // The start label takes precedence when space is short. With both texts 40 pixels wide it
  // appears from a room of 45 pixels, and the end label joins it from 89.
  if (startWidth + 4 < room) {
    context.DrawText(RectInt{a, top, a + kLabelWidth, bottom}, DrawContext::kTextVerticalCentre, startText);
  }
  if (startWidth + endWidth + 8 < room) {
    context.DrawText(RectInt{b - kLabelWidth, top, b, bottom},
                     DrawContext::kTextRight | DrawContext::kTextVerticalCentre, endText);
  }
  context.DrawBorder(rect, 1, 1);
}

void ControlTimebar::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  TakeFocus();
  if (!IsEnabled(false) || !hasRects) return;
  const RectInt rect = GetRect();
  const PointInt at{rect.left + point.x, rect.top + point.y};
  const RectInt* pressed = nullptr;
  // The rectangles share their edge columns and the test includes edges, so the order decides: a
  // press exactly on a or b moves the whole range.
  if (ContainsWithEdges(range, at)) {
    draggingRange = true;
    pressed = &range;
  } else if (ContainsWithEdges(startHandle, at)) {
    draggingStart = true;
    pressed = &startHandle;
  } else if (ContainsWithEdges(endHandle, at)) {
    draggingEnd = true;
    pressed = &endHandle;
  }
  if (!pressed) return;
  SetCapture();
  // Keeping the distance to the grabbed rectangle's left edge stops the bar from jumping to the
  // pointer on the first move.
  pressOffset = at.x - pressed->left;
  Redraw();
}

void ControlTimebar::OnMouseMove(std::int32_t, const PointInt& point) {
  DocumentScene* scene = CurrentScene();
  DataContainer* attributes = scene ? scene->GetAttributes() : nullptr;
  if (!IsDragging() || !attributes) return;
  const std::int32_t x = GetRect().left + point.x;
  const std::int64_t sceneStart = scene->GetSceneStartFrame(), sceneEnd = scene->GetSceneEndFrame();
  std::int64_t start = scene->GetPlayStartFrame(), end = scene->GetPlayEndFrame();
  if (draggingRange) {
    const std::int64_t length = end - start;
    // Only the start is limited, and the end follows at the old length. In a scene of 0 to 100, a
    // range of 20 to 50 can start anywhere from 0 to 70.
    start = std::min(std::max<std::int64_t>(XToFrame(x - pressOffset), sceneStart), sceneEnd - length);
    end = start + length;
  } else if (draggingStart) {
    // The handle's left edge lies kHandleWidth before the play start, so the width is added back.
    // A handle at 100 grabbed at 105 and dragged to 125 gives 125 - 5 + 12 = 132, which is 20
    // right of the old start at 112. The limit of end - 1 keeps the range at least one frame long.
    start = std::min(std::max<std::int64_t>(XToFrame(x - pressOffset + kHandleWidth), sceneStart), end - 1);
  } else {
    end = std::min(std::max<std::int64_t>(XToFrame(x - pressOffset), start + 1), sceneEnd);
  }
  attributes->SetInt32(DocumentScene::kPlayStartId, ClampToInt32(start));
  attributes->SetInt32(DocumentScene::kPlayEndId, ClampToInt32(end));
  NotifyChange();
  Redraw();
}

void ControlTimebar::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  // Cleared before the redraw so that the borders are painted in their resting state again.
  draggingRange = draggingStart = draggingEnd = false;
  ReleaseCapture();
  Redraw();
}

}  // namespace QEL
