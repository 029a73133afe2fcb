#pragma once
// The frame ruler of the timeline tool bar: the play range spread over the control, ticks
// and time codes, a box on every frame where a selected object has a key, and the current
// frame as an indicator the user drags.
#include <cstdint>

#include "library/gui/Control.h"

namespace QEL {

class DocumentScene;

class ControlTimeline : public Control {
 public:
  // Columns kept free at either side, so the end indicators show whole.
  static constexpr std::int32_t kInset = 16;
  // The most frames a paint asks for keys: a play range read from a file may span two
  // billion frames, each asked of every selected object.
  static constexpr std::int32_t kKeySearchLimit = 36000;

  explicit ControlTimeline(Window* owner) : Control(owner) {}

  String GetClassName() const override { return u"ControlTimeline"; }

  using Control::HasKeyAt;
  // A selected node, material or texture of the current document has a key at the frame.
  static bool HasKeyAt(std::int32_t frame);
  // The usable columns in window pixels; empty when the control is too narrow.
  std::int32_t GetUsableLeft() const;
  std::int32_t GetUsableWidth() const;
  // The column of a frame of the play range; the frame under a column, rounded and held in
  // the play range. Worked in 64 bits, so ranges of any length map.
  std::int64_t FrameToX(const DocumentScene& scene, std::int64_t frame) const;
  void SetFrameAtX(std::int32_t x);
  // The indicator box of the frame at the column, filled with the colour and outlined.
  void DrawFrameIndicator(RectInt& rect, DrawContext& context, std::int32_t x, std::uint32_t color, bool current);
  bool IsDragging() const { return dragging; }

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;

 private:
  bool dragging = false;
};

}  // namespace QEL
