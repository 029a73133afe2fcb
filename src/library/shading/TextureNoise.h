#pragma once
// The two textures of the shared value noise. The noise texture is a grey fractal pattern
// whose settings are a complete "Noise" attribute set. The turbulence texture warps the
// coordinates of an input texture by octaves of noise before sampling it. Both build their
// noise record when sampling is prepared and free it when sampling is released; a texture
// whose noise set is missing (a damaged file) has no record and samples opaque black.
#include <cstdint>

#include "library/shading/TextureOfClass.h"

namespace QEL {

struct NoiseParameters;

class TextureNoise : public TextureOfClass<TextureNoise, 0x2040> {
 public:
  static constexpr std::int32_t kIconId = 837;
  static constexpr std::int32_t kNoiseId = 0x3000;
  // Octaves beyond this are never summed, whatever a file stores.
  static constexpr std::int32_t kMaximumDepth = 16;

  // Registers "Texture Noise", which has no entries; false when out of memory.
  static bool BuildAttributeTemplate();

  TextureNoise() = default;
  ~TextureNoise() override;

  String GetClassName() const override { return u"TextureNoise"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  void ReleaseSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

  const NoiseParameters* GetParameters() const { return parameters; }

 private:
  NoiseParameters* parameters = nullptr;
};

class TextureTurbulence : public TextureOfClass<TextureTurbulence, 0x2210> {
 public:
  static constexpr std::int32_t kIconId = 866;
  static constexpr std::int32_t kNoiseId = 0x3000;
  static constexpr std::int32_t kInputId = 0x3010;
  static constexpr std::int32_t kValueUId = 0x3020;
  static constexpr std::int32_t kValueVId = 0x3030;
  static constexpr std::int32_t kValueWId = 0x3040;
  static constexpr std::int32_t kOmegaId = 0x3050;
  static constexpr std::int32_t kLambdaId = 0x3060;
  static constexpr std::int32_t kOctavesId = 0x3070;
  static constexpr std::int32_t kCropUId = 0x3080;
  static constexpr std::int32_t kCropVId = 0x3090;
  static constexpr std::int32_t kCropWId = 0x30A0;
  static constexpr std::int32_t kSmoothId = 0x30B0;
  static constexpr std::int32_t kTimeId = 0x30C0;
  static constexpr std::int32_t kTimeAnimatableId = 0x30D0;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr std::int32_t kInputSectionId = 0x3A10;
  static constexpr std::int32_t kWarpSectionId = 0x3A20;
  static constexpr std::int32_t kTimeSectionId = 0x3A30;
  static constexpr std::int32_t kMaximumOctaves = 16;

  static bool BuildAttributeTemplate();

  TextureTurbulence() = default;
  ~TextureTurbulence() override;

  String GetClassName() const override { return u"TextureTurbulence"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  void ReleaseSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  // The input's natural size; none without an input.
  SizeInt GetNativeSize() const override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

 private:
  Texture* input = nullptr;
  double valueU = 0.0;
  double valueV = 0.0;
  double valueW = 0.0;
  double omega = 0.0;
  double lambda = 0.0;
  std::int32_t octaves = 0;
  bool cropU = false;
  bool cropV = false;
  bool cropW = false;
  double time = 0.0;
  bool timeAnimatable = false;
  NoiseParameters* parameters = nullptr;
};

}  // namespace QEL
