#pragma once
// The resources viewer: the package's manifest as editable rows that can be moved, added
// and removed, a button that rebuilds the resources file from it, and the resources the
// package holds with their sizes. Closing it writes the manifest beside the package.
#include <cstdint>

#include "application/windows/debug/WindowDeveloper.h"
#include "library/core/String.h"

namespace QEL {

class ControlButton;
class ResourcePackage;

class WindowResources : public WindowDeveloper {
 public:
  static constexpr std::int32_t kClassId = 0x440;
  static constexpr std::int32_t kRootId = 0x1000;
  static constexpr std::int32_t kManifestFrameId = 0x1010;
  static constexpr std::int32_t kResourcesFrameId = 0x1020;
  static constexpr std::int32_t kManifestListId = 0x1030;
  static constexpr std::int32_t kResourcesListId = 0x1040;
  static constexpr std::int32_t kRebuildId = 0x10A0;
  // Row actions of the manifest list.
  static constexpr std::int32_t kMoveUp = 3;
  static constexpr std::int32_t kMoveDown = 4;
  static constexpr std::int32_t kAdd = 5;
  static constexpr std::int32_t kRemove = 6;

  // The program's package.
  WindowResources();
  explicit WindowResources(ResourcePackage* package);
  // Writes the manifest.
  ~WindowResources() override;

  String GetClassName() const override { return u"WindowResources"; }
  std::int32_t GetClassId() const override { return kClassId; }

  void Rebuild();

  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlList* GetManifestList() const { return manifestList; }
  ControlList* GetResourcesList() const { return resourcesList; }
  ControlButton* GetRebuildButton() const { return rebuildButton; }

 private:
  void BuildControls(bool rebuild);

  ResourcePackage* package;
  ControlGroup* root = nullptr;
  ControlGroup* manifestFrame = nullptr;
  ControlGroup* resourcesFrame = nullptr;
  ControlList* manifestList = nullptr;
  ControlList* resourcesList = nullptr;
  ControlButton* rebuildButton = nullptr;
};

}  // namespace QEL
