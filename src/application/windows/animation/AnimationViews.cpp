#include "application/windows/animation/AnimationViews.h"

#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kBackgroundKey = 0xE100;

}  // namespace

void ControlAnimationView::ClearBackBitmap() {
  Bitmap* back = GetBackBitmap();
  if (!back) return;
  // The scheme's default grey when no scheme is loaded.
  Color background{80 / 255.0, 80 / 255.0, 80 / 255.0, 1.0};
  if (GetWindowServices().GetSchemeColorValue(kBackgroundKey, background)) background.alpha = 1.0;
  back->DrawFill(PointInt{0, 0}, PointInt{back->GetWidth() - 1, back->GetHeight() - 1}, background);
}

}  // namespace QEL
