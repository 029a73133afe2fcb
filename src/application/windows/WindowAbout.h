#pragma once
// The about window: the product name, the version with the build number and a block of
// notice and credits lines, in a small fixed frame.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;
class ControlText;

class WindowAbout : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x390;
  static constexpr std::int32_t kRootId = 0x1000;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kLineCount = 9;

  // Builds and opens the window; the opener keeps no pointer.
  WindowAbout();
  ~WindowAbout() override;

  String GetClassName() const override { return u"WindowAbout"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void OnSize(std::int32_t width, std::int32_t height) override;

  // "Version 0.7 Build 807".
  static String GetVersionLine();
  ControlText* GetLine(std::int32_t index) const { return index >= 0 && index < kLineCount ? lines[index] : nullptr; }
  ControlGroup* GetRoot() const { return root; }

 private:
  void CreateControls();
  ControlText* AddText(std::int32_t x, std::int32_t y, std::int32_t fontId, String text);

  ControlGroup* root = nullptr;
  ControlText* lines[kLineCount] = {};
  std::int32_t lineCount = 0;
  bool registered = false;
};

}  // namespace QEL
