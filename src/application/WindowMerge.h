#pragma once
// The merge window: what to take from a scene file merged into the current document
// (objects, lights, cameras, materials, textures, and whether into a new group), kept as
// attributes of its own container and turned into the merge's options. It runs modally
// over the disabled main frame: Merge answers 1, closing the window 2.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class Control;
class ControlGroup;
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
  static constexpr std::int32_t kClientWidth = 600;
  static constexpr std::int32_t kClientHeight = 300;

  explicit WindowMerge(String path);
  WindowMerge(const WindowMerge&) = delete;
  WindowMerge& operator=(const WindowMerge&) = delete;
  ~WindowMerge() override;

  String GetClassName() const override { return u"WindowMerge"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Creates the top-level window of kind 0x630 centred in the work area and runs it; 2 also
  // when it cannot be made or another modal window runs already.
  std::int32_t RunModalLoop() override;

  // A new record owned by the caller; null when out of memory.
  MergeOptions* GetMergeOptions() const;

  void BuildAttributes();
  void BuildDialog(Dialog& dialog, Control* parent);
  void BuildControls();
  bool IsControlEnabled(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  DataContainer* GetOptions() const { return options; }
  // The builder, which lists the rows it made; the window owns their controls.
  Dialog* GetPanel() const { return panel; }
  // The group filling the client area; null when out of memory.
  ControlGroup* GetGroup() const { return group; }
  // Times a changed control made the window redraw its rows.
  std::int32_t GetRefreshCount() const { return refreshCount; }

 private:
  Dialog* panel = nullptr;
  ControlGroup* group = nullptr;
  AttributeTemplate* optionTemplate = nullptr;
  DataContainer* options = nullptr;
  std::int32_t refreshCount = 0;
};

}  // namespace QEL
