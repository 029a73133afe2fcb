#pragma once
// What the 3-D mouse asks of the six-axis preferences page it fills and feeds.
#include <cstdint>

#include "library/core/Color.h"

namespace QEL {

class DataContainer;

// The preferences page's side: its attributes (texts 0x6000-0x6030, picture 0x6080,
// enable flag 0x6040, axis values 0x6300-0x6350) and its routines.
class SpaceMousePage {
 public:
  virtual ~SpaceMousePage() = default;
  virtual DataContainer* GetValues() = 0;
  // Scales the stored axis values and hands them to the active view or tool.
  virtual void ApplyMotion() = 0;
  // Button action 0 or 1.
  virtual void OnButton(std::int32_t action) = 0;
  // Tells the attribute panels that the page's values changed.
  virtual void SendAttributesUpdate() = 0;
  // The panel colour the device picture is flattened onto (colour-scheme key 0x1100).
  virtual Color GetPanelColor() = 0;
};

}  // namespace QEL
