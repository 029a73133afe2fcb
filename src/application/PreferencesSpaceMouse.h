#pragma once
// The 3-D mouse page: the connected device's name and information, the user's settings for
// turning the six device axes into navigation, and the filter every motion event passes on its
// way to the active 3D view window or the document's tool manager.
#include <cstdint>

#include "application/PreferencesPage.h"
#include "library/view/SpaceMousePage.h"

namespace QEL {

class Control;
class DataContainer;

// The device reaches the page as its SpaceMousePage: it writes what it learns into the
// page's values and hands its events to the page's routines.
class PreferencesSpaceMouse : public PreferencesPage, public SpaceMousePage {
 public:
  static constexpr std::int32_t kClassId = 0x8600;
  static constexpr std::int32_t kDeviceNameId = 0x6000;
  static constexpr std::int32_t kInfoLineIds[3] = {0x6010, 0x6020, 0x6030};
  static constexpr std::int32_t kEnabledId = 0x6040;
  static constexpr std::int32_t kRezeroId = 0x6050;
  static constexpr std::int32_t kDeviceImageId = 0x6080;
  static constexpr std::int32_t kTranslationsId = 0x6100;
  static constexpr std::int32_t kRotationsId = 0x6140;
  static constexpr std::int32_t kDominantAxisId = 0x6180;
  static constexpr std::int32_t kDeadZoneId = 0x6190;
  static constexpr std::int32_t kModeId = 0x6200;
  static constexpr std::int32_t kTranslationSpeedId = 0x6210;
  static constexpr std::int32_t kRotationSpeedId = 0x6220;
  static constexpr std::int32_t kInvertTranslationsId = 0x6230;
  static constexpr std::int32_t kInvertRotationsId = 0x6240;
  // tx, ty, tz, rx, ry, rz in steps of 0x10.
  static constexpr std::int32_t kRawAxisId = 0x6300;
  // Device units of the whole dead-zone range.
  static constexpr double kDeviceRange = 2048.0;

  PreferencesSpaceMouse() : PreferencesPage(kClassId, u"PreferencesSpaceMouse") {}

  // Builds and registers the "Preferences Space Mouse" template; true.
  static bool RegisterTemplate();
  // 0x6200 of the container, 0 when missing.
  static std::int32_t GetMode(const DataContainer* container);

  // SpaceMousePage.
  DataContainer* GetValues() override { return GetAttributes(); }
  // Filters the six stored raw axis values and hands them to the view or the tool manager.
  void ApplyMotion() override;
  // Action 0 (from device button 1) or 1 (button 2), for the last active view window.
  void OnButton(std::int32_t action) override;
  // MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE.
  void SendAttributesUpdate() override;
  // Colour-scheme key 0x1100 of the program's scheme.
  Color GetPanelColor() override;

  // The preferences window's panel; the caller owns it. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE and MESSAGE_UI_WINDOW_PREFERENCES_UPDATE.
  virtual void BroadcastChange();
  // The attribute manager's panel: the same rows, the outer group collapsing like a section,
  // and with a device open the live axis values. The caller owns it.
  Dialog* BuildManagerDialog(Window* window, Control* parent);

  void OnAttributesChanged(std::int32_t attributeId) override;
  // Asked for 0x6040, it first switches the open device's lights to that value.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  // 0x6050 re-zeroes the open device.
  void OnControlCommand(std::int32_t attributeId, std::int32_t value) override;

 private:
  Dialog* BuildPanel(Window* window, Control* parent, bool forManager);
};

}  // namespace QEL
