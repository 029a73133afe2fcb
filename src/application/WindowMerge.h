#pragma once
// The merge window: what to take from a scene file merged into the current document
// (objects, lights, cameras, materials, textures, and whether into a new group), kept as
// attributes of its own container and turned into the merge's options.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class Control;
class DataContainer;
class Dialog;
struct MergeOptions;

class WindowMerge : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x630;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kPathId = 0x1100;
  static constexpr std::int32_t kNewGroupId = 0x1200;
  static constexpr std::int32_t kObjectsId = 0x1210;
  static constexpr std::int32_t kLightsId = 0x1220;
  static constexpr std::int32_t kCamerasId = 0x1230;
  static constexpr std::int32_t kMaterialsId = 0x1240;
  static constexpr std::int32_t kTexturesId = 0x1250;
  static constexpr std::int32_t kExplanationId = 0x1300;
  static constexpr std::int32_t kMergeButtonId = 0x1310;
  static constexpr std::int32_t kPanelControlId = 0x1000;
  // What the modal run answers when Merge was pressed.
  static constexpr std::int32_t kMerge = 1;

  explicit WindowMerge(String path);
  WindowMerge(const WindowMerge&) = delete;
  WindowMerge& operator=(const WindowMerge&) = delete;
  ~WindowMerge() override;

  String GetClassName() const override { return u"WindowMerge"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Kind-0x630 modal run: Merge answers 1, closing the window 2.
  std::int32_t RunModalLoop() override;

  // A new record owned by the caller; null when out of memory.
  MergeOptions* GetMergeOptions() const;

  void BuildAttributes();
  void BuildDialog(Dialog& dialog, Control* parent);
  void BuildControls();
  bool IsControlEnabled(const Control* control) const;
  void ControlNotifyCommand(const Control* control);
  void ControlNotifyChange(const Control* control);
  void OnSize(std::int32_t width, std::int32_t height);

  DataContainer* GetOptions() const { return options; }
  Dialog* GetPanel() const { return panel; }
  // The panel's place in the client area.
  std::int32_t GetPanelWidth() const { return panelWidth; }
  std::int32_t GetPanelHeight() const { return panelHeight; }
  // Times a changed control made the window redraw its rows.
  std::int32_t GetRefreshCount() const { return refreshCount; }

 private:
  Dialog* panel = nullptr;
  AttributeTemplate* optionTemplate = nullptr;
  DataContainer* options = nullptr;
  std::int32_t result = kClosedByUser;
  std::int32_t panelWidth = 0;
  std::int32_t panelHeight = 0;
  std::int32_t refreshCount = 0;
};

}  // namespace QEL
