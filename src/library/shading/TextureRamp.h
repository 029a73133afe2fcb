#pragma once
// A colour gradient laid over the unit square in one of six shapes (horizontal, vertical,
// diagonal, radial, box, diamond). The gradient is edited in the panel; the ramp chooses how
// it interpolates between its keys and in which colour model. A ramp whose gradient is
// missing (a damaged file) samples opaque black.
#include <cstdint>

#include "library/shading/TextureOfClass.h"

namespace QEL {

class CustomDataGradient;

class TextureRamp : public TextureOfClass<TextureRamp, 0x2020> {
 public:
  static constexpr std::int32_t kIconId = 839;
  static constexpr std::int32_t kTypeId = 0x3000;
  static constexpr std::int32_t kInterpolationId = 0x3010;
  static constexpr std::int32_t kColorModelId = 0x3020;
  static constexpr std::int32_t kGradientId = 0x3030;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr std::int32_t kSectionId = 0x3A10;
  enum Shape : std::int32_t { kHorizontal = 0, kVertical = 1, kDiagonal = 2, kRadial = 3, kBox = 4, kDiamond = 5 };

  static bool BuildAttributeTemplate();

  String GetClassName() const override { return u"TextureRamp"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

  // The position along the gradient of a shape at (u, v); 0 for an unknown shape.
  virtual double GetRampPosition(std::int32_t shape, double u, double v) const;
  CustomDataGradient* GetGradient() const;

 private:
  std::int32_t type = 0;
  std::int32_t interpolation = 0;
  std::int32_t colorModel = 0;
  const CustomDataGradient* gradient = nullptr;
};

}  // namespace QEL
