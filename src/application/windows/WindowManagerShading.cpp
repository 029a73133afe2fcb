/*
 * Shows the current document's materials and textures as two tile browsers and turns clicks and
 * menu commands into changes of its ClassLibrary. A tile holds only an object id and a copied
 * thumbnail; objects and selections stay in the library, so the helpers ask for the current scene
 * on each call. An edit first pushes a HistoryCommand, records its changes in it, then sends
 * messages; OnMessage answers the materials and textures ones through UpdateBrowser, which
 * refreshes or remakes the tiles. Materials and textures share one code path, split by a bool. The
 * constructor must make the controls before it builds a menu or fills tiles.
 */
#include "application/windows/WindowManagerShading.h"

#include <initializer_list>
#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/Shortcut.h"
#include "application/windows/ShadingWindows.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlBrowser.h"
#include "library/gui/ControlTab.h"
#include "library/gui/DragSource.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kMaterials = ClassLibrary::kSelectionMaterials;
constexpr std::int32_t kTextures = ClassLibrary::kSelectionTextures;
// Keeps the hex digit that tells the family of a class id: 0x3010 & 0xF000 is 0x3000, a material,
// and 0x2210 & 0xF000 is 0x2000, a texture.
constexpr std::int32_t kFamilyMask = 0xF000;
constexpr std::int32_t kMaterialFamily = 0x3000;
constexpr std::int32_t kTextureFamily = 0x2000;
// Belongs to the material family by its digits, yet IsShown leaves it out, so it gets no tile and
// a click cannot select it.
constexpr std::int32_t kDefaultMaterialClass = 0x3021;
// Key of the thumbnail among an object's attributes. It shares its value with kTextureFamily and
// the materials page id but has nothing to do with either.
constexpr std::int32_t kThumbnailId = 0x2000;
constexpr std::int32_t kHistoryStrings = 0x10;
// Marks a separator in the id lists given to AddEntries; it is not a command.
constexpr std::int32_t kSeparator = -1;
constexpr std::int32_t kMaterialIcon = 576;
constexpr std::int32_t kTextureIcon = 577;
constexpr std::int32_t kLayoutAgain = 1;
constexpr std::int32_t kRedrawUpdate = 16;
constexpr std::int32_t kAttributesModeMaterial = 2;
constexpr std::int32_t kAttributesModeTexture = 1;
// Listed in the texture menu among the creations, but no texture class stands behind it.
constexpr std::int32_t kNoTextureCommand = 0x7004;

// Ties a creation command to the class it makes. OnWindowCommand searches these tables before its
// switch, so a new creation command needs a row here and a menu entry, but no case.
struct ClassCommand {
  std::int32_t commandId;
  std::int32_t classId;
};

constexpr ClassCommand kMaterialCommands[] = {{0x6000, 0x3010}, {0x6010, 0x3020}};
constexpr ClassCommand kTextureCommands[] = {{0x7000, 0x2010}, {0x7001, 0x2060}, {0x7005, 0x2040},
                                             {0x7007, 0x2020}, {0x7008, 0x2030}, {0x7020, 0x2200},
                                             {0x7021, 0x2220}, {0x7022, 0x2210}};

// Decides both what a page lists and what a click may select. For example 0x3021 passes the family
// mask but is still refused as the default material, while 0x3020 is shown.
bool IsShown(const BaseClass* object, bool material) {
  if (!object) return false;
  const std::int32_t classId = object->GetClassId();
  if (material) return (classId & kFamilyMask) == kMaterialFamily && classId != kDefaultMaterialClass;
  return (classId & kFamilyMask) == kTextureFamily;
}

// The objects a page shows, in the class library's order.
void CollectShown(bool material, Array<BaseClass*>& shown) {
  // With no document the array stays empty, which makes UpdateBrowser clear the page. The order
  // matters as well: tile i is taken to stand for entry i.
  DocumentScene* scene = CurrentScene();
  ClassLibrary* objects = scene ? scene->GetClassLibrary() : nullptr;
  if (!objects) return;
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    BaseClass* object = objects->GetObject(i);
    if (IsShown(object, material)) shown.Add(object);
  }
}

