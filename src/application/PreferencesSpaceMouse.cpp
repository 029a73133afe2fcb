/*
 * Turns the six axis values stored in this page's attributes into scaled motion, and builds the
 * panels in which the user tunes that. ApplyMotion reads raw values and settings from the same
 * container at each call, so a changed setting counts from the next motion on. The mode then
 * decides whether the last active view or the current document's tool manager receives the result.
 * Both panels come from one builder, whose rows depend on whether a device is open. An edited
 * attribute leads to update messages, and the enabled switch is also mirrored on the device's
 * lights.
 */
#include "application/PreferencesSpaceMouse.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "application/AttributeReads.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/ProgramGlobals.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/gui/Window.h"
#include "library/view/SpaceMouse.h"

namespace QEL {

namespace {

// Three translation switches, then three rotation switches, in the order of the raw axes.
// ApplyMotion finds the group by index and IsAttributeEnabled tests the ids as two ranges, so both
// the order and the rising ids matter.
constexpr std::int32_t kAxisSwitchIds[6] = {0x6110, 0x6120, 0x6130, 0x6150, 0x6160, 0x6170};
constexpr std::int32_t kTranslationSeparatorId = 0x6B00;
constexpr std::int32_t kRotationSeparatorId = 0x6B10;
constexpr double kTranslationFactor = 0.00005;
constexpr double kRotationFactor = 0.001;
// The face colour of panels, which the device picture is flattened onto.
constexpr std::int32_t kPanelColorKey = 0x1100;

// The sections receive the addresses of these flags, so the state outlasts a single panel. The
// navigation and axes flags are shared by both panels.
std::uint8_t managerGroupCollapsed = 0;
std::uint8_t navigationCollapsed = 0;
std::uint8_t axesCollapsed = 0;
std::uint8_t liveValuesCollapsed = 0;

SiHdl OpenDevice() { return GetSpaceMouse().GetDevice(); }

}  // namespace

bool PreferencesSpaceMouse::RegisterTemplate() {
  auto* page = new (std::nothrow) AttributeTemplate(u"Preferences Space Mouse", kClassId);
  if (!page) return true;
  page->AddString(kDeviceNameId, u"Not Found");
  for (std::int32_t id : kInfoLineIds) page->AddString(id, u" ---");
  page->AddBool(kEnabledId, true);
  page->AddBool(kTranslationsId, true);
  for (std::int32_t i = 0; i < 3; ++i) page->AddBool(kAxisSwitchIds[i], true);
  page->AddBool(kRotationsId, true);
  for (std::int32_t i = 3; i < 6; ++i) page->AddBool(kAxisSwitchIds[i], true);
  page->AddBool(kDominantAxisId, false);
  page->AddFloat(kDeadZoneId, 0.0, 0.0, 1.0, 0.01, 0.01);
  page->AddInt(kModeId, 0, 0, 3);
  page->AddFloat(kTranslationSpeedId, 1.0, 0.0, 10.0, 0.01, 0.01);
  page->AddFloat(kRotationSpeedId, 1.0, 0.0, 10.0, 0.01, 0.01);
  page->AddBool(kInvertTranslationsId, false);
  page->AddBool(kInvertRotationsId, false);
  // The six axes take the ids 0x6300, 0x6310 and so on up to 0x6350, the same formula ApplyMotion
  // reads them with.
  for (std::int32_t axis = 0; axis < 6; ++axis) page->AddFloat(kRawAxisId + axis * 0x10, 0.0, -10000.0, 10000.0, 0.0, 0.0);
  QEL::RegisterTemplate(page);
  return true;
}

std::int32_t PreferencesSpaceMouse::GetMode(const DataContainer* container) { return ReadInt32(container, kModeId); }

void PreferencesSpaceMouse::ApplyMotion() {
  const DataContainer* a = GetAttributes();
  Window* view = GetLibrary().lastActiveView;
  // A last active view is required in every mode, even in 2 and 3, where the tool manager gets the
  // motion instead.
  if (!ReadBool(a, kEnabledId) || !view) return;
  double values[6];
  // The filters work on this local copy, so the stored raw values stay as the device left them.
  for (std::int32_t axis = 0; axis < 6; ++axis) values[axis] = ReadFloat64(a, kRawAxisId + axis * 0x10);
  const bool groups[2] = {ReadBool(a, kTranslationsId), ReadBool(a, kRotationsId)};
  for (std::int32_t axis = 0; axis < 6; ++axis) {
    // axis / 3 is 0 for the translations and 1 for the rotations. An axis survives only with both
    // its group and its own switch on.
    if (!groups[axis / 3] || !ReadBool(a, kAxisSwitchIds[axis])) values[axis] = 0.0;
  }
  // This comes after the switches, so an axis that is turned off cannot win. The exact comparison
  // works because largest is the magnitude of one of these values. Equal magnitudes all stay: 300,
  // -500, 500 becomes 0, -500, 500.
  if (ReadBool(a, kDominantAxisId)) {
    double largest = 0.0;
    for (double v : values) largest = std::max(largest, std::fabs(v));
    for (double& v : values) {
      if (std::fabs(v) != largest) v = 0.0;
    }
  }
  // The setting is a fraction of the device range: 0.1 gives 204.8 device units.
  const double deadZone = ReadFloat64(a, kDeadZoneId) * kDeviceRange;
  double translation = ReadFloat64(a, kTranslationSpeedId) * kTranslationFactor;
  double rotation = ReadFloat64(a, kRotationSpeedId) * kRotationFactor;
  if (ReadBool(a, kInvertTranslationsId)) translation = -translation;
  if (ReadBool(a, kInvertRotationsId)) rotation = -rotation;
  for (std::int32_t axis = 0; axis < 6; ++axis) {
    const double v = values[axis];
    const double sign = v < 0.0 ? -1.0 : 1.0;
    // Subtracting the dead zone lets motion grow from zero at its edge instead of jumping. With
    // dead zone 0.1 and speed 1, a raw -1004.8 leaves 800 units and gives -0.04 as a translation
    // or -0.8 as a rotation.
    values[axis] = sign * std::max(std::fabs(v) - deadZone, 0.0) * (axis < 3 ? translation : rotation);
  }
  const std::int32_t mode = GetMode(a);
  if (mode == 0 || mode == 1) {
    view->OnSpaceMouseMotion(mode, values);
  } else if (mode == 2 || mode == 3) {
    // Without a current document the motion is dropped.
    if (auto* scene = CurrentScene()) {
      scene->GetToolManager()->OnSpaceMouseMotion(mode, values);
    }
  }
}

void PreferencesSpaceMouse::OnButton(std::int32_t action) {
  Window* view = GetLibrary().lastActiveView;
  if (ReadBool(GetAttributes(), kEnabledId) && view) view->OnSpaceMouseButton(action);
}

// Leaves out the preferences window, which BroadcastChange also informs.
void PreferencesSpaceMouse::SendAttributesUpdate() { SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0); }

