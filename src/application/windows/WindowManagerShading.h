#pragma once
// The shading manager: the document's materials and textures as thumbnail tiles on two tab
// pages. It creates, copies and deletes them, sets the material and texture selections from
// clicks (a press also hands the clicked material to the drag that may follow), opens the
// previews and the art maker, and keeps the tiles current from the materials and textures
// messages. The tiles copy the thumbnails the objects hold; the window renders nothing.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class BaseClass;
class ControlBrowser;
class ControlTab;
class MenuData;

class WindowManagerShading : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x22;
  static constexpr std::int32_t kTextureStrings = 0x23;
  static constexpr std::int32_t kPageStrings = 0x810;
  static constexpr std::int32_t kTabId = 0x100;
  static constexpr std::int32_t kMaterialsPage = 0x2000;
  static constexpr std::int32_t kTexturesPage = 0x2010;
  static constexpr std::int32_t kMenuBarContext = 0x120;
  static constexpr std::int32_t kCellSize = 88;
  static constexpr std::int32_t kMaterialPreviewClass = 0x350;
  static constexpr std::int32_t kTexturePreviewClass = 0x360;
  static constexpr std::int32_t kArtMakerClass = 0x660;

  // Floating without a frame.
  explicit WindowManagerShading(Frame* parentFrame);
  ~WindowManagerShading() override;

  String GetClassName() const override { return u"WindowManagerShading"; }
  std::int32_t GetClassId() const override { return kClassId; }
  Window* CreateCopy(Frame* parentFrame) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  void OnWindowCommand(std::int32_t commandId) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // Each is one undo step; the object is new and not yet in the document. Null is ignored.
  void AddMaterial(BaseClass* material);
  void AddTexture(BaseClass* texture);
  // A rebuild refills the tiles; an update copies the current thumbnail of the object of
  // the id (-1: every object) into its tile. When the document's objects no longer match the
  // tiles, an update rebuilds.
  void UpdateMaterials(bool rebuild, bool redraw, std::int32_t objectId);
  void UpdateTextures(bool rebuild, bool redraw, std::int32_t objectId);
  // Null unless exactly one is selected.
  static BaseClass* GetSingleSelectedMaterial();
  static BaseClass* GetSingleSelectedTexture();

  // New trees the caller owns.
  static MenuData* BuildMaterialMenu();
  static MenuData* BuildTextureMenu();
  // The client size a preview of that size class gets (0: 128, 1: 256, 2: 512 pixels).
  static std::int32_t GetPreviewSize(std::int32_t sizeIndex);

  ControlTab* GetTab() const { return tab; }
  ControlBrowser* GetMaterialBrowser() const { return materials; }
  ControlBrowser* GetTextureBrowser() const { return textures; }
  // The page now shown and the string class its menu bar uses.
  std::int32_t GetCurrentPage() const;
  std::int32_t GetMenuStrings() const;

 private:
  void CreateControls();
  ControlBrowser* AddBrowserPage(std::int32_t pageId, std::int32_t icon);
  void InstallMenuBar();
  void UpdateBrowser(bool materialsPage, bool rebuild, bool redraw, std::int32_t objectId);
  void AddObject(BaseClass* object, bool material);
  void SetSelectionFromClick(bool material, const ListAction& action);
  void CopySelected(bool material);
  void DeleteSelected(bool material);
  void ChangeSelection(bool material, std::int32_t commandId);
  void ShowPreview(bool material, std::int32_t sizeIndex);
  void CreateByClass(bool material, std::int32_t classId);

  ControlTab* tab = nullptr;
  ControlBrowser* materials = nullptr;
  ControlBrowser* textures = nullptr;
};

}  // namespace QEL
