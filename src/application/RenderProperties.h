#pragma once
// The render settings of a scene: where and in which format rendered images go, their size,
// the frame range, the view or camera to render and the supersampling. They are attributes
// of the document (its render container), saved with the scene; this window host edits and
// reads those of the current document and keeps no values of its own.
#include <cstdint>

#include "application/ComboItems.h"
#include "library/core/String.h"
#include "library/data/WindowHost.h"

namespace QEL {

class DataContainer;
class Dialog;
class DocumentScene;

class RenderProperties : public WindowHost {
 public:
  static constexpr std::int32_t kClassId = 0x200;
  static constexpr std::int32_t kOutputFileId = 0x6000;
  static constexpr std::int32_t kOutputFolderId = 0x6010;
  static constexpr std::int32_t kOutputFormatId = 0x6020;
  static constexpr std::int32_t kRenderViewId = 0x6030;
  static constexpr std::int32_t kOutputWidthId = 0x6040;
  static constexpr std::int32_t kOutputHeightId = 0x6050;
  static constexpr std::int32_t kStartFrameId = 0x6060;
  static constexpr std::int32_t kEndFrameId = 0x6070;
  static constexpr std::int32_t kFrameStepId = 0x6080;
  static constexpr std::int32_t kSaveOutputId = 0x6090;
  static constexpr std::int32_t kSizePresetId = 0x60A0;
  static constexpr std::int32_t kFrameRangeModeId = 0x60B0;
  static constexpr std::int32_t kSupersamplingId = 0x6200;

  enum FrameRangeMode : std::int32_t { kCustomRange = 0, kCurrentFrame = 1, kSceneRange = 2, kPlaybackRange = 3 };
  // Image file types of the output; 0 writes a video.
  static constexpr std::int32_t kFormatVideo = 0;
  static constexpr std::int32_t kFormatPng = 7;
  // What to render: the active view, the document's views 1 to 4 as -5 to -2, or a camera's id.
  static constexpr std::int32_t kActiveView = -6;

  // What a render takes from the settings when it starts, so that a render thread never
  // reads a document the user-interface thread edits.
  struct Settings {
    String outputFile;
    String outputFolder;
    std::int32_t outputFormat = kFormatPng;
    std::int32_t renderView = kActiveView;
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::int32_t startFrame = 1;
    std::int32_t endFrame = 100;
    std::int32_t frameStep = 1;
    bool saveOutput = false;
    std::int32_t supersampling = 0;
  };

  struct SizePreset {
    std::int32_t value;
    std::int32_t width;
    std::int32_t height;
  };
  // The presets of the size combo with a size; values 0 and 7 are its blank entries.
  static constexpr SizePreset kSizePresets[] = {
      {1, 320, 240}, {2, 480, 360},  {3, 640, 480},  {4, 720, 480},   {5, 800, 600},   {6, 1024, 768},
      {8, 320, 320}, {9, 360, 360},  {10, 480, 480}, {11, 640, 640},  {12, 720, 720},  {13, 800, 800},
      {14, 1024, 1024},
  };

  String GetClassName() const override { return u"RenderProperties"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // Builds and registers the "Render" template; true.
  static bool RegisterTemplate();
  // A new render container with the template's defaults and the render class's presets;
  // null when it cannot be made.
  static DataContainer* CreateAttributes();

  // The settings of a render container (a document copy's for a render thread). A missing
  // container or value gives the template's default: a document without render settings
  // renders a PNG of 640 × 480, never a video by accident.
  static Settings GetSettings(const DataContainer* render);
  static std::int32_t GetFrameRangeMode(const DataContainer* render);
  // Sets the first and last frame from the frame-range mode; nothing for a null document.
  static void UpdateFrameRange(DocumentScene* document);

  // The current document's values, with the defaults of GetSettings.
  static Settings GetCurrentSettings();
  static String GetOutputFile();
  static String GetOutputFolder();
  static std::int32_t GetOutputFormat();
  static std::int32_t GetRenderView();
  static std::int32_t GetOutputWidth();
  static std::int32_t GetOutputHeight();
  static std::int32_t GetStartFrame();
  static std::int32_t GetEndFrame();
  static std::int32_t GetFrameStep();
  static bool IsSaveOutputEnabled();
  static std::int32_t GetSupersampling();

  // The combo items of the output format, the size preset, the rendered view, the frame
  // range and the supersampling; false for another attribute. The texts of the last two are
  // string-table entries of the attribute id plus one plus the value.
  bool FillCombo(std::int32_t attributeId, ComboItems& combo);
  // The panel's combos take their items and their shown value from FillCombo.
  bool GetListColumns(Control* control) override;

  // The panel on the current document's render container; the caller owns it. Null when
  // out of memory or without a current document.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  void OnGroupToggled(std::int32_t groupId) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
};

}  // namespace QEL
