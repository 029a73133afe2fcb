#pragma once
// The reference grids of a 3D view as line batches: the grid on the view plane of the
// Front, Top and Side views, and the ground grid just below y = 0 of the others.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

class ViewGeometry;

// The grid preferences, read through Clamped so that a settings file cannot ask for a
// zero spacing or subdivision count.
struct ViewGridSettings {
  double spacing = 1.0;
  std::int32_t subdivisions = 10;
  // Half size of the ground grid in world units.
  double size = 2.0;

  // Spacing 0.001-1000, subdivisions 1-100, size 0-1000; a value that is not a number
  // takes the lower bound.
  ViewGridSettings Clamped() const;
};

// Colour-scheme keys 0x2200, 0x2210 and 0x2220.
struct ViewGridColors {
  Color axis;
  Color major;
  Color minor;
};

// The count rounded up to a label step of 1, 5, 10, 50, 100 ... 100000; 1 for counts of 0
// or less, the count itself from 100000 on.
std::int32_t RoundToNiceStep(std::int32_t count);
// The first line of the grid origin + k x step a whole step or more below -1, from which a
// caller steps upwards past +1. The step must be positive.
double GetGridStart(double origin, double step);

// Minor, major and axis batches of a Front, Top or Side view in that order, appended to
// the list; nothing for controls of 7 pixels or less, other kinds or a spacing that maps
// to nothing on screen. The major step grows in decades until it covers 1 % of the view.
void BuildOrthoGrid(const ViewGeometry& view, const ViewGridSettings& settings, const ViewGridColors& colors,
                    ArrayPtr<ViewLineBatch>& batches);
// Minor (styled), major and axis batches of the ground grid, at most 128 points a side;
// nothing for a size of 0.
void BuildGroundGrid(const ViewGridSettings& settings, const ViewGridColors& colors,
                     ArrayPtr<ViewLineBatch>& batches);

}  // namespace QEL
