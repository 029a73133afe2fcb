#pragma once
// Turns the brightness of a source texture into a position along one axis of a colour map
// texture, repeated by a frequency and moved by a phase, so that a grey pattern is coloured
// through a strip. Without a colour map the source passes through.
#include <cstdint>

#include "library/shading/TextureOfClass.h"

namespace QEL {

class TextureColorMap : public TextureOfClass<TextureColorMap, 0x2200> {
 public:
  static constexpr std::int32_t kIconId = 864;
  static constexpr std::int32_t kSourceId = 0x3000;
  static constexpr std::int32_t kMapId = 0x3010;
  static constexpr std::int32_t kFrequencyId = 0x3020;
  static constexpr std::int32_t kPhaseId = 0x3030;
  static constexpr std::int32_t kDirectionId = 0x3040;
  static constexpr std::int32_t kReverseId = 0x3050;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr std::int32_t kSourceSectionId = 0x3A10;
  static constexpr std::int32_t kMapSectionId = 0x3A20;
  static constexpr std::int32_t kSettingsSectionId = 0x3A30;
  enum Direction : std::int32_t { kAlongU = 0, kAlongV = 1, kAlongW = 2 };

  static bool BuildAttributeTemplate();

  String GetClassName() const override { return u"TextureColorMap"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  // The source's natural size; none without a source.
  SizeInt GetNativeSize() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

 private:
  Texture* source = nullptr;
  Texture* map = nullptr;
  double frequency = 0.0;
  double phase = 0.0;
  bool reverse = false;
  std::int32_t direction = 0;
};

}  // namespace QEL
