#pragma once
// A grey interference pattern: the sum around mid grey of a list of wave components, each a
// straight wave, rings around a point or a growing, fading ring front, with its own form,
// amplitude, frequency, distance decay, time offset and origin. The panel shows a 140 x 140
// picture of the selected component in which a click places the component's origin.
#include <cstdint>
#include <vector>

#include "library/core/Rect.h"
#include "library/shading/TextureComponents.h"
#include "library/shading/TextureOfClass.h"

namespace QEL {

class TextureWaves : public TextureOfClass<TextureWaves, 0x2030> {
 public:
  static constexpr std::int32_t kIconId = 840;
  static constexpr std::int32_t kComponentTemplateId = 0x2031;
  static constexpr std::int32_t kSmoothnessId = 0x3200;
  static constexpr std::int32_t kTimeId = 0x3210;
  static constexpr std::int32_t kComponentPreviewId = 0x3300;
  static constexpr std::int32_t kComponentPreviewSize = 140;
  // A component.
  static constexpr std::int32_t kTypeId = 0x3F00;
  static constexpr std::int32_t kFormId = 0x3F10;
  static constexpr std::int32_t kInverterId = 0x3F20;
  static constexpr std::int32_t kAmplitudeId = 0x3F30;
  static constexpr std::int32_t kFrequencyId = 0x3F40;
  static constexpr std::int32_t kDecayRatioId = 0x3F50;
  static constexpr std::int32_t kTimeOffsetId = 0x3F60;
  static constexpr std::int32_t kOriginXId = 0x3F70;
  static constexpr std::int32_t kOriginYId = 0x3F80;
  static constexpr std::int32_t kEnabledId = 0x3F90;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr std::int32_t kSettingsSectionId = 0x3A10;
  static constexpr std::int32_t kListSectionId = 0x3A20;
  static constexpr std::int32_t kPreviewSectionId = 0x3A30;
  static constexpr std::int32_t kListHeight = 120;
  static constexpr std::int32_t kMinimumRecords = 16;
  enum WaveType : std::int32_t { kLinear = 0, kCircular = 1, kDecaying = 2 };
  enum WaveForm : std::int32_t { kSine = 0, kSquare = 1, kSaw = 2, kTriangle = 3 };
  enum Inverter : std::int32_t { kNoInverter = 0, kCutNegative = 1, kMirrorNegative = 2 };
  // What the preview image asks: a click at a pixel, or where the origin indicator goes.
  enum PreviewAction : std::int32_t { kPreviewClick = 0, kPreviewQuery = 1 };

  // One component as sampling reads it.
  struct WaveComponent {
    std::int32_t type = 0;
    std::int32_t form = 0;
    std::int32_t inverter = 0;
    double amplitude = 0.0;
    double frequency = 0.0;
    double decayRatio = 0.0;
    double timeOffset = 0.0;
    double originX = 0.0;
    double originY = 0.0;
    bool enabled = false;
  };

  // Registers "Texture Waves" and "Texture Waves Component"; false when out of memory.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* FindComponentTemplate();
  // The model of new components, every value set to the template's default; null when out
  // of memory.
  static DataContainer* NewItemTemplate();
  static WaveComponent RecordOf(const DataContainer& component);

  String GetClassName() const override { return u"TextureWaves"; }
  std::int32_t GetIconId() const override { return kIconId; }
  bool Init() override;
  void PrepareSampling() override;
  Color SampleRaw(double u, double v, double w) override;
  void RefreshSampling() override;
  void OnDocumentLoaded(std::int32_t value) override;
  void OnLoaded() override;
  void OnDuplicated() override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  void OnPresetApplied() override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

  // The contribution of one component at (u, v) and a time; 0 for a disabled one.
  virtual double EvaluateWave(const WaveComponent* component, double u, double v, double time) const;
  // The selected component into the preview image 0x3300 (black without one) and the
  // indicator at its origin.
  void DrawComponentPreview();
  // A click at a preview pixel moves the selected component's origin there; a query
  // answers the indicator's pixel, (-1, -1) without a selected component.
  void OnPreviewAction(std::int32_t action, PointInt& pixel);
  PointInt GetOriginIndicator() const { return indicator; }

  TextureComponents& GetComponents() { return components; }
  std::int32_t GetRecordCount() const { return recordCount; }
  std::int32_t GetRecordCapacity() const { return static_cast<std::int32_t>(records.size()); }

 private:
  void Rebind();

  TextureComponents components;
  double time = 0.0;
  double smoothness = 0.0;
  std::vector<WaveComponent> records;
  std::int32_t recordCount = 0;
  PointInt indicator{-1, -1};
};

}  // namespace QEL