// Null when the object, its attributes or the bitmap is missing. The bitmap still belongs to the
// attributes, so callers copy it instead of keeping the pointer.
const Bitmap* ThumbnailOf(const BaseClass* object) {
  const DataContainer* attributes = object ? object->GetAttributes() : nullptr;
  return attributes ? attributes->GetBitmap(kThumbnailId) : nullptr;
}

// The object must not be null; CollectShown only gathers objects that passed IsShown. The tile
// stores the id and no pointer, so a later click looks the object up again in the library.
BrowserItem* MakeItem(const BaseClass* object) {
  auto* item = new (std::nothrow) BrowserItem;
  if (!item) return nullptr;
  item->objectId = object->GetObjectId();
  if (const Bitmap* thumbnail = ThumbnailOf(object)) item->CopyFrom(*thumbnail);
  return item;
}

// The step goes onto the undo stack while still empty, and the caller fills it afterwards through
// the returned pointer. The history holds it from then on, so callers must not delete it. Null
// when the allocation fails.
HistoryCommand* PushStep(DocumentScene& scene, const String& label) {
  auto* step = new (std::nothrow) HistoryCommand(label);
  if (step) scene.GetHistory()->PushUndo(step);
  return step;
}

void Send(std::int32_t id, std::int64_t parameter) { GetCommandHandler().SendMessage(id, parameter); }

// Accepts a null menu because the result of AddSubMenuById is passed straight in. The ids 0x1100
// to 0x1103 take their texts from the history strings and carry kAskListeners; the others use the
// string class of the page.
void AddEntries(MenuData* menu, std::int32_t strings, std::initializer_list<std::int32_t> ids) {
  if (!menu) return;
  for (const std::int32_t id : ids) {
    if (id == kSeparator) {
      MenuData::AddSeparator(menu);
    } else if (id >= 0x1100 && id <= 0x1103) {
      MenuData::AddItemById(menu, kHistoryStrings, id, MenuData::kAskListeners);
    } else {
      MenuData::AddItemById(menu, strings, id, 0);
    }
  }
}

// Zero without a document, which keeps the commands that need a selection disabled.
std::int32_t CountSelected(std::int32_t list) {
  DocumentScene* scene = CurrentScene();
  return scene ? scene->GetClassLibrary()->GetSelectedCount(list) : 0;
}

BaseClass* SingleSelected(std::int32_t list) {
  DocumentScene* scene = CurrentScene();
  ClassLibrary* objects = scene ? scene->GetClassLibrary() : nullptr;
  return objects && objects->GetSelectedCount(list) == 1 ? objects->GetSelected(list, 0) : nullptr;
}

std::int32_t ClassOfCommand(const ClassCommand* rows, std::size_t count, std::int32_t commandId) {
  for (std::size_t i = 0; i < count; ++i) {
    if (rows[i].commandId == commandId) return rows[i].classId;
  }
  // No class id in the tables is negative, so callers can test for a match with >= 0.
  return -1;
}

}  // namespace

WindowManagerShading::WindowManagerShading(Frame* parentFrame) : Window(parentFrame) {
  title = u"Shading Manager";
  SetSizeLimits(200, 175, -1, -1);
  // Has to come first: GetCurrentPage asks the tab which menu to build, and the updates below need
  // the browsers.
  CreateControls();
  SetMenuData(GetCurrentPage() == kTexturesPage ? BuildTextureMenu() : BuildMaterialMenu(), kMenuBarContext, false);
  bool created = false;
  if (parentFrame) {
    created = CreateChild(parentFrame, RectInt{0, 0, 40, 40}, kClassId, true, true);
  } else {
    created = CreateTopLevel(kPlaceInWorkArea, title, RectInt{0, 0, 640, 480}, kClassId, true, false);
  }
  // Both pages are filled without drawing; a floating window is then drawn once as a whole.
  UpdateMaterials(true, false, -1);
  UpdateTextures(true, false, -1);
  if (created && !parentFrame) Redraw(u"WindowManagerShading", kRedrawAll);
  RegisterOpenWindow(this);
}

WindowManagerShading::~WindowManagerShading() { UnregisterOpenWindow(this); }

