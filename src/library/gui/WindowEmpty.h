#pragma once
// The window that holds the place of a removed window in a quad, so that a quad always
// shows four windows; without a quad it is a small top-level window of its own.
#include "library/gui/Window.h"

namespace QEL {

class FrameQuad;

class WindowEmpty : public Window {
 public:
  // With a quad: a hidden child of the quad's splitter window, placed by the quad's layout.
  explicit WindowEmpty(FrameQuad* quad);

  String GetClassName() const override { return u"WindowEmpty"; }
  Window* CreateCopy(Frame* parentFrame) override;
};

}  // namespace QEL
