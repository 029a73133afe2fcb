/*
 * Allocates the value controls of the rows with their class defaults and applies the settings that
 * depend on the caller's arguments. Each allocation uses the non-throwing new, so a failure comes
 * back as null and the caller must test the pointer before setting it up. Binding, sizing and
 * placing in a group are left to the caller as well.
 */
#include <new>

#include "library/gui/Control.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlColor.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlDateTime.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGradient.h"
#include "library/gui/ControlImage.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/ControlWorldMap.h"
#include "library/gui/Dialog.h"

// The value controls each builder makes, with their class defaults.
namespace QEL {

Control* Dialog::MakeSeparator() { return new (std::nothrow) ControlSeparator(window); }

Control* Dialog::MakeButton() { return new (std::nothrow) ControlButton(window, nullptr); }

// The setters run after the null test, so a failed allocation ends here instead of being
// dereferenced.
Control* Dialog::MakeEdit(std::int32_t buttonKind, std::int32_t editType, bool readOnly) {
  auto* edit = new (std::nothrow) ControlEdit(window);
  if (!edit) return nullptr;
  edit->SetButtonKind(buttonKind);
  edit->SetEditType(editType);
  edit->SetReadOnly(readOnly);
  return edit;
}

Control* Dialog::MakeColor() { return new (std::nothrow) ControlColor(window); }

Control* Dialog::MakeCombo(bool readOnly) {
  Control* control = new (std::nothrow) ControlCombo(window);
  if (control) control->SetReadOnly(readOnly);
  return control;
}

Control* Dialog::MakeCheckBox() { return new (std::nothrow) ControlCheckBox(window); }

// The two flags act only when they depart from the defaults: with no point picking and with a
// frame, the image control keeps the mode and frame style of its constructor.
Control* Dialog::MakeImage(bool pointPicking, bool withFrame) {
  auto* image = new (std::nothrow) ControlImage(window);
  if (!image) return nullptr;
  if (pointPicking) image->SetMode(2);
  if (!withFrame) image->SetFrameStyle(Control::kFrameNone);
  return image;
}

Control* Dialog::MakeProgress() { return new (std::nothrow) ControlProgress(window); }

Control* Dialog::MakeGradient() { return new (std::nothrow) ControlGradient(window); }

Control* Dialog::MakeTasks() { return new (std::nothrow) ControlTasks(window); }

Control* Dialog::MakeFont() { return new (std::nothrow) ControlFont(window); }

Control* Dialog::MakeWorldMap() { return new (std::nothrow) ControlWorldMap(window); }

Control* Dialog::MakeDateTime() { return new (std::nothrow) ControlDateTime(window); }

// The mode is passed through unchecked; null is still returned when the allocation fails.
Control* Dialog::MakeList(std::int32_t rowButtonMode) {
  auto* list = new (std::nothrow) ControlList(window);
  if (list) list->SetRowButtonMode(rowButtonMode);
  return list;
}

}  // namespace QEL
