/*
 * Fills a combo from a list of texts and values and shows the chosen value; a selected index
 * outside the list sets no value.
 */
#include "application/ComboItems.h"

#include "library/gui/ControlCombo.h"

namespace QEL {

void ComboItems::ShowIn(ControlCombo& combo) const {
  combo.ClearItems();
  for (std::int32_t i = 0; i < items.GetCount(); ++i) combo.AddItem(items[i].text, items[i].value, -1);
  if (selected >= 0 && selected < items.GetCount()) combo.SetValue(items[selected].value);
}

ControlCombo* AsComboControl(Control* control) {
  return control && control->GetControlType() == Control::kTypeCombo ? static_cast<ControlCombo*>(control) : nullptr;
}

}  // namespace QEL
