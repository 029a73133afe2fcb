#pragma once
// Remaps the coordinates of one input texture: per axis a scale, an offset, a wrap mode
// (none, clamp, repeat, mirror) and a flip after the wrap. The W settings are kept and used
// but have no panel rows.
#include <cstdint>

#include "library/shading/TextureOfClass.h"

namespace QEL {

class TextureTile : public TextureOfClass<TextureTile, 0x2220> {
 public:
  static constexpr std::int32_t kIconId = 865;
  static constexpr std::int32_t kInputId = 0x3000;
  static constexpr std::int32_t kWrapUId = 0x3010;
  static constexpr std::int32_t kWrapVId = 0x3020;
  static constexpr std::int32_t kWrapWId = 0x3030;
  static constexpr std::int32_t kOffsetUId = 0x3040;
  static constexpr std::int32_t kOffsetVId = 0x3050;
  static constexpr std::int32_t kOffsetWId = 0x3060;
  static constexpr std::int32_t kScaleUId = 0x3070;
  static constexpr std::int32_t kScaleVId = 0x3080;
  static constexpr std::int32_t kScaleWId = 0x3090;
  static constexpr std::int32_t kFlipUId = 0x30A0;
  static constexpr std::int32_t kFlipVId = 0x30B0;
  static constexpr std::int32_t kFlipWId = 0x30C0;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr std::int32_t kInputSectionId = 0x3A10;
  static constexpr std::int32_t kMappingSectionId = 0x3A20;
  enum WrapMode : std::int32_t { kWrapNone = 0, kWrapClamp = 1, kWrapRepeat = 2, kWrapMirror = 3 };

  static bool BuildAttributeTemplate();
  // A coordinate wrapped by a mode: repeat maps whole numbers above 0 to 0 and 0 and below
  // to 1; mirror flips every odd copy, counting copies from below for x <= 0.
  static double Wrap(std::int32_t mode, double x);

  String GetClassName() const override { return u"TextureTile"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

 private:
  struct Axis {
    std::int32_t wrap = 0;
    double scale = 0.0;
    double offset = 0.0;
    bool flip = false;
    double Map(double x) const;
  };

  Texture* input = nullptr;
  Axis axes[3];
};

}  // namespace QEL
