#pragma once
// A plain window showing one line of text, for content that has nothing else to show or a
// message on the screen. It docks, floats and duplicates like any other window.
#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;
class ControlText;

class WindowPlaceholder : public Window {
 public:
  static constexpr std::int32_t kWindowId = 0x1000;
  static constexpr std::int32_t kFontId = 0x2560;

  // Inside the frame as a hidden child, or without one as a top-level window.
  WindowPlaceholder(Frame* parentFrame, String shown);
  ~WindowPlaceholder() override;

  String GetClassName() const override { return u"WindowPlaceholder"; }
  bool CanDuplicate() const override { return true; }
  Window* CreateCopy(Frame* parentFrame) override;
  virtual void BuildControls(const String& shown);

  const String& GetShownText() const { return text; }
  ControlText* GetLabel() const { return label; }
  ControlGroup* GetRoot() const { return root; }

 private:
  ControlGroup* root = nullptr;
  ControlText* label = nullptr;
  String text;
};

}  // namespace QEL