Window* WindowManagerShading::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowManagerShading(parentFrame);
  // A constructor cannot return a failure, so the native handle is checked instead. A copy that
  // got no native window is deleted and the caller receives null.
  if (copy && (!copy->GetHostWindow() || !copy->GetHostWindow()->m_hWnd)) {
    delete copy;
    return nullptr;
  }
  return copy && !parentFrame ? PlaceCopy(copy) : copy;
}

void WindowManagerShading::CreateControls() {
  tab = new (std::nothrow) ControlTab(this);
  // Without a tab there are no browsers either. The rest copes with that: GetCurrentPage falls
  // back to the materials page and UpdateBrowser returns at once.
  if (!tab) return;
  tab->Bind(nullptr, nullptr, kTabId, -1, kPageStrings);
  tab->Create(0, 0, 200, 200, 0);
  tab->SetStretch(true);
  AddControl(tab);
  materials = AddBrowserPage(kMaterialsPage, kMaterialIcon);
  textures = AddBrowserPage(kTexturesPage, kTextureIcon);
  // Selected only after both pages have been added, so the item with this id already exists.
  tab->SelectTab(kMaterialsPage);
  SetFocusControl(tab);
  InitControls();
}

ControlBrowser* WindowManagerShading::AddBrowserPage(std::int32_t pageId, std::int32_t icon) {
  auto* browser = new (std::nothrow) ControlBrowser(this);
  if (!browser) return nullptr;
  browser->Bind(nullptr, nullptr, pageId, -1, kPageStrings);
  // The browser starts with the same rectangle as the tab and is placed one layer above it. This
  // reads the tab, so the tab must exist before any page is added.
  browser->Create(0, 0, 200, 200, tab->GetLayer() + 1);
  browser->SetThumbnailWidth(kCellSize);
  browser->SetThumbnailHeight(kCellSize);
  AddControl(browser);
  auto* item = new (std::nothrow) TabItem;
  if (!item) return browser;
  item->page = browser;
  StringTable* strings = Services().GetStringTable();
  item->title = strings ? strings->GetText(kPageStrings, pageId) : String();
  // GetCurrentPage compares the tab's selected id with the page constants, so the item has to
  // carry the page id itself.
  item->id = pageId;
  item->icon = icon;
  tab->AddItem(item);
  return browser;
}

std::int32_t WindowManagerShading::GetCurrentPage() const { return tab ? tab->GetSelectedId() : kMaterialsPage; }

std::int32_t WindowManagerShading::GetMenuStrings() const {
  return GetCurrentPage() == kTexturesPage ? kTextureStrings : kClassId;
}

// The ids must agree with the creation table and with the cases in OnWindowCommand and
// IsCommandEnabled. The history ids have no case in this class and are left to the base class.
MenuData* WindowManagerShading::BuildMaterialMenu() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  AddEntries(MenuData::AddSubMenuById(root, kClassId, 0x610, -1), kClassId, {0x6000, kSeparator, 0x6010});
  AddEntries(MenuData::AddSubMenuById(root, kClassId, 0x620, -1), kClassId,
             {0x1100, 0x1101, 0x1102, 0x1103, kSeparator, 0x6100, 0x6101, kSeparator, 0x6110, 0x6111, 0x6112});
  AddEntries(MenuData::AddSubMenuById(root, kClassId, 0x630, -1), kClassId, {0x6201, 0x6202, 0x6203});
  return root;
}

MenuData* WindowManagerShading::BuildTextureMenu() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  AddEntries(MenuData::AddSubMenuById(root, kTextureStrings, 0x710, -1), kTextureStrings,
             {0x7000, 0x7001, 0x7004, 0x7005, 0x7007, 0x7008, kSeparator, 0x7020, 0x7021, 0x7022});
  AddEntries(MenuData::AddSubMenuById(root, kTextureStrings, 0x720, -1), kTextureStrings,
             {0x1100, 0x1101, 0x1102, 0x1103, kSeparator, 0x7100, 0x7101, kSeparator, 0x7110, 0x7111, 0x7112});
  MenuData* preview = MenuData::AddSubMenuById(root, kTextureStrings, 0x730, -1);
  AddEntries(preview, kTextureStrings, {0x7201, 0x7202, 0x7203});
  // Debug mode is read when the tree is built. Since the menu bar is built anew on a tab
  // notification, a changed mode shows up then.
  if (GetWindowServices().IsDebugMode()) AddEntries(preview, kTextureStrings, {kSeparator, 0x7220});
  return root;
}

