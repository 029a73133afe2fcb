#pragma once
// The curve editor and the timeline of the animation window. The timeline shows the views'
// background at its place and shares the curve editor's centre and scale and its caption
// buttons' pan and zoom; its ruler comes with the timeline itself, and until then it takes
// none of the curve editor's input.
#include "application/windows/animation/ControlAnimationView.h"

namespace QEL {

class ControlAnimationTimeline : public ControlAnimationView {
 public:
  explicit ControlAnimationTimeline(WindowAnimation* owner) : ControlAnimationView(owner) {}

  String GetClassName() const override { return u"ControlAnimationTimeline"; }
  void RenderBitmap() override { ClearBackBitmap(); }
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override {
    Control::OnMouseLButtonDown(flags, point);
  }
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override { Control::OnMouseLButtonUp(flags, point); }
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override {
    Control::OnMouseRButtonDown(flags, point);
  }
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override { Control::OnMouseRButtonUp(flags, point); }
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override {
    Control::OnMouseMButtonDown(flags, point);
  }
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override { Control::OnMouseMButtonUp(flags, point); }
  void OnMouseMove(std::int32_t flags, const PointInt& point) override { Control::OnMouseMove(flags, point); }
  void UpdateCursor(std::int32_t flags, const PointInt& point) override { Control::UpdateCursor(flags, point); }
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override {
    return Control::OnMouseWheel(flags, point, delta);
  }
};

}  // namespace QEL
