/*
 * Passes placement and detaching on to the window behind a layout frame's native handle, which is
 * looked up anew on each call.
 */
#include "library/gui/FrameLayout.h"

#include "library/gui/CQELWinWindow.h"
#include "library/gui/Window.h"

namespace QEL {

Window* LayoutFrame::GetContent() const {
  // A handle without a permanent CWnd, or with one of another class, gives null.
  auto* host = dynamic_cast<CQELWinWindow*>(CWnd::FromHandlePermanent(content));
  return host ? host->GetWindow() : nullptr;
}

void LayoutFrame::SetRect(const RectInt& rect) {
  if (Window* window = GetContent()) window->SetRect(rect);
}

void LayoutFrame::DetachWindows() {
  if (Window* window = GetContent()) window->SetParentFrame(nullptr);
  content = nullptr;
}

}  // namespace QEL
