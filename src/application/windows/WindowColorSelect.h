#pragma once
// The colour picker: a hue and saturation field with a value bar, hue, saturation, value,
// red, green and blue edits, the initial and the new colour side by side, 65 preset colours
// and the 50 custom colours of the General preferences. Opened on a colour, run modally and
// read by its caller; the chosen colour always has alpha 1.
#include <cstdint>

#include "library/core/Color.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class ControlButton;
class ControlGroup;
class ControlImage;
class ControlPalette;
class DataContainer;

class WindowColorSelect : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x370;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kFieldId = 0x1020;
  static constexpr std::int32_t kBarId = 0x1030;
  static constexpr std::int32_t kInitialId = 0x1040;
  static constexpr std::int32_t kCurrentId = 0x1050;
  static constexpr std::int32_t kOkId = 0x1060;
  static constexpr std::int32_t kCancelId = 0x1070;
  static constexpr std::int32_t kPresetsId = 0x1080;
  static constexpr std::int32_t kCustomId = 0x1090;
  static constexpr std::int32_t kHueId = 0x1100;
  static constexpr std::int32_t kSaturationId = 0x1110;
  static constexpr std::int32_t kValueId = 0x1120;
  static constexpr std::int32_t kRedId = 0x1130;
  static constexpr std::int32_t kGreenId = 0x1140;
  static constexpr std::int32_t kBlueId = 0x1150;
  static constexpr std::int32_t kEditGroupId = 0x2010;
  static constexpr std::int32_t kEditSeparatorId = 0x2100;
  static constexpr std::int32_t kFieldSize = 144;
  static constexpr std::int32_t kPresetColumns = 13;
  static constexpr std::int32_t kPresetCount = 65;
  static constexpr std::int32_t kCustomColumns = 10;

  explicit WindowColorSelect(const Color& start);
  ~WindowColorSelect() override;

  String GetClassName() const override { return u"WindowColorSelect"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // Opens the picker centred in the work area under the cursor and runs it: 1 OK, 2
  // Cancel, and 2 at once when the main window is missing or disabled.
  std::int32_t DoModal();
  // The current colour, alpha 1.
  const Color& GetColor() const { return current; }
  const Color& GetPresetColor(std::int32_t index) const { return presets[index]; }
  // Brings every control in line with the side changed last: the hue, saturation and value
  // edits, or the red, green and blue ones.
  void UpdateAllControls(bool fromHsv);

  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;

  DataContainer* GetValues() const { return values; }
  ControlImage* GetField() const { return field; }
  ControlImage* GetBar() const { return bar; }
  // What the user does while a picker is open, in place of the modal loop; null runs the
  // loop.
  using Script = void (*)(WindowColorSelect& picker);
  static void SetScript(Script script);

 private:
  void CreateAttributes();
  void CreatePresetColors();
  void CreateControls();
  void BuildEditPanel(ControlGroup* group);
  void SetRgbFrom(const Color& color);
  std::int32_t ReadChannel(std::int32_t id) const;
  void End(std::int32_t result);

  Color initial;
  Color current{0.0, 0.0, 0.0, 1.0};
  Color presets[kPresetCount];
  AttributeTemplate* attributeTemplate = nullptr;
  DataContainer* values = nullptr;
  ControlImage* field = nullptr;
  ControlImage* bar = nullptr;
  ControlButton* ok = nullptr;
  ControlButton* cancel = nullptr;
  ControlPalette* presetPalette = nullptr;
  ControlPalette* customPalette = nullptr;
  bool opened = false;
  std::int32_t ended = 0;
};

}  // namespace QEL
