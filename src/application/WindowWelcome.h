#pragma once
// The welcome window: the logo, an introduction, three example scenes of the resources
// package to open, a switch that keeps the window from appearing at start-up, and a
// close button.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class Control;
class Data;
class DataContainer;
class Dialog;

// A control of the window and where the last layout put it; -1 for a size means the
// control's own.
struct WelcomeControl {
  Control* control = nullptr;
  std::int32_t id = 0;
  // The font key of a text control; 0 for the others.
  std::int32_t font = 0;
  String text;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class WindowWelcome : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x640;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kHideAtStartId = 0x1020;
  static constexpr std::int32_t kCloseId = 0x1030;
  static constexpr std::int32_t kBackgroundId = 0x1000;
  static constexpr std::int32_t kLogoId = 0x1040;
  static constexpr std::int32_t kIntroductionId = 0x1050;
  static constexpr std::int32_t kOpenFailedId = 0x1500;
  static constexpr std::int32_t kExampleCount = 3;
  // Example k (from 0) has its group at kExampleGroupIds[k], its button 0x10 and its
  // description 0x20 above it.
  static constexpr std::int32_t kExampleGroupIds[kExampleCount] = {0x1100, 0x1200, 0x1300};
  static constexpr std::int32_t kButtonOffset = 0x10;
  static constexpr std::int32_t kDescriptionOffset = 0x20;
  static constexpr std::int32_t kExampleGroupHeight = 124;
  static constexpr std::int32_t kWidth = 640;
  static constexpr std::int32_t kHeight = 820;
  static constexpr std::int32_t kMinWidth = 320;
  static constexpr std::int32_t kMinHeight = 400;

  WindowWelcome();
  WindowWelcome(const WindowWelcome&) = delete;
  WindowWelcome& operator=(const WindowWelcome&) = delete;
  ~WindowWelcome() override;

  String GetClassName() const override { return u"WindowWelcome"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetWindowType() const override { return 1; }
  // Creates the top-level window centred in the work area and runs it modally over the
  // disabled main frame until the close button, an example or the window's own close ends
  // it; each stores the switch first.
  std::int32_t RunModalLoop() override;

  void BuildTemplate();
  void BuildControls();
  // Places every control for the client size, the groups before what they hold.
  void Layout(std::int32_t width, std::int32_t height);
  // A button was pressed: the close button and an example that opened end the run.
  void ControlNotifyCommand(const Control* control);
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;
  // Stores General 0x1400 as the negation of the switch and saves the configuration.
  bool CanClose() override;

  DataContainer* GetOptions() const { return options; }
  const Array<WelcomeControl>& GetControls() const { return controls; }
  // Null for an id the window has no control of.
  const WelcomeControl* FindControl(std::int32_t id, bool checkBox = false) const;
  const Data* GetLogo() const { return logo; }
  const Data* GetExampleImage(std::int32_t index) const;
  bool IsClosed() const { return closed; }
  // The message shown when an example scene did not open; empty until then.
  const String& GetFailureText() const { return failureText; }
  std::int32_t GetRefreshCount() const { return refreshCount; }

 private:
  void AddControl(Control* control, std::int32_t id, std::int32_t font, String text);
  // A word-wrapped text in the font, in the group; null when out of memory.
  Control* AddText(Dialog& panel, Control* group, std::int32_t id, std::int32_t font, const String& text);
  void Place(std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void StoreSwitch();
  void Close();

  AttributeTemplate* optionTemplate = nullptr;
  DataContainer* options = nullptr;
  Data* logo = nullptr;
  Data* exampleImages[kExampleCount] = {};
  Array<WelcomeControl> controls;
  String failureText;
  bool closed = false;
  std::int32_t refreshCount = 0;
};

}  // namespace QEL