Color PreferencesSpaceMouse::GetPanelColor() {
  const PreferencesColorScheme* scheme = GetLibrary().colorScheme;
  return scheme ? scheme->GetColor(kPanelColorKey) : Color{};
}

Dialog* PreferencesSpaceMouse::BuildPanel(Window* window, Control* parent, bool forManager) {
  Dialog* dialog = CreatePanel(window);
  if (!dialog) return nullptr;
  const bool open = GetSpaceMouse().IsOpen();
  Control* page = forManager ? dialog->AddSection(parent, 0x6A00, &managerGroupCollapsed)
                             : dialog->AddGroup(parent, 0x6A00, Dialog::kGroupOuter);
  if (open) dialog->AddImage(page, kDeviceImageId);
  dialog->AddEdit(page, kDeviceNameId, Dialog::kEditPlain, 0, true, true);
  for (std::int32_t id : kInfoLineIds) dialog->AddEdit(page, id, Dialog::kEditPlain, 0, true, true);
  // With no device open the panel ends here, after the name and information rows.
  if (!open) return dialog;
  dialog->AddCheckBox(page, kEnabledId);
  dialog->AddButton(page, kRezeroId);
  Control* navigation = dialog->AddSection(page, 0x6A20, &navigationCollapsed);
  dialog->AddCombo(navigation, kModeId);
  dialog->AddEdit(navigation, kTranslationSpeedId, Dialog::kEditNumeric, 2, true, false);
  dialog->AddEdit(navigation, kRotationSpeedId, Dialog::kEditNumeric, 2, true, false);
  dialog->AddCheckBox(navigation, kInvertTranslationsId);
  dialog->AddCheckBox(navigation, kInvertRotationsId);
  Control* axes = dialog->AddSection(page, 0x6A10, &axesCollapsed);
  dialog->AddCheckBox(axes, kTranslationsId);
  for (std::int32_t i = 0; i < 3; ++i) dialog->AddCheckBox(axes, kAxisSwitchIds[i]);
  dialog->AddSeparator(axes, kTranslationSeparatorId);
  dialog->AddCheckBox(axes, kRotationsId);
  for (std::int32_t i = 3; i < 6; ++i) dialog->AddCheckBox(axes, kAxisSwitchIds[i]);
  dialog->AddSeparator(axes, kRotationSeparatorId);
  dialog->AddCheckBox(axes, kDominantAxisId);
  dialog->AddEdit(axes, kDeadZoneId, Dialog::kEditNumeric, 2, true, false);
  if (forManager) {
    Control* live = dialog->AddSection(page, 0x6A30, &liveValuesCollapsed);
    for (std::int32_t axis = 0; axis < 6; ++axis) {
      dialog->AddEdit(live, kRawAxisId + axis * 0x10, Dialog::kEditNumeric, 2, true, true);
    }
  }
  return dialog;
}

