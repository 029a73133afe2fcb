#include "library/view/ViewNavigation.h"

#include <algorithm>

namespace QEL {

double NavigationZoomFactor(std::int32_t dy) {
  const double z = dy >= 1 ? 1.0 + 0.003 * dy : 1.0 / (1.0 - 0.003 * dy);
  return std::max(z, 0.1);
}

ViewNavigationResult NavigatePan(const ViewNavigationContext&, std::int32_t, std::int32_t) { return {}; }
ViewNavigationResult NavigateDolly(const ViewNavigationContext&, std::int32_t, std::int32_t) { return {}; }
ViewNavigationResult NavigateZoom(const ViewNavigationContext&, std::int32_t, std::int32_t) { return {}; }
ViewNavigationResult NavigateRotate(const ViewNavigationContext&, std::int32_t, std::int32_t) { return {}; }
ViewNavigationResult NavigateLook(const ViewNavigationContext&, std::int32_t, std::int32_t) { return {}; }
ViewNavigationResult NavigateRoll(const ViewNavigationContext&, std::int32_t, std::int32_t) { return {}; }

}  // namespace QEL
