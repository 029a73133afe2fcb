#pragma once
// The curve editor and the timeline of the animation window as far as the window needs them
// now: each shows the view's background colour (scheme key 0xE100) at its place, holds the view centre and scale it
// shares with the window, and takes the caption buttons' pan and zoom (NavigatePan,
// NavigateZoom), which do nothing yet. Their curves, keys and ruler come with the curve
// editor and the timeline themselves.
#include "library/view/ControlView.h"

namespace QEL {

class Data;

class ControlAnimationView : public ControlView {
 public:
  explicit ControlAnimationView(Window* owner) : ControlView(owner) {}

  String GetClassName() const override { return u"ControlAnimationView"; }
  // The window's values; not owned.
  void SetViewData(Data* center, Data* scale) {
    viewCenter = center;
    viewScale = scale;
  }
  Data* GetViewCenter() const { return viewCenter; }
  Data* GetViewScale() const { return viewScale; }
  void ClearBackBitmap() override;

 private:
  Data* viewCenter = nullptr;
  Data* viewScale = nullptr;
};

class ControlAnimationTimeline : public ControlAnimationView {
 public:
  explicit ControlAnimationTimeline(Window* owner) : ControlAnimationView(owner) {}

  String GetClassName() const override { return u"ControlAnimationTimeline"; }
};

}  // namespace QEL
