/*
 * Runs the shading manager window against a live document and checks its material and texture
 * browsers, its commands, its menus and the art maker window it opens. The fixture adds two
 * materials and a texture before a test creates the window, so the browsers start with them.
 * Commands, messages, clicks and tab changes are passed to the window directly. Tiles are turned
 * back into objects through their ids and compared with the document's object and selection lists,
 * so a browser that lags behind the document shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "../files/RunningLibrary.h"
#include "application/windows/WindowArtMaker.h"
#include "application/windows/WindowManagerShading.h"
#include "library/core/Messages.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlBrowser.h"
#include "library/gui/ControlTab.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL::test {
namespace {

constexpr std::int32_t kMaterials = ClassLibrary::kSelectionMaterials;
constexpr std::int32_t kTextures = ClassLibrary::kSelectionTextures;

class ShadingManager : public RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
    // Red and then blue are the newest materials, so their tiles come last in the material
    // browser. The tests reach them by counting back from the end.
    red = AddObject(0x3010, u"Red");
    blue = AddObject(0x3010, u"Blue");
    checker = AddObject(0x2060, u"Checker");
    ASSERT_TRUE(red && blue && checker);
  }

  ClassLibrary* Objects() const { return Current()->GetClassLibrary(); }
  // Names the object, registers it and updates the class library, but sends the window no message.
  // A window that is already open therefore does not know of the new object until a test sends
  // one. Returns null if the class cannot be created.
  BaseClass* AddObject(std::int32_t classId, const char16_t* name) const {
    BaseClass* object = CreateObjectOfClass(Current(), nullptr, classId);
    if (!object) return nullptr;
    object->SetName(name);
    Objects()->AddObject(object, nullptr);
    Objects()->Update();
    return object;
  }
  std::vector<BaseClass*> Tiles(const ControlBrowser* browser) const {
    std::vector<BaseClass*> tiles;
    for (std::int32_t i = 0; i < browser->GetItemCount(); ++i)
      tiles.push_back(Objects()->FindObject(browser->GetItem(i)->objectId));
    return tiles;
  }
  // Keeps the order of the selection list, so comparisons check order as well as content.
  std::vector<BaseClass*> Selected(std::int32_t list) const {
    std::vector<BaseClass*> selected;
    for (std::int32_t i = 0; i < Objects()->GetSelectedCount(list); ++i) selected.push_back(Objects()->GetSelected(list, i));
    return selected;
  }
  // Replaces the selection of one list and leaves the other list alone.
  void Select(std::int32_t list, std::initializer_list<BaseClass*> objects) const {
    Objects()->DeselectAll(list, nullptr);
    for (BaseClass* object : objects) Objects()->AddToSelection(list, object, nullptr);
  }
  // A one-pixel thumbnail of that red value.
  static void SetThumbnail(BaseClass* object, double redValue) {
    Bitmap* thumbnail = Bitmap::CreateNew(RGBA8, 1, 1);
    // A fatal check in a helper leaves just the helper; the calling test carries on.
    ASSERT_NE(thumbnail, nullptr);
    thumbnail->SetPixel(PointInt{0, 0}, Color{redValue, 0.0, 0.0, 1.0});
    ASSERT_TRUE(object->GetAttributes()->SetBitmap(0x2000, thumbnail));
  }
  static double TileRed(const BrowserItem* item) {
    // A tile of another width does not show the one-pixel thumbnail. -1.0 lies outside the red
    // values the tests set, so it marks that case.
    if (item->GetWidth() != 1) return -1.0;
    Color color;
    return item->GetPixel(color, PointInt{0, 0}).red;
  }
  // The materials shown before the fixture added its own.
  std::vector<BaseClass*> MaterialsOf(std::initializer_list<BaseClass*> added) const {
    // Builds the tile order a browser should show: the document's other materials in object order,
    // then the given ones. Red and blue are left out unless they are passed in, so a test that
    // removed red passes just the materials that remain.
    std::vector<BaseClass*> shown;
    for (std::int32_t i = 0; i < Objects()->GetObjectCount(); ++i) {
      BaseClass* object = Objects()->GetObject(i);
      const std::int32_t classId = object->GetClassId();
      const bool fixtures = object == red || object == blue || std::find(added.begin(), added.end(), object) != added.end();
      // 0x3010 masked gives 0x3000 and is kept, while the checker's 0x2060 gives 0x2000 and is
      // dropped. 0x3021 is the default material, which the browser does not list.
      if ((classId & 0xF000) == 0x3000 && classId != 0x3021 && !fixtures) shown.push_back(object);
    }
    shown.insert(shown.end(), added.begin(), added.end());
    return shown;
  }
  // Delivers the press a browser would report. Index -1 stands for empty space, and dragList may
  // be null when the test has no interest in a drag.
  void Click(WindowManagerShading& window, ControlBrowser* browser, std::int32_t index, DragSource* dragList) const {
    BrowserAction action;
    action.code = BrowserAction::kPress;
    action.row = index;
    action.item = browser->GetItem(index);
    action.dragList = dragList;
    window.ControlNotifyAction(browser, action);
  }

  BaseClass* red = nullptr;
  BaseClass* blue = nullptr;
  BaseClass* checker = nullptr;
};

TEST_F(ShadingManager, TheBrowsersListMaterialsAndTexturesInOrderWithoutTheDefaultMaterial) {
  WindowManagerShading window(nullptr);
  ASSERT_NE(window.GetMaterialBrowser(), nullptr);
  for (BaseClass* tile : Tiles(window.GetMaterialBrowser())) {
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile->GetClassId(), 0x3021);
  }
  EXPECT_EQ(Tiles(window.GetMaterialBrowser()), MaterialsOf({red, blue}));
  const std::vector<BaseClass*> textures = Tiles(window.GetTextureBrowser());
  ASSERT_FALSE(textures.empty());
  // The checker was added last, so it closes the list whatever textures the document started with.
  EXPECT_EQ(textures.back(), checker);
  EXPECT_EQ(window.GetMaterialBrowser()->GetThumbnailWidth(), 88);
  EXPECT_EQ(window.GetTab()->GetItemCount(), 2);
  EXPECT_EQ(window.GetCurrentPage(), WindowManagerShading::kMaterialsPage);
}

TEST_F(ShadingManager, AnUpdateByIdLandsOnItsTileAndOneAfterAnUnseenAddRebuilds) {
  WindowManagerShading window(nullptr);
  ControlBrowser* browser = window.GetMaterialBrowser();
  SetThumbnail(red, 0.2);
  SetThumbnail(blue, 0.6);
  // Both materials have new thumbnails but the message names blue alone, so blue's tile changes
  // and red's, one before it, must not.
  window.OnMessage(MESSAGE_UI_MANAGER_MATERIALS_UPDATE, blue->GetObjectId());
  const std::int32_t last = browser->GetItemCount() - 1;
  EXPECT_NEAR(TileRed(browser->GetItem(last)), 0.6, 0.01);
  EXPECT_EQ(TileRed(browser->GetItem(last - 1)), -1.0) << "only the named object's tile is refreshed";

  // Added without a rebuild message: the update must not write past the tiles.
  BaseClass* green = AddObject(0x3010, u"Green");
  SetThumbnail(green, 0.4);
  // -1 names no single object. There is now one material more than there are tiles, so the window
  // has to rebuild the list before it can show green's thumbnail.
  window.OnMessage(MESSAGE_UI_MANAGER_MATERIALS_UPDATE, -1);
  EXPECT_EQ(Tiles(browser), MaterialsOf({red, blue, green}));
  EXPECT_NEAR(TileRed(browser->GetItem(browser->GetItemCount() - 1)), 0.4, 0.01);

  // The opposite case: one tile too many. The message names blue, yet red's tile has to go as
  // well.
  Objects()->RemoveObject(red, nullptr);
  window.OnMessage(MESSAGE_UI_MANAGER_MATERIALS_UPDATE, blue->GetObjectId());
  EXPECT_EQ(Tiles(browser), MaterialsOf({blue, green}));
}

TEST_F(ShadingManager, DeletingTwoMaterialsIsOneStepWhoseUndoRestoresThemAndTheSelection) {
  WindowManagerShading window(nullptr);
  Select(kMaterials, {red, blue});
  ManagerHistory* history = Current()->GetHistory();
  const std::int32_t steps = history->GetUndoCount();
  // The ids are kept because the objects are looked up again after the delete and after the undo,
  // when the old pointers can no longer be relied on.
  const std::int32_t redId = red->GetObjectId();
  const std::int32_t blueId = blue->GetObjectId();
  window.OnWindowCommand(0x6101);
  EXPECT_EQ(history->GetUndoCount(), steps + 1);
  EXPECT_EQ(Objects()->FindObject(redId), nullptr);
  EXPECT_EQ(Objects()->FindObject(blueId), nullptr);
  EXPECT_EQ(Objects()->GetSelectedCount(kMaterials), 0);
  // The test sends no message here, so the browser must be up to date by the time the command
  // returns.
  EXPECT_EQ(Tiles(window.GetMaterialBrowser()), MaterialsOf({}));

  history->Undo();
  BaseClass* restoredRed = Objects()->FindObject(redId);
  BaseClass* restoredBlue = Objects()->FindObject(blueId);
  ASSERT_NE(restoredRed, nullptr);
  ASSERT_NE(restoredBlue, nullptr);
  EXPECT_EQ(Selected(kMaterials), (std::vector<BaseClass*>{restoredRed, restoredBlue}));
}

TEST_F(ShadingManager, CreationCopyAndSelectionCommandsAreSingleUndoSteps) {
  WindowManagerShading window(nullptr);
  ManagerHistory* history = Current()->GetHistory();
  struct Row {
    const char* what;
    std::int32_t commandId;
    std::initializer_list<BaseClass*> selected;
    std::int32_t list;
    std::int32_t addedObjects;
    // The expected selection count after the command. A negative value skips the check, as for the
    // inversion, whose result depends on how many textures the document started with.
    std::int32_t selectedAfter;
  };
  const Row rows[] = {
      {"universal material", 0x6000, {}, kMaterials, 1, 1},
      {"debug material", 0x6010, {}, kMaterials, 1, 1},
      {"checker texture", 0x7001, {}, kTextures, 1, 1},
      {"turbulence texture", 0x7022, {}, kTextures, 1, 1},
      {"material copy of two", 0x6100, {red, blue}, kMaterials, 2, 2},
      {"texture copy", 0x7100, {checker}, kTextures, 1, 1},
      {"deselect all materials", 0x6111, {red, blue}, kMaterials, 0, 0},
      {"invert texture selection", 0x7112, {}, kTextures, 0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Select(row.list, row.selected);
    // Both counts are taken after the selection is set, so the differences belong to the command
    // alone. Deselecting and inverting add no object but still have to make one undo step.
    const std::int32_t objects = Objects()->GetObjectCount();
    const std::int32_t steps = history->GetUndoCount();
    window.OnWindowCommand(row.commandId);
    EXPECT_EQ(history->GetUndoCount(), steps + 1);
    EXPECT_EQ(Objects()->GetObjectCount(), objects + row.addedObjects);
    if (row.selectedAfter >= 0) {
      EXPECT_EQ(Objects()->GetSelectedCount(row.list), row.selectedAfter);
    }
    // Takes the added objects out again, so the next row starts from the same document.
    history->Undo();
    EXPECT_EQ(Objects()->GetObjectCount(), objects);
  }
  const std::int32_t objects = Objects()->GetObjectCount();
  window.OnWindowCommand(0x6000);
  // This creation is not undone, so the new object can be examined. It is the last in the object
  // list and must be the one selected and the last tile.
  BaseClass* created = Objects()->GetObject(Objects()->GetObjectCount() - 1);
  EXPECT_EQ(Objects()->GetObjectCount(), objects + 1);
  EXPECT_EQ(Selected(kMaterials), std::vector<BaseClass*>{created});
  EXPECT_EQ(Tiles(window.GetMaterialBrowser()).back(), created);
}

TEST_F(ShadingManager, AClickSelectsOneObjectHandsItToTheDragAndEmptySpaceClears) {
  WindowManagerShading window(nullptr);
  ControlBrowser* browser = window.GetMaterialBrowser();
  ManagerHistory* history = Current()->GetHistory();
  // Read before Select, so the steps + 1 below also shows that the helper makes no undo step of
  // its own.
  const std::int32_t steps = history->GetUndoCount();
  Select(kMaterials, {red});
  DragSource drag;
  // The last tile is blue. The press must replace red in the selection and put blue into the drag
  // list.
  Click(window, browser, browser->GetItemCount() - 1, &drag);
  EXPECT_EQ(Selected(kMaterials), std::vector<BaseClass*>{blue});
  ASSERT_EQ(drag.objects.GetCount(), 1);
  EXPECT_EQ(drag.objects[0], blue);
  EXPECT_EQ(history->GetUndoCount(), steps + 1);

  Click(window, browser, -1, nullptr);
  EXPECT_TRUE(Selected(kMaterials).empty());

  // A tile whose object went without a rebuild only clears.
  Select(kMaterials, {red});
  // Red sits just before blue, hence two back from the end. The index is taken while red still
  // exists, and the tile stays after the removal because no message is sent.
  const std::int32_t redTile = browser->GetItemCount() - 2;
  Objects()->RemoveObject(red, nullptr);
  DragSource stale;
  Click(window, browser, redTile, &stale);
  EXPECT_TRUE(Selected(kMaterials).empty());
  EXPECT_EQ(stale.objects.GetCount(), 0);

  ControlBrowser* textures = window.GetTextureBrowser();
  // The window picks the selection list by the browser that reports the press, so this one goes to
  // the textures.
  Click(window, textures, textures->GetItemCount() - 1, nullptr);
  EXPECT_EQ(Selected(kTextures), std::vector<BaseClass*>{checker});
}

TEST_F(ShadingManager, EnableRulesFollowTheSelectionCounts) {
  WindowManagerShading window(nullptr);
  struct Row {
    std::initializer_list<BaseClass*> materials;
    std::initializer_list<BaseClass*> textures;
    std::int32_t commandId;
    bool enabled;
  };
  // 0x6201 is refused with nothing selected and also with two materials, while 0x6101 accepts two.
  // 0x7220 needs no selection, and 0x7004 stays disabled even with a texture selected.
  const Row rows[] = {
      {{}, {}, 0x6201, false},        {{red, blue}, {}, 0x6201, false}, {{red}, {}, 0x6203, true},
      {{}, {}, 0x6100, false},        {{red, blue}, {}, 0x6101, true},  {{}, {checker}, 0x7202, true},
      {{}, {checker}, 0x7210, true},  {{}, {}, 0x7101, false},          {{}, {}, 0x7220, true},
      {{}, {checker}, 0x7004, false},
  };
  for (const Row& row : rows) {
    // The trace prints the id in decimal, so 0x6201 appears as 25089.
    SCOPED_TRACE(row.commandId);
    // Both lists are set for each row, so nothing selected for the row before can affect the
    // answer.
    Select(kMaterials, row.materials);
    Select(kTextures, row.textures);
    EXPECT_EQ(window.IsCommandEnabled(row.commandId), row.enabled);
  }
}

TEST_F(ShadingManager, TheMenuBarFollowsThePage) {
  WindowManagerShading window(nullptr);
  // The first creation command of the first menu, with its string class.
  auto firstCommand = [&window]() {
    const MenuData* menu = window.GetMenuData();
    const MenuData* create = menu && menu->children.GetHead() ? menu->children.GetHead()->item : nullptr;
    const MenuData* first = create && create->children.GetHead() ? create->children.GetHead()->item : nullptr;
    return first ? std::pair{first->commandId, first->stringClassId} : std::pair{-1, -1};
  };
  EXPECT_EQ(firstCommand(), std::pair(0x6000, 0x22));
  // Selecting the tab is followed by the notification that carries the page number, and the menu
  // is checked after both.
  window.GetTab()->SelectTab(WindowManagerShading::kTexturesPage);
  ListAction action;
  action.code = WindowManagerShading::kTexturesPage;
  window.ControlNotifyAction(window.GetTab(), action);
  EXPECT_EQ(window.GetMenuStrings(), 0x23);
  EXPECT_EQ(firstCommand(), std::pair(0x7000, 0x23));
  EXPECT_EQ(window.GetMenuArgument(), WindowManagerShading::kMenuBarContext);
}

TEST_F(ShadingManager, TheArtMakerCommandOpensOneArtMakerAndThenBringsItBack) {
  WindowManagerShading window(nullptr);
  const ManagerWindow* registry = GetWindowServices().GetWindowRegistry();
  ASSERT_NE(registry, nullptr);
  // Collects the open windows of the art maker's class, skipping null entries. Comparing two
  // results checks the number of windows and their identity at once.
  const auto artMakers = [registry]() {
    std::vector<Window*> found;
    for (std::int32_t i = 0; i < registry->GetWindowCount(); ++i) {
      Window* open = registry->GetWindow(i);
      if (open && open->GetClassId() == WindowArtMaker::kClassId) found.push_back(open);
    }
    return found;
  };
  EXPECT_TRUE(artMakers().empty());
  window.OnWindowCommand(0x7220);
  const std::vector<Window*> opened = artMakers();
  ASSERT_EQ(opened.size(), 1u);
  // The class id alone does not prove the type, so the cast checks it.
  EXPECT_NE(dynamic_cast<WindowArtMaker*>(opened[0]), nullptr);
  window.OnWindowCommand(0x7220);
  // The same single pointer as before means the second command opened nothing new.
  EXPECT_EQ(artMakers(), opened);
  // The test deletes the window the command opened, and the registry must then no longer list it.
  delete opened[0];
  EXPECT_TRUE(artMakers().empty());
}

}  // namespace
}  // namespace QEL::test
