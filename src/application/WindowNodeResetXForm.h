#pragma once
// The options window of "Reset XForm": which parts of the transform to reset, four bools
// that start true, ticked in four check boxes. Its modal run answers 1 for OK and 2 for
// Cancel, for a closed window and when another modal window runs already. In tests a
// script may stand in for the user: it may change the options and answers the run.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class DataContainer;

class WindowNodeResetXForm : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x620;
  static constexpr std::int32_t kTranslationId = 0x1100;
  static constexpr std::int32_t kRotationId = 0x1110;
  static constexpr std::int32_t kScaleId = 0x1120;
  static constexpr std::int32_t kShearId = 0x1130;
  // What the modal run answers when the user confirmed.
  static constexpr std::int32_t kConfirmed = 1;
  static constexpr std::int32_t kGroupId = 0x1000;
  static constexpr std::int32_t kTitleId = 0x1020;
  static constexpr std::int32_t kOkId = 0x1040;
  static constexpr std::int32_t kCancelId = 0x1050;
  static constexpr std::int32_t kClientWidth = 230;
  static constexpr std::int32_t kClientHeight = 150;

  WindowNodeResetXForm();
  WindowNodeResetXForm(const WindowNodeResetXForm&) = delete;
  WindowNodeResetXForm& operator=(const WindowNodeResetXForm&) = delete;
  ~WindowNodeResetXForm() override;

  String GetClassName() const override { return u"WindowNodeResetXForm"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Creates the window centred on the cursor and runs it until OK or Cancel.
  std::int32_t RunModalLoop() override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  using Script = std::int32_t (*)(WindowNodeResetXForm& window);
  // Null takes the script away.
  static void SetScript(Script script);

  // Null when out of memory; then every option reads false.
  DataContainer* GetOptions() const { return options; }
  bool GetOption(std::int32_t id) const;
  void SetOption(std::int32_t id, bool value);

 private:
  void CreateControls();

  DataContainer* options = nullptr;
  Control* group = nullptr;
};

}  // namespace QEL
