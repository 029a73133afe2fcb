#include <new>

#include "library/gui/Control.h"
#include "library/gui/Dialog.h"

// The value controls each builder makes, with their class defaults. A row whose control
// class does not exist yet gets a bare control that keeps the binding and draws nothing.
namespace QEL {

namespace {

Control* Bare(Window* window) { return new (std::nothrow) Control(window); }

}  // namespace

Control* Dialog::MakeSeparator() { return Bare(window); }

Control* Dialog::MakeButton() { return Bare(window); }

Control* Dialog::MakeEdit(std::int32_t, std::int32_t, bool readOnly) {
  Control* control = Bare(window);
  if (control) control->SetReadOnly(readOnly);
  return control;
}

Control* Dialog::MakeColor() { return Bare(window); }

Control* Dialog::MakeCombo(bool readOnly) {
  Control* control = Bare(window);
  if (control) control->SetReadOnly(readOnly);
  return control;
}

Control* Dialog::MakeCheckBox() { return Bare(window); }

Control* Dialog::MakeImage(bool, bool withFrame) {
  Control* control = Bare(window);
  if (control && !withFrame) control->SetFrameStyle(Control::kFrameNone);
  return control;
}

Control* Dialog::MakeProgress() { return Bare(window); }

Control* Dialog::MakeGradient() { return Bare(window); }

Control* Dialog::MakeTasks() { return Bare(window); }

Control* Dialog::MakeFont() { return Bare(window); }

}  // namespace QEL
