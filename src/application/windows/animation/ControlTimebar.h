#pragma once
// The range bar of the timeline tool bar: the scene range spread over the control, with the
// play range as a bar that is dragged as a whole or by either end handle. It writes the play
// range straight into the document, without an undo step.
#include <cstdint>

#include "library/gui/Control.h"

namespace QEL {

class ControlTimebar : public Control {
 public:
  static constexpr std::int32_t kInset = 14;
  static constexpr std::int32_t kHandleWidth = 12;

  explicit ControlTimebar(Window* owner) : Control(owner) {}

  String GetClassName() const override { return u"ControlTimebar"; }
  std::int32_t GetTypeId() const { return kTypeTimeBar; }
  std::int32_t GetControlType() const override { return kTypeTimeBar; }

  // Window columns of scene frames and back, worked in 64 bits so ranges of any length map;
  // 0 and the scene start where nothing maps.
  std::int32_t FrameToX(std::int32_t frame) const;
  std::int32_t XToFrame(std::int32_t x) const;

  // The rectangles of the last paint in window pixels.
  const RectInt& GetBarRect() const { return bar; }
  const RectInt& GetRangeRect() const { return range; }
  const RectInt& GetStartRect() const { return startHandle; }
  const RectInt& GetEndRect() const { return endHandle; }
  bool IsDragging() const { return draggingRange || draggingStart || draggingEnd; }

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;

 private:
  std::int32_t GetUsableLeft() const { return GetRect().left + kInset; }
  std::int32_t GetUsableWidth() const { return GetWidth() - 2 * kInset; }

  RectInt bar;
  RectInt range;
  RectInt startHandle;
  RectInt endHandle;
  bool hasRects = false;
  bool draggingRange = false;
  bool draggingStart = false;
  bool draggingEnd = false;
  std::int32_t pressOffset = 0;
};

}  // namespace QEL
