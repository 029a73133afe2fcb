#pragma once
// The options window of "Reset XForm": which parts of the transform to reset, four bools
// that start true. Its modal run answers 1 when confirmed. The toolkit's modal loop
// answers through the window itself; until it exists, and in tests, a script stands in
// for the user: it may change the options and answers the run.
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

  WindowNodeResetXForm();
  WindowNodeResetXForm(const WindowNodeResetXForm&) = delete;
  WindowNodeResetXForm& operator=(const WindowNodeResetXForm&) = delete;
  ~WindowNodeResetXForm() override;

  String GetClassName() const override { return u"WindowNodeResetXForm"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Without a script the window is closed by the user (kClosedByUser).
  std::int32_t RunModalLoop() override;

  using Script = std::int32_t (*)(WindowNodeResetXForm& window);
  // Null takes the script away.
  static void SetScript(Script script);

  // Null when out of memory; then every option reads false.
  DataContainer* GetOptions() const { return options; }
  bool GetOption(std::int32_t id) const;
  void SetOption(std::int32_t id, bool value);

 private:
  DataContainer* options = nullptr;
};

}  // namespace QEL