void WindowManagerShading::InstallMenuBar() {
  SetMenuData(GetCurrentPage() == kTexturesPage ? BuildTextureMenu() : BuildMaterialMenu(), kMenuBarContext, true);
}

// Indexes outside 0 to 2 are clamped rather than refused: -1 gives 128 and 5 gives 512.
std::int32_t WindowManagerShading::GetPreviewSize(std::int32_t sizeIndex) {
  return sizeIndex <= 0 ? 128 : sizeIndex == 1 ? 256 : 512;
}

void WindowManagerShading::UpdateMaterials(bool rebuild, bool redraw, std::int32_t objectId) {
  UpdateBrowser(true, rebuild, redraw, objectId);
}

void WindowManagerShading::UpdateTextures(bool rebuild, bool redraw, std::int32_t objectId) {
  UpdateBrowser(false, rebuild, redraw, objectId);
}

void WindowManagerShading::UpdateBrowser(bool materialsPage, bool rebuild, bool redraw, std::int32_t objectId) {
  ControlBrowser* browser = materialsPage ? materials : textures;
  if (!browser) return;
  Array<BaseClass*> shown;
  CollectShown(materialsPage, shown);
  if (!rebuild) {
    // Imports, undo and the thumbnail threads change the objects in no fixed order with the
    // messages: tiles that no longer stand for the shown objects are made again.
    bool matching = browser->GetItemCount() == shown.GetCount();
    // Equal counts are not enough, since one object may have replaced another: tiles 7, 9 against
    // objects 7, 12 differ at the second place and force a rebuild. The count is compared first,
    // so GetItem is never asked for an index past the last tile.
    for (std::int32_t i = 0; matching && i < shown.GetCount(); ++i) {
      matching = browser->GetItem(i)->objectId == shown[i]->GetObjectId();
    }
    rebuild = !matching;
  }
  if (rebuild) {
    // A rebuild ignores objectId and remakes the whole page, also when it was only an update that
    // found a mismatch.
    browser->DeleteItems();
    for (std::int32_t i = 0; i < shown.GetCount(); ++i) browser->AddItem(MakeItem(shown[i]));
    browser->SetValue(kLayoutAgain);
  } else {
    for (std::int32_t i = 0; i < shown.GetCount(); ++i) {
      // Tiles and objects are known to match by index here. An id that is not on this page copies
      // nothing, though the redraw below still happens.
      if (objectId != -1 && shown[i]->GetObjectId() != objectId) continue;
      BrowserItem* item = browser->GetItem(i);
      const Bitmap* thumbnail = ThumbnailOf(shown[i]);
      if (thumbnail) {
        item->CopyFrom(*thumbnail);
      } else {
        // The cast limits the assignment to the bitmap part: the old picture goes, while objectId
        // stays and keeps the tile tied to its object.
        static_cast<Bitmap&>(*item) = Bitmap();
      }
    }
  }
  if (redraw) {
    Redraw(materialsPage ? u"WindowManagerShading::UpdateMaterials" : u"WindowManagerShading::UpdateTextures",
           rebuild ? kRedrawAll : kRedrawUpdate);
  }
}

void WindowManagerShading::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  // Only the two update messages for a single page use the parameter as an object id; the rebuild
  // messages ignore it and cover the whole page.
  const auto objectId = static_cast<std::int32_t>(parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
      UpdateMaterials(true, true, -1);
      UpdateTextures(true, true, -1);
      break;
    case MESSAGE_UI_UPDATE:
      UpdateMaterials(false, true, -1);
      UpdateTextures(false, true, -1);
      break;
    case MESSAGE_UI_MANAGER_MATERIALS_REBUILD:
      UpdateMaterials(true, true, -1);
      break;
    case MESSAGE_UI_MANAGER_MATERIALS_UPDATE:
      UpdateMaterials(false, true, objectId);
      break;
    case MESSAGE_UI_MANAGER_TEXTURES_REBUILD:
      UpdateTextures(true, true, -1);
      break;
    case MESSAGE_UI_MANAGER_TEXTURES_UPDATE:
      UpdateTextures(false, true, objectId);
      break;
    default:
      break;
  }
}

