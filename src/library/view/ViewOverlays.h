#pragma once
// The 2-D overlays of a 3D view's frame as records in the view's pixels: the title with
// its frame rate, the value label of a dragging tool on its band, the active view's
// border, the rubber band and the mask outside the render frame. The view hands them to
// its Direct3D view as line strips and texts.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Poly.h"
#include "library/core/Rect.h"
#include "library/core/String.h"

namespace QEL {

// Consecutive points form segments.
struct ViewOverlayStrip {
  Poly points;
  Color color;
  // Pixels.
  double width = 1.0;
  bool flag = false;
};

struct ViewOverlayText {
  // 0 the title, 1 the value label.
  std::int32_t style = 0;
  String text;
  RectInt rectangle;
};

struct ViewOverlays {
  ArrayPtr<ViewOverlayStrip> strips;
  ArrayPtr<ViewOverlayText> texts;
};

// What the title overlay shows.
struct ViewTitle {
  String title;
  // Seconds of the last frame; a time that is not positive shows 0 frames a second.
  double frameTime = 0.0;
  // Frames drawn before this one.
  std::int32_t frameCounter = 0;
  bool debugMode = false;
  bool showFrameRate = false;
  std::int32_t viewWidth = 0;
  String valueLabel;
  PointInt valuePosition;
  // Colour-scheme key 0x2180; drawn at alpha 0.7.
  Color valueBackground;
};

// The title text in the top-left corner and, when there is one, the value label on its
// band; the caller checks the view's title option.
void BuildTitleOverlay(ViewOverlays& overlays, const ViewTitle& title);
// A closed 3-pixel strip along the control's edges.
void BuildActiveBorder(ViewOverlays& overlays, std::int32_t width, std::int32_t height, const Color& color);
// A closed 1-pixel strip around the rectangle.
void BuildRubberBand(ViewOverlays& overlays, const RectInt& rectangle, const Color& color);
// The bars outside a render frame of the aspect inside the control: vertical bars left and
// right when the frame is narrower, else horizontal ones; false when the view shows no
// frame or an aspect is not positive.
bool GetRenderFrameBars(bool frameShown, double renderAspect, double viewportAspect, std::int32_t width,
                        std::int32_t height, bool& vertical, double& bar);
// Two bars of the mask colour at alpha 0.3 (as a 32-bit float).
void BuildRenderFrameMask(ViewOverlays& overlays, bool vertical, double bar, std::int32_t width, std::int32_t height,
                          const Color& color);

}  // namespace QEL
