#pragma once
// A colour ramp: keys of position and colour, sampled with one of four shaping curves and
// blended in RGB or HSV.
#include <cstdint>

#include "library/core/Color.h"
#include "library/data/CustomData.h"
#include "library/data/CustomDataLists.h"

namespace QEL {

struct GradientKey {
  double position = 0.0;
  Color color;

  // 40 bytes: position, red, green, blue, alpha.
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
  bool CopyFrom(const GradientKey& source);
};

class CustomDataGradient : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2200;
  enum Interpolation : std::int32_t { kLinear = 0, kCosine = 1, kExponentialOut = 2, kExponentialIn = 3 };
  enum ColorMode : std::int32_t { kBlendRgb = 0, kBlendHsv = 1 };

  static CustomData* Create();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;

  Color GetColorAt(double x) const;
  double ShapeFactor(double t) const;
  Color BlendColors(const Color& lower, const Color& upper, double s) const;
  // False when the key is not in the list.
  bool RemoveKey(GradientKey* key);

  OwnedList<GradientKey>& GetKeys() { return keys; }
  const OwnedList<GradientKey>& GetKeys() const { return keys; }
  std::int32_t GetInterpolation() const { return interpolation; }
  void SetInterpolation(std::int32_t value) { interpolation = value; }
  std::int32_t GetColorMode() const { return colorMode; }
  void SetColorMode(std::int32_t value) { colorMode = value; }

 private:
  OwnedList<GradientKey> keys;
  std::int32_t interpolation = kLinear;
  std::int32_t colorMode = kBlendRgb;
};

// By position, keys[first] to keys[last] inclusive; empty slots after every key. Not stable.
void SortGradientKeys(GradientKey** keys, std::int32_t first, std::int32_t last);

}  // namespace QEL