BaseClass* WindowManagerShading::GetSingleSelectedMaterial() { return SingleSelected(kMaterials); }

BaseClass* WindowManagerShading::GetSingleSelectedTexture() { return SingleSelected(kTextures); }

void WindowManagerShading::AddMaterial(BaseClass* material) { AddObject(material, true); }

void WindowManagerShading::AddTexture(BaseClass* texture) { AddObject(texture, false); }

// Takes over the object in every case: it either enters the library or, with no document to hold
// it, is destroyed. The caller must not delete it afterwards.
void WindowManagerShading::AddObject(BaseClass* object, bool material) {
  DocumentScene* scene = CurrentScene();
  if (!object) return;
  if (!scene) {
    object->Destroy(nullptr);
    return;
  }
  ClassLibrary* objects = scene->GetClassLibrary();
  HistoryCommand* step = PushStep(*scene, String(u"Creating ") + object->GetName());
  objects->AddObject(object, step);
  // Recorded in the same step as the addition, so a single undo covers both the new object and the
  // changed selection.
  objects->SelectOnly(material ? kMaterials : kTextures, object, step);
  objects->SetOrderDirty();
  objects->Update();
  Send(MESSAGE_UI_WINDOW_ANIMATION_REBUILD, -1);
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, material ? kAttributesModeMaterial : kAttributesModeTexture);
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1);
  Send(material ? MESSAGE_UI_MANAGER_MATERIALS_REBUILD : MESSAGE_UI_MANAGER_TEXTURES_REBUILD, 0);
}

void WindowManagerShading::CreateByClass(bool material, std::int32_t classId) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  // The undo step is pushed in AddObject, so a failed creation leaves no empty step in the
  // history.
  BaseClass* object = CreateObjectOfClass(scene, nullptr, classId);
  if (object) AddObject(object, material);
}

void WindowManagerShading::ControlNotifyAction(Control* control, const ListAction& action) {
  // The null test matters: if the tab was never made, a null control would otherwise count as the
  // tab. A notification from the tab swaps the menu bar to suit the page now shown.
  if (control && control == tab) {
    InstallMenuBar();
    Redraw(u"WindowManagerShading::ControlNotifyAction", kRedrawAll);
    return;
  }
  if (action.code != BrowserAction::kPress || !control || (control != materials && control != textures)) {
    Window::ControlNotifyAction(control, action);
    return;
  }
  SetSelectionFromClick(control == materials, action);
}

void WindowManagerShading::SetSelectionFromClick(bool material, const ListAction& action) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  // Valid only because ControlNotifyAction lets nothing through but a press from one of the two
  // browsers.
  const auto& press = static_cast<const BrowserAction&>(action);
  const std::int32_t list = material ? kMaterials : kTextures;
  ClassLibrary* objects = scene->GetClassLibrary();
  HistoryCommand* step = PushStep(*scene, material ? u"Set Material Selection" : u"Set Texture Selection");
  // The selection is recorded as a whole before it changes, which is why the two calls that alter
  // it get null instead of the step.
  objects->RecordSelectionChange(list, step);
  objects->DeselectAll(list, nullptr);
  // A press beside the tiles has no item, so the selection simply ends up empty. IsShown then also
  // rejects an object that does not belong on this page.
  BaseClass* clicked = press.item ? objects->FindObject(press.item->objectId) : nullptr;
  if (IsShown(clicked, material)) {
    objects->AddToSelection(list, clicked, nullptr);
    if (press.dragList) press.dragList->objects.Add(clicked);
  }
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, material ? kAttributesModeMaterial : kAttributesModeTexture);
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1);
  Send(material ? MESSAGE_UI_MANAGER_MATERIALS_UPDATE : MESSAGE_UI_MANAGER_TEXTURES_UPDATE, 0);
  Redraw(u"WindowManagerShading::ControlNotifyAction", kRedrawAll);
}

