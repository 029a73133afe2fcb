#pragma once
// The items a window host gives a combo of its panel: texts with their values, and the one
// to show as chosen.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class Control;
class ControlCombo;

struct ComboChoice {
  String text;
  std::int32_t value = 0;
};

struct ComboItems {
  Array<ComboChoice> items;
  // Index of the chosen item, -1 for none.
  std::int32_t selected = -1;

  void Clear() {
    items.Clear();
    selected = -1;
  }
  void Add(String text, std::int32_t value) { items.Add(ComboChoice{static_cast<String&&>(text), value}); }
  // Chooses the first item of the value; none when no item has it.
  void Select(std::int32_t value) {
    selected = -1;
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
      if (items[i].value == value) {
        selected = i;
        return;
      }
    }
  }
  // Replaces the combo's items by these, in order, and shows the chosen one; with none
  // chosen the combo shows no value.
  void ShowIn(ControlCombo& combo) const;
};

// The control as a combo, or null when it is another kind.
ControlCombo* AsComboControl(Control* control);

}  // namespace QEL
