/*
 * Converts colours between RGB and HSV, clamps them and streams them as four doubles. Both
 * conversions split the hue circle into 60-degree sectors: SetFromHSV picks the channel order by
 * sector, and GetHSV finds the hue from the largest channel.
 */
#include "library/core/Color.h"

#include <cmath>
#include <initializer_list>

#include "library/core/MemoryStream.h"

namespace QEL {

void Color::SetFromHSV(const ColorHSV& hsv) {
  double h = hsv.hue;
  // Pinned, not wrapped, so the sector stays at most 5.
  if (h >= 360.0) h = 359.5;
  h /= 60.0;
  const double sector = std::floor(h);
  const double f = h - sector;
  const double v = hsv.value;
  const double s = hsv.saturation;
  const double p = (1.0 - s) * v;
  const double q = (1.0 - f * s) * v;
  const double t = (1.0 - (1.0 - f) * s) * v;
  // A hue far below zero must not reach an integer conversion out of range.
  const int i = sector >= 0.0 && sector < 6.0 ? static_cast<int>(sector) : -1;
  // Hue 90 with full saturation and value gives sector 1 and f 0.5, so red 0.5, green 1, blue 0.
  switch (i) {
    case 0: red = v; green = t; blue = p; break;
    case 1: red = q; green = v; blue = p; break;
    case 2: red = p; green = v; blue = t; break;
    case 3: red = p; green = q; blue = v; break;
    case 4: red = t; green = p; blue = v; break;
    case 5: red = v; green = p; blue = q; break;
    default: break;
  }
  alpha = 1.0;
}

ColorHSV Color::GetHSV() const {
  double max = red, min = red;
  if (green > max) max = green;
  if (blue > max) max = blue;
  if (green < min) min = green;
  if (blue < min) min = blue;
  ColorHSV hsv;
  hsv.value = static_cast<float>(max);
  // Black returns before the division by max, with hue and saturation 0.
  if (max == 0.0) return hsv;
  const double range = max - min;
  hsv.saturation = static_cast<float>(range / max);
  // Greys have no hue; it stays 0 and the division by range is avoided.
  if (std::fabs(range) < 1e-14) return hsv;
  double hue;
  if (red == max)
    hue = (green - blue) / range;
  else if (green == max)
    hue = (blue - red) / range + 2.0;
  else
    hue = (red - green) / range + 4.0;
  float degrees = static_cast<float>(hue) * 60.0f;
  // Red 1, green 0, blue 0.5 gives -30 degrees, stored as 330.
  if (degrees < 0.0f) degrees += 360.0f;
  hsv.hue = degrees;
  return hsv;
}

void Color::Clamp() {
  for (double* channel : {&red, &green, &blue, &alpha}) {
    if (*channel > 1.0) *channel = 1.0;
    if (*channel < 0.0) *channel = 0.0;
  }
}

// The channel order must match Read; &= still runs the later calls after a failure.
bool Color::Write(MemoryStream& stream) const {
  bool ok = stream.WriteFloat64(red);
  ok &= stream.WriteFloat64(green);
  ok &= stream.WriteFloat64(blue);
  ok &= stream.WriteFloat64(alpha);
  return ok;
}

bool Color::Read(MemoryStream& stream) {
  bool ok = stream.ReadFloat64(red);
  ok &= stream.ReadFloat64(green);
  ok &= stream.ReadFloat64(blue);
  ok &= stream.ReadFloat64(alpha);
  return ok;
}

}  // namespace QEL
