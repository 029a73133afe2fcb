#pragma once
// One event of a six-axis (3-D) mouse applied to the view values of Front, Top, Side,
// Ortho-Ball and Orbit views: pan by the translations, zoom by tz, turn by the rotations.
// Values that would break the view (a direction or up vector that is not a number,
// vanishes or runs parallel to the other) keep the previous ones, so a damaged event never
// reaches the document.
#include <cstdint>

#include "library/core/Vector.h"
#include "library/view/ViewNavigation.h"

namespace QEL {

// The six values as the settings page scaled them.
struct SixAxisValues {
  double tx = 0.0, ty = 0.0, tz = 0.0;
  double rx = 0.0, ry = 0.0, rz = 0.0;
};

// View attributes 0x1400-0x1430 and the document's grid size (0x1320), which zooms with the extent.
struct ViewMotionState {
  std::int32_t kind = 0;
  Vector centre{0.0, 0.0, 0.0, 1.0};
  Vector direction{0.0, 0.0, 1.0, 0.0};
  Vector up{0.0, 1.0, 0.0, 0.0};
  Vector extent{8.0, 8.0, 8.0, 0.0};
  double gridSize = 1.0;
};

// 1 - tz / 2 for a negative tz, else 1 / (1 + tz / 2), within 0.1-10; 1 when tz is not a
// number. A positive tz zooms in.
double SixAxisZoomFactor(double tz);
// Applies the event to a view of kinds 1-4 or 7 and answers true; other kinds are left
// to the node they look through (or to nothing) and answer false.
bool ApplySixAxisMotion(ViewMotionState& view, const SixAxisValues& values);
// The event on the record of a view of kinds 1-4 or 7: centre, extent, direction and up,
// and the document's grid size (0x1320) scaled with the extent; viewChanged tells the
// caller to announce it. Every call, the empty view's too, marks the document changed.
ViewNavigationResult ApplySixAxisViewMotion(const ViewNavigationContext& context, const SixAxisValues& values);
// Moves and turns the node of a Camera or Spotlight view by the event: mode 0 turns it where
// it stands, mode 1 around its target. The event's world offset and target are carried into
// the parent's space, so a node under a moved or turned parent moves as the view shows.
// Without a node (or in any other kind) nothing happens, no message either; otherwise the
// node is updated with its document, the document is marked changed, and the answer names
// the node for the caller's messages. The view's lock does not apply.
ViewNavigationResult ApplySixAxisNodeMotion(const ViewNavigationContext& context, std::int32_t mode,
                                            const SixAxisValues& values);

}  // namespace QEL
