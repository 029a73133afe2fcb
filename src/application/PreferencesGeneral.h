#pragma once
// The General preference page: undo depth, recent files, editing and display switches, and
// the custom colours of the colour picker.
#include <cstdint>

#include "application/PreferencesPage.h"
#include "library/core/Color.h"

namespace QEL {

class Control;

class PreferencesGeneral : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8000;
  static constexpr std::int32_t kUndoDepthId = 0x1010;
  static constexpr std::int32_t kRecentShownId = 0x1030;
  static constexpr std::int32_t kDragSensitivityId = 0x1100;
  static constexpr std::int32_t kSelectionToggleId = 0x1130;
  static constexpr std::int32_t kHoverHighlightId = 0x1140;
  static constexpr std::int32_t kGeometryDisplaySizeId = 0x1150;
  static constexpr std::int32_t kPickRadiusId = 0x1160;
  static constexpr std::int32_t kCreationModeId = 0x1170;
  static constexpr std::int32_t kFlatBordersId = 0x1180;
  static constexpr std::int32_t kCompactToolBarsId = 0x1190;
  static constexpr std::int32_t kAntiAliasingId = 0x1200;
  static constexpr std::int32_t kHelperObjectsId = 0x1210;
  static constexpr std::int32_t kHiddenLinesId = 0x1220;
  static constexpr std::int32_t kGeometryDisplayOffsetId = 0x1230;
  static constexpr std::int32_t kShowWelcomeId = 0x1400;
  static constexpr std::int32_t kRecentFilesId = 0x1800;
  static constexpr std::int32_t kCustomColorsId = 0x1900;
  static constexpr std::int32_t kMaxRecentFiles = 16;

  PreferencesGeneral();

  // Builds and registers the "Preferences General" template; true.
  static bool RegisterTemplate();

  void OnAttributesChanged(std::int32_t attributeId) override;
  // The page's panel; the caller owns it. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;

  // Puts the path first; an equal entry (case matters) moves rather than repeats, and the
  // list keeps the newest 16.
  void AddRecentFile(String path);
  // How many the File menu lists: the shown count, at most the stored ones.
  std::int32_t GetRecentFileCount() const;
  String GetRecentFile(std::int32_t index) const;
  // Grows the list to the index with a white entry there; a slot without a colour reads
  // opaque black, a value of another kind transparent black.
  Color GetCustomColor(std::int32_t index);

  std::int32_t GetDragSensitivity() const;
  bool GetSelectionToggleOption() const;
  bool GetFlatBordersOption() const;
  double GetGeometryDisplaySize() const;
  std::int32_t GetCreationMode() const;
  bool ShowHelperObjects() const;
  double GetGeometryDisplayOffset() const;
};

}  // namespace QEL