bool WindowManagerShading::IsCommandEnabled(std::int32_t commandId) {
  switch (commandId) {
    case 0x6100:
    case 0x6101:
      return CountSelected(kMaterials) > 0;
    case 0x6201:
    case 0x6202:
    case 0x6203:
      // Previews need exactly one object, the same condition under which ShowPreview finds one;
      // copying and deleting accept any number above zero.
      return CountSelected(kMaterials) == 1;
    case 0x7100:
    case 0x7101:
      return CountSelected(kTextures) > 0;
    case 0x7201:
    case 0x7202:
    case 0x7203:
    case 0x7210:
      return CountSelected(kTextures) == 1;
    case 0x7220:
      return true;
    case kNoTextureCommand:
      return false;
    default:
      return Window::IsCommandEnabled(commandId);
  }
}

void WindowManagerShading::CopySelected(bool material) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  const std::int32_t list = material ? kMaterials : kTextures;
  ClassLibrary* objects = scene->GetClassLibrary();
  HistoryCommand* step = PushStep(*scene, material ? u"Material Copy" : u"Texture Copy");
  // The selection is copied first, so the loop below does not depend on what Duplicate does to the
  // list it came from.
  Array<BaseClass*> selected;
  for (std::int32_t i = 0; i < objects->GetSelectedCount(list); ++i) selected.Add(objects->GetSelected(list, i));
  for (std::int32_t i = 0; i < selected.GetCount(); ++i) {
    if (selected[i]) selected[i]->Duplicate(scene, step, true);
  }
  objects->SetOrderDirty();
  objects->Update();
  Send(MESSAGE_UI_WINDOW_ANIMATION_REBUILD, 0);
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, material ? kAttributesModeMaterial : kAttributesModeTexture);
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  Send(material ? MESSAGE_UI_MANAGER_MATERIALS_REBUILD : MESSAGE_UI_MANAGER_TEXTURES_REBUILD, 0);
}

void WindowManagerShading::DeleteSelected(bool material) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  const std::int32_t list = material ? kMaterials : kTextures;
  ClassLibrary* objects = scene->GetClassLibrary();
  HistoryCommand* step = PushStep(*scene, material ? u"Material Delete" : u"Texture Delete");
  // Each pass takes the first entry out of the selection, so index 0 is always the next one and
  // the loop ends when the list is empty. Three selected objects mean three passes and three
  // recorded selections in one step.
  while (objects->GetSelectedCount(list) > 0) {
    objects->RecordSelectionChange(list, step);
    BaseClass* first = objects->GetSelected(list, 0);
    // The object leaves the selection before it leaves the library, so the list does not keep an
    // entry for a removed object. No step is passed because the line above the lookup has already
    // recorded the selection.
    objects->RemoveFromSelection(list, first);
    if (first) objects->RemoveObject(first, step);
  }
  objects->SetOrderDirty();
  objects->Update();
  Send(MESSAGE_UI_WINDOW_ANIMATION_REBUILD, 0);
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  Send(material ? MESSAGE_UI_MANAGER_MATERIALS_REBUILD : MESSAGE_UI_MANAGER_TEXTURES_REBUILD, 0);
}

void WindowManagerShading::ChangeSelection(bool material, std::int32_t commandId) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  static const char16_t* const kLabels[2][3] = {
      {u"Select All Textures", u"Deselect All Textures", u"Invert Texture Selection"},
      {u"Select All Materials", u"Deselect All Materials", u"Invert Material Selection"}};
  // The last hex digit picks the action and the label: 0x6111 gives 1, deselect all materials, and
  // 0x7112 gives 2, invert the textures. Only ids ending in 0, 1 or 2 may be passed, as the label
  // table has three columns.
  const std::int32_t which = (commandId & 0xF);
  const std::int32_t list = material ? kMaterials : kTextures;
  ClassLibrary* objects = scene->GetClassLibrary();
  HistoryCommand* step = PushStep(*scene, kLabels[material ? 1 : 0][which]);
  if (which == 0) {
    objects->SelectAll(list, step);
  } else if (which == 1) {
    objects->DeselectAll(list, step);
  } else {
    objects->InvertSelection(list, step);
  }
  // The set of objects is unchanged, so no rebuild of the tiles is sent; a redraw of this window
  // is enough.
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  Redraw(u"WindowManagerShading::OnWindowCommand", kRedrawAll);
}

