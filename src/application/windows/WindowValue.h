#pragma once
// A one-line text prompt: a title, an edit holding a text, OK and Cancel. The text is taken
// exactly as typed; Enter in the edit confirms it as OK does.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class ControlButton;
class ControlEdit;
class ControlGroup;
class Data;

class WindowValue : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x3C0;
  static constexpr std::int32_t kRootId = 0x1000;
  static constexpr std::int32_t kEditId = 0x1100;
  static constexpr std::int32_t kOkId = 0x1110;
  static constexpr std::int32_t kCancelId = 0x1120;
  static constexpr std::int32_t kFrameId = 0x1A10;

  // The data is the edited value; it stays the caller's.
  WindowValue(String title, Data* value);

  String GetClassName() const override { return u"WindowValue"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // Asks for the text under the title; true when confirmed. The text holds what the edit
  // held in either case.
  static bool ProcessString(String title, String& text);
  // Opens the prompt centred on the cursor and runs it: 1 OK, 2 Cancel, and 2 at once
  // when the main window is missing or disabled.
  std::int32_t DoModal();

  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlEdit* GetEdit() const { return edit; }
  ControlButton* GetOkButton() const { return ok; }
  ControlButton* GetCancelButton() const { return cancel; }
  // What the user does while a prompt is open, in place of the modal loop; null runs the
  // loop.
  using Script = void (*)(WindowValue& prompt);
  static void SetScript(Script script);

 private:
  void CreateControls();
  void End(std::int32_t result);

  Data* value;
  ControlGroup* root = nullptr;
  ControlGroup* frame = nullptr;
  ControlEdit* edit = nullptr;
  ControlButton* ok = nullptr;
  ControlButton* cancel = nullptr;
  std::int32_t ended = 0;
};

}  // namespace QEL
