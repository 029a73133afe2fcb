#pragma once
// Colours: Color of four doubles normally within 0..1 (the same record as Vector), and its
// single-precision HSV form.
namespace QEL {

class MemoryStream;

// Hue in degrees (0 to below 360), saturation and value 0..1.
struct ColorHSV {
  float hue = 0.0f;
  float saturation = 0.0f;
  float value = 0.0f;
};

struct Color {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 0.0;

  // Alpha becomes 1; a negative hue leaves red, green and blue as they were.
  void SetFromHSV(const ColorHSV& hsv);
  ColorHSV GetHSV() const;
  // Every channel, alpha included, into 0..1.
  void Clamp();

  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

}  // namespace QEL
