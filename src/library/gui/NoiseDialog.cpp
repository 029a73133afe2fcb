/*
 * Lays out the noise parameters in a dialog: one group with numeric edits and a check box, and
 * inside it a collapsible section for the time settings.
 */
#include <initializer_list>

#include "library/data/Noise.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

// One value for all noise dialogs, outliving each of them, because the section is given its
// address.
std::uint8_t timeSectionCollapsed = 0;

}  // namespace

void Noise::BuildDialog(Dialog& dialog, Control* parent, DataContainer* attributes) {
  dialog.SetData(attributes, FindTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kGroupId, 0);
  for (std::int32_t id : {kThresholdId, kAmplitudeId, kAmplitudeRatioId, kFrequencyId, kFrequencyRatioId, kDepthId}) {
    dialog.AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  }
  dialog.AddCheckBox(group, kSmoothId);
  Control* time = dialog.AddSection(group, kTimeSectionId, &timeSectionCollapsed);
  dialog.AddCheckBox(time, kTimeAnimatableId);
  dialog.AddEdit(time, kTimeId, Dialog::kEditNumeric, 0, true, false);
}

}  // namespace QEL
