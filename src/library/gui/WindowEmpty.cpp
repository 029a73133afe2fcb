/*
 * Creates the native window within the constructor, in one of two ways chosen by whether a quad is
 * given.
 */
#include "library/gui/WindowEmpty.h"

#include <new>

#include "library/gui/FrameQuad.h"

namespace QEL {

namespace {

constexpr std::int32_t kWindowId = 4096;
constexpr RectInt kRect{0, 0, 640, 0x1E0};

}  // namespace

WindowEmpty::WindowEmpty(FrameQuad* quad) : Window(quad) {
  title = u"Empty Window";
  SetSizeLimits(16, 16, 2048, 2048);
  if (quad) {
    CreateChild(quad, kRect, kWindowId, false, false);
    return;
  }
  if (CreateTopLevel(kPlaceInWorkArea, u"Empty Window", kRect, kWindowId, false, true)) {
    Redraw(u"WindowEmpty", kRedrawAll);
  }
}

Window* WindowEmpty::CreateCopy(Frame* parentFrame) {
  // A parent that is null or no quad casts to null, so the copy becomes a top-level window.
  auto* copy = new (std::nothrow) WindowEmpty(dynamic_cast<FrameQuad*>(parentFrame));
  return copy ? PlaceCopy(copy) : nullptr;
}

}  // namespace QEL