void WindowManagerShading::ShowPreview(bool material, std::int32_t sizeIndex) {
  BaseClass* object = material ? GetSingleSelectedMaterial() : GetSingleSelectedTexture();
  if (!object) return;
  const std::int32_t size = GetPreviewSize(sizeIndex);
  const std::int32_t previewClass = material ? kMaterialPreviewClass : kTexturePreviewClass;
  const ManagerWindow* registry = GetWindowServices().GetWindowRegistry();
  // An open preview of the same kind is resized and activated instead of opening a second one.
  Window* open = registry ? registry->FindWindow(previewClass) : nullptr;
  if (open) {
    // The open window gets the client a new one of that size gets, whatever the frame the
    // host draws around it.
    const SizeInt client = GetPreviewClientSize(material, size);
    SizeInt outer = client;
    if (CQELWinWindow* host = open->GetHostWindow()) {
      const RectInt frame = host->GetNativeWindowRect();
      const RectInt inner = host->GetNativeClientRect();
      // Adds what the frame takes up, measured as outer size less client size. With a wanted
      // client width of 256, a window now 316 wide and a client area of 300 give 16 for the frame,
      // so the outer width becomes 272. Without a host the client size is used as it is.
      outer.cx += (frame.right - frame.left) - (inner.right - inner.left);
      outer.cy += (frame.bottom - frame.top) - (inner.bottom - inner.top);
    }
    registry->ActivateWindowSized(previewClass, outer.cx, outer.cy);
    return;
  }
  OpenPreviewWindow(material, object, size);
}

// Creation commands are settled through the tables and the rest through the switch. No branch
// returns early, because the lines after it must run for every command.
void WindowManagerShading::OnWindowCommand(std::int32_t commandId) {
  const std::int32_t materialClass =
      ClassOfCommand(kMaterialCommands, sizeof(kMaterialCommands) / sizeof(kMaterialCommands[0]), commandId);
  const std::int32_t textureClass =
      ClassOfCommand(kTextureCommands, sizeof(kTextureCommands) / sizeof(kTextureCommands[0]), commandId);
  if (materialClass >= 0) {
    CreateByClass(true, materialClass);
  } else if (textureClass >= 0) {
    CreateByClass(false, textureClass);
  } else {
    switch (commandId) {
      case 0x6100:
        CopySelected(true);
        break;
      case 0x6101:
        DeleteSelected(true);
        break;
      case 0x6110:
      case 0x6111:
      case 0x6112:
        ChangeSelection(true, commandId);
        break;
      case 0x6201:
      case 0x6202:
      case 0x6203:
        // The three ids follow one another, so the difference is the size index: 0x6203 gives 2, a
        // preview of 512.
        ShowPreview(true, commandId - 0x6201);
        break;
      case 0x7100:
        CopySelected(false);
        break;
      case 0x7101:
        DeleteSelected(false);
        break;
      case 0x7110:
      case 0x7111:
      case 0x7112:
        ChangeSelection(false, commandId);
        break;
      case 0x7201:
      case 0x7202:
      case 0x7203:
        ShowPreview(false, commandId - 0x7201);
        break;
      case 0x7220: {
        const ManagerWindow* registry = GetWindowServices().GetWindowRegistry();
        // Opens a new window only when there is no registry or it could not activate one of this
        // class.
        if (!registry || !registry->ActivateWindow(kArtMakerClass)) OpenArtMakerWindow();
        break;
      }
      default:
        break;
    }
  }
  if (materials) materials->SetValue(kLayoutAgain);
  if (textures) textures->SetValue(kLayoutAgain);
  // The base class receives every command, including those handled above, so the history entries
  // of the menus get to it too.
  Window::OnWindowCommand(commandId);
}

void WindowManagerShading::OnSize(std::int32_t width, std::int32_t height) {
  if (tab) {
    // The tab fills what is left beside and below the window's own parts: at 640 by 480 with a
    // left edge of 4 and a header of 40 it becomes 636 by 440.
    const std::int32_t left = GetContentLeft();
    const std::int32_t top = GetHeaderHeight();
    tab->SetRect(left, top, width - left, height - top);
  }
  Window::OnSize(width, height);
}

}  // namespace QEL
