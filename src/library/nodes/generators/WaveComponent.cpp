/*
 * Reduces a ring parameter and a time to a phase within one period and reads the chosen wave form
 * at that phase.
 */
#include "library/nodes/generators/WaveComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QEL {

double WaveComponent::Evaluate(double u, double time) const {
  const double d = std::fabs(timeCycle) > 1e-7 ? (time - timeOffset) / timeCycle : 0.0;
  const double q = (u - d) * frequency;
  if (!std::isfinite(q) || !std::isfinite(amplitude)) return 0.0;
  double e = q - std::trunc(q);
  // q = -0.25 leaves the remainder -0.25, which becomes 0.75.
  if (!(q > 0.0)) e += 1.0;
  double f = 0.0;
  switch (form) {
    case 0:
      f = std::sin(2.0 * std::numbers::pi * e);
      break;
    case 1:
      f = e < 0.5 ? 1.0 : -1.0;
      break;
    case 2:
      f = 1.0 - 2.0 * e;
      break;
    case 3:
      // Rises from -1 at e = 0 to 1 at 0.5, then falls back to -1 at 1.
      f = e < 0.5 ? 4.0 * e - 1.0 : 1.0 - 4.0 * (e - 0.5);
      break;
    default:
      break;
  }
  f *= amplitude;
  if (inverter == 1) return std::max(f, 0.0);
  if (inverter == 2) return std::fabs(f);
  return f;
}

}  // namespace QEL