Dialog* PreferencesSpaceMouse::BuildDialog(Window* window, Control* parent) { return BuildPanel(window, parent, false); }

Dialog* PreferencesSpaceMouse::BuildManagerDialog(Window* window, Control* parent) {
  return BuildPanel(window, parent, true);
}

void PreferencesSpaceMouse::BroadcastChange() {
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_WINDOW_PREFERENCES_UPDATE, 0);
}

// The id is not looked at: a change to any setting refreshes both places.
void PreferencesSpaceMouse::OnAttributesChanged(std::int32_t) { BroadcastChange(); }

bool PreferencesSpaceMouse::IsAttributeEnabled(std::int32_t attributeId) {
  const DataContainer* a = GetAttributes();
  if (attributeId == kEnabledId) {
    // This query has a side effect: the lights are written again whenever the enabled box is asked
    // about. Control then falls through to true, so the box itself stays usable.
    if (SiHdl device = OpenDevice()) SiSetLEDs(device, ReadBool(a, kEnabledId) ? 1 : 0);
  }
  // The group boxes 0x6100 and 0x6140 lie outside both ranges and stay enabled, so a group that is
  // off can be turned on again.
  if (attributeId >= kAxisSwitchIds[0] && attributeId <= kAxisSwitchIds[2]) return ReadBool(a, kTranslationsId);
  if (attributeId >= kAxisSwitchIds[3] && attributeId <= kAxisSwitchIds[5]) return ReadBool(a, kRotationsId);
  return true;
}

void PreferencesSpaceMouse::OnControlCommand(std::int32_t attributeId, std::int32_t) {
  if (attributeId != kRezeroId) return;
  if (SiHdl device = OpenDevice()) SiRezero(device);
}

}  // namespace QEL
