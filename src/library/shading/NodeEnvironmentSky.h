#pragma once
// The procedural daylight environment (class id 0x1D11): a date and time, a place on Earth
// and atmospheric and colour settings give the sky's colour in every direction through the
// daylight model, and one generated light stands towards the sun, facing the scene, with
// the sun's colour. Images, harmonics, activation and background drawing are the base's.
#include <cstdint>

#include "library/shading/NodeEnvironment.h"
#include "library/shading/SkyState.h"

namespace QEL {

class DateTime;
class NodeLight;

class NodeEnvironmentSky : public NodeEnvironment {
 public:
  static constexpr std::int32_t kSkyClassId = 0x1D11;
  static constexpr std::int32_t kCommandId = 0x1261;
  static constexpr std::int32_t kIconId = 49;
  // Attributes of the group 0x300.
  static constexpr std::int32_t kDateControlId = 0x4000;
  static constexpr std::int32_t kDateTimeId = 0x4010;
  static constexpr std::int32_t kWorldMapId = 0x4040;
  static constexpr std::int32_t kLatitudeId = 0x4050;
  static constexpr std::int32_t kLongitudeId = 0x4060;
  static constexpr std::int32_t kTimeZoneId = 0x4070;
  static constexpr std::int32_t kEnableSkyId = 0x4100;
  static constexpr std::int32_t kSkyHorizonId = 0x4110;
  static constexpr std::int32_t kSkyViewportId = 0x4120;
  static constexpr std::int32_t kTurbidityId = 0x4130;
  static constexpr std::int32_t kOzoneId = 0x4140;
  static constexpr std::int32_t kSkyIntensityDayId = 0x4160;
  static constexpr std::int32_t kSkyIntensityNightId = 0x4170;
  static constexpr std::int32_t kSkyChromaticityId = 0x4180;
  static constexpr std::int32_t kSkyGammaId = 0x4190;
  static constexpr std::int32_t kSkyHueId = 0x41A0;
  static constexpr std::int32_t kSkySaturationId = 0x41B0;
  static constexpr std::int32_t kEnableSunId = 0x4200;
  static constexpr std::int32_t kSunColorId = 0x4210;
  static constexpr std::int32_t kSunIntensityId = 0x4220;
  static constexpr std::int32_t kSunSeenIntensityId = 0x4230;
  static constexpr std::int32_t kSunGammaId = 0x4240;
  static constexpr std::int32_t kSunHueId = 0x4250;
  static constexpr std::int32_t kSunSaturationId = 0x4260;
  // Panel groups and separators.
  static constexpr std::int32_t kPlaceGroupId = 0x4A00;
  static constexpr std::int32_t kSkyGroupId = 0x4A10;
  static constexpr std::int32_t kSunGroupId = 0x4A20;

  // Where a new sky takes its date and time from; the system's local clock unless a test
  // sets another. Null restores the system clock.
  using LocalClock = void (*)(DateTime& now);
  static void SetLocalClock(LocalClock clock);

  static BaseClass* NewObject();
  // Registers the "Environment Sky" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  static NodeEnvironmentSky* FromObject(BaseClass* object);
  // A new sky made through the class registry, attached to the document and initialised;
  // null when either fails.
  static NodeEnvironmentSky* Create(Document* document);

  NodeEnvironmentSky();

  String GetClassName() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  void EvaluateParts(std::int32_t parts) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool Draw(ControlView3D* view) override;
  void BeginSampling() override;
  Color SampleLatLong(double u, double v, double du, double dv, bool raw) override;

  // The light standing towards the sun, made without an undo record; false when it cannot
  // be made.
  virtual bool CreateGeneratedLight();
  // Null when the sky has none.
  NodeLight* GetGeneratedLight() const;

  // The model's inputs as the attributes give them.
  SkySettings ReadSettings() const;
  const SkyState& GetSkyState() const { return sky; }
  bool IsComputed() const { return computed; }

 private:
  DataContainer* SkyGroup() const;
  void UpdateInputsAndSun();
  void UpdateGeneratedLight();

  SkyState sky;
  bool computed = false;
};

}  // namespace QEL
