#pragma once
// The shared "Noise" attribute template that noise textures, landscapes and array nodes
// embed, and the noise parameters built from such an attribute set.
#include <cstdint>

#include "library/core/ValueNoise.h"

namespace QEL {

class AttributeTemplate;
class Control;
class DataContainer;
class Dialog;

class Noise {
 public:
  static constexpr std::int32_t kClassId = 0x1B00;
  static constexpr std::int32_t kAmplitudeId = 0x1B00;
  static constexpr std::int32_t kAmplitudeRatioId = 0x1B10;
  static constexpr std::int32_t kFrequencyId = 0x1B20;
  static constexpr std::int32_t kFrequencyRatioId = 0x1B30;
  static constexpr std::int32_t kThresholdId = 0x1B40;
  static constexpr std::int32_t kTimeId = 0x1B50;
  static constexpr std::int32_t kDepthId = 0x1B60;
  static constexpr std::int32_t kSmoothId = 0x1B70;
  static constexpr std::int32_t kTimeAnimatableId = 0x1B80;
  static constexpr std::int32_t kGroupId = 0x1BA0;
  static constexpr std::int32_t kTimeSectionId = 0x1BB0;

  // False when the template cannot be built or the registry refuses it.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  // Missing attributes and those of another kind give 0 or false; null when out of memory.
  static NoiseParameters* CreateParameters(const DataContainer& attributes);
  // The noise rows of a panel under the parent, bound to the attributes; it lives with the
  // panel builders (library/gui), which callers of it link.
  static void BuildDialog(Dialog& dialog, Control* parent, DataContainer* attributes);

  static double Sample2D(const NoiseParameters& p, double x, double y) { return ValueNoise2D(x, y, p.smooth); }
  static double Sample3D(const NoiseParameters& p, double x, double y, double z) {
    return ValueNoise3D(x, y, z, p.smooth);
  }
  static double Sample4D(const NoiseParameters& p, double x, double y, double z, double w) {
    return ValueNoise4D(x, y, z, w, p.smooth);
  }
  static double Fractal2D(const NoiseParameters& p, double offset, double x, double y) {
    return ValueNoiseFractal2D(p, offset, x, y);
  }
  static double Fractal4D(const NoiseParameters& p, double offset, double x, double y, double z, double w) {
    return ValueNoiseFractal4D(p, offset, x, y, z, w);
  }
};

}  // namespace QEL
