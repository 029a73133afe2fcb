/*
 * Builds the menus and caption buttons of a view window and carries out the choices made there.
 * RebuildObjectLists notes the ids of the document's cameras and lights, AddViewMenu numbers its
 * items by position in those lists, and RunTargetCommand turns such a number back into an object.
 * The lists must therefore be filled before a menu is built and must match the menu a choice comes
 * from. A chosen camera or light goes into the document view's attributes, from which the buttons
 * and the headset menu are then chosen anew.
 */
#include "library/gui/WindowView.h"

#include <initializer_list>
#include <new>

#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/NodeQueries.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/MenuData.h"
#include "library/gui/ViewWindowServices.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// Stands among the item ids of a list to ask for a separator, so -1 cannot be an item's id.
constexpr std::int32_t kSeparator = -1;
constexpr std::uint32_t kRadio = MenuData::kRadio;
constexpr std::uint32_t kNamed = MenuData::kRadio | MenuData::kObjectName;
constexpr std::int32_t kCameraFamily = 0x1200;
constexpr std::int32_t kLightFamily = 0x1300;
// Keeps the high byte of a class id: 0x1210 & 0xFF00 is 0x1200, the camera family.
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kLightTypeId = 0x3000;
constexpr std::int32_t kSpotLight = 2;
// Drops the low four bits, so the class ids 0x1210 to 0x121F all count as headset cameras.
constexpr std::int32_t kHeadsetCameraMask = 0xFFF0;
constexpr std::int32_t kHeadsetCamera = 0x1210;
constexpr std::int32_t kMessageHeadsetChanged = 0x1112;
constexpr std::int32_t kComponentStrings = 0x32;
constexpr std::int32_t kEditableMesh = 0x1511;
constexpr std::int32_t kFirstEditableCurve = 0x1710;
constexpr std::int32_t kLastEditableCurve = 0x171F;
// The document flag an editable mesh or curve raises while its components are edited.
constexpr std::int32_t kComponentEditingId = 0x1310;

// One call gives the same flags to all its items, so a menu that mixes radio items with plain ones
// needs a call for each kind.
void Add(MenuData* menu, std::initializer_list<std::int32_t> ids, std::uint32_t flags = 0,
         std::int32_t stringClass = WindowView::kMenuStrings) {
  for (const std::int32_t id : ids) {
    if (id == kSeparator) {
      MenuData::AddSeparator(menu);
    } else {
      MenuData::AddItemById(menu, stringClass, id, flags);
    }
  }
}

MenuData* Sub(MenuData* parent, std::int32_t textId, std::int32_t stringClass = WindowView::kMenuStrings) {
  return MenuData::AddSubMenuById(parent, stringClass, textId, -1);
}

// The submenu's title and its items both take their texts from kComponentStrings, not from the
// view menu's own strings. The item ids lie between kFirstComponentCommand and
// kLastComponentCommand, which is how OnWindowCommand knows to pass them to the selected node.
void AddComponents(MenuData* menu, std::int32_t textId, std::initializer_list<std::int32_t> ids) {
  Add(Sub(menu, textId, kComponentStrings), ids, 0, kComponentStrings);
}

void AddComponentSelectMenu(MenuData* menu) {
  AddComponents(menu, 0x380, {0x1500, 0x1501, 0x1502, kSeparator, 0x1510, 0x1511, 0x1512, 0x1513, 0x1514, 0x1515,
                              0x1516, 0x1517, 0x1518});
}

void AddCurveEditMenu(MenuData* menu) {
  AddComponents(menu, 0x390, {0x1520, 0x1521, kSeparator, 0x1522, kSeparator, 0x1523, 0x1524, 0x1525});
}

void AddMeshEditMenu1(MenuData* menu) {
  AddComponents(menu, 0x3A0, {0x1530, 0x1531, 0x1532, kSeparator, 0x1533, 0x1534, 0x1535});
}

void AddMeshEditMenu2(MenuData* menu) {
  AddComponents(menu, 0x3B0, {0x1540, kSeparator, 0x1541, 0x1542, 0x1543, kSeparator, 0x1544});
}

void AddMeshEditMenu3(MenuData* menu) {
  AddComponents(menu, 0x3C0, {0x1550, 0x1551, kSeparator, 0x1552, 0x1553, 0x1554, kSeparator, 0x1555});
}

void AddShadingMenu(MenuData* menu) {
  MenuData* shading = Sub(menu, 0x360);
  Add(shading, {0x3600, 0x3601, 0x3602}, kRadio);
  Add(shading, {kSeparator, 0x3610, 0x3611, 0x3612, 0x3613, kSeparator, 0x3620});
}

void AddLightMenu(MenuData* menu) { Add(Sub(menu, 0x350), {0x3500, 0x3501, 0x3502}, kRadio); }

void AddDisplayMenu(MenuData* menu) {
  // The order in the menu is free: 0x3415 stands right after 0x3410, yet ToggledAttribute goes by
  // the id and still finds 0x1505.
  Add(Sub(menu, 0x340), {0x3400, 0x3401, kSeparator, 0x3410, 0x3415, 0x3411, 0x3412, 0x3413, 0x3414, 0x3416, kSeparator,
                         0x3420, 0x3421, 0x3422, 0x3423, kSeparator, 0x3430, 0x3431, kSeparator, 0x3440, 0x3441, 0x3442,
                         0x3443, 0x3444});
}

void AddLayoutMenu(MenuData* menu) {
  Add(Sub(menu, 0x370), {0x3700, kSeparator, 0x3710, kSeparator, 0x3720, 0x3721, kSeparator, 0x3730, 0x3731, 0x3732,
                         0x3733, kSeparator, 0x3740, kSeparator, 0x3741, 0x3742, 0x3743, 0x3744, kSeparator, 0x3745,
                         0x3746});
}

void AddHeadsetMenu(MenuData* menu) {
  MenuData* headset = Sub(menu, 0x3E0);
  // A plain item, because it switches on and off; the three radio groups after it each choose one
  // value of a headset setting.
  Add(headset, {0x3900, kSeparator});
  Add(headset, {0x3911, 0x3912, 0x3913}, kRadio);
  MenuData::AddSeparator(headset);
  Add(headset, {0x3921, 0x3922}, kRadio);
  MenuData::AddSeparator(headset);
  Add(headset, {0x3931, 0x3932, 0x3933}, kRadio);
}

ClassLibrary* CurrentObjects() {
  Document* document = Services().GetCurrentDocument();
  return document ? document->GetClassLibrary() : nullptr;
}

bool IsComponentEditingOn() {
  Document* document = Services().GetCurrentDocument();
  const DataContainer* values = document ? document->GetAttributes() : nullptr;
  return values && values->GetBool(kComponentEditingId);
}

}  // namespace

void WindowView::RebuildObjectLists() {
  // Cleared before the test for a document, so that no ids of a former document remain when there
  // is none.
  cameraIds.Clear();
  lightIds.Clear();
  ClassLibrary* objects = CurrentObjects();
  if (!objects) return;
  for (const std::int32_t family : {kCameraFamily, kLightFamily}) {
    ArrayPtr<BaseClass>* found = objects->GetObjectsOfClass(family, kFamilyMask);
    if (!found) continue;
    for (std::int32_t i = 0; i < found->GetCount(); ++i) {
      // Ids are kept instead of pointers, so an object deleted later is simply not found by
      // FindObject. Null entries are left out and take up no position.
      if (BaseClass* object = (*found)[i]) (family == kCameraFamily ? cameraIds : lightIds).Add(object->GetObjectId());
    }
    // The array was made for this call and is freed here in each pass; only the ids are taken from
    // it.
    found->ReleaseStorage();
    delete found;
  }
}

void WindowView::AddViewMenu(MenuData* menu, bool flat) {
  // Flat puts the items straight into the given menu, as the context menu wants them; the menu bar
  // gets them in a submenu.
  MenuData* view = flat ? menu : Sub(menu, 0x310);
  Add(view, {0x3000, 0x3001, 0x3002, 0x3003}, kRadio);
  MenuData::AddSeparator(view);
  MenuData* orbit = Sub(view, 0x311);
  const CustomDataView* shown = GetView();
  const DataContainer* attributes = shown ? shown->GetAttributes() : nullptr;
  if (MenuData* target = MenuData::AddItemById(orbit, kMenuStrings, 0x3010, kNamed)) {
    // The item carries the id of the orbit target, or -1 without a document view.
    target->dataIndex = attributes ? attributes->GetInt32(CustomDataView::kOrbitTargetId) : -1;
  }
  MenuData::AddSeparator(orbit);
  Add(orbit, {0x3011, 0x3012}, kRadio);
  MenuData* cameras = Sub(view, 0x320);
  ClassLibrary* objects = CurrentObjects();
  for (std::int32_t i = 0; i < cameraIds.GetCount(); ++i) {
    const BaseClass* camera = objects ? objects->FindObject(cameraIds[i]) : nullptr;
    // A skipped camera still uses up its number. With three cameras of which the second is
    // generated, the items are 0x3101 and 0x3103, and GetTargetOfItem finds entries 0 and 2 for
    // them. Numbering only the items shown would select the wrong object.
    if (!camera || GetNodeQueries().IsGenerated(camera)) continue;
    MenuData* item = MenuData::AddItem(cameras, kMenuStrings, kFirstCameraItem + i, String(), kNamed);
    if (item) item->dataIndex = cameraIds[i];
  }
  MenuData* lights = Sub(view, 0x330);
  for (std::int32_t i = 0; i < lightIds.GetCount(); ++i) {
    BaseClass* light = objects ? objects->FindObject(lightIds[i]) : nullptr;
    // A light keeps its type in the group of its own class level.
    const DataContainer* values = light ? light->GetLevel2Attributes() : nullptr;
    // Only spotlights can be looked through, but lights of other types stay in lightIds and keep
    // their numbers in the same way.
    if (!values || values->GetInt32(kLightTypeId) != kSpotLight || GetNodeQueries().IsGenerated(light)) continue;
    MenuData* item = MenuData::AddItem(lights, kMenuStrings, kFirstLightItem + i, String(), kNamed);
    if (item) item->dataIndex = lightIds[i];
  }
  Add(view, {kSeparator, 0x3302, 0x3303, kSeparator, 0x3300, 0x3301});
  if (GetWindowServices().IsDebugMode()) Add(view, {kSeparator, 0x3320, 0x3321});
}

MenuData* WindowView::BuildMenuBar() {
  // Must come first, since AddViewMenu takes its item numbers from the lists.
  RebuildObjectLists();
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  AddViewMenu(root, false);
  AddShadingMenu(root);
  AddLightMenu(root);
  AddDisplayMenu(root);
  AddLayoutMenu(root);
  if (IsHeadsetView()) AddHeadsetMenu(root);
  return root;
}

MenuData* WindowView::BuildContextMenu() {
  RebuildObjectLists();
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  AddViewMenu(root, true);
  MenuData::AddSeparator(root);
  AddShadingMenu(root);
  AddLightMenu(root);
  MenuData::AddSeparator(root);
  AddDisplayMenu(root);
  MenuData::AddSeparator(root);
  AddLayoutMenu(root);
  if (IsHeadsetView()) {
    MenuData::AddSeparator(root);
    AddHeadsetMenu(root);
  }
  if (GetWindowServices().IsSpaceMouseOpen()) {
    MenuData::AddSeparator(root);
    AddSpaceMouseMenu(root, false);
  }
  const BaseClass* node = SingleSelectedNode();
  // The component menus need both a single selected node and the document's editing flag;
  // otherwise the menu is finished here.
  if (!node || !IsComponentEditingOn()) return root;
  const std::int32_t classId = node->GetClassId();
  // Curves are matched by a range of class ids and the mesh by one exact id; a node of another
  // class adds nothing, not even a separator.
  if (classId >= kFirstEditableCurve && classId <= kLastEditableCurve) {
    MenuData::AddSeparator(root);
    AddComponentSelectMenu(root);
    AddCurveEditMenu(root);
  } else if (classId == kEditableMesh) {
    MenuData::AddSeparator(root);
    AddComponentSelectMenu(root);
    AddMeshEditMenu1(root);
    AddMeshEditMenu2(root);
    AddMeshEditMenu3(root);
  }
  return root;
}

void WindowView::AddSpaceMouseMenu(MenuData* menu, bool flat) {
  MenuData* settings = flat ? menu : Sub(menu, 0x3D0);
  Add(settings, {0x3800, 0x3801, 0x3810, 0x3811, kSeparator, 0x3820, 0x3821, kSeparator, 0x3830, 0x3831, kSeparator,
                 0x3832});
}

void WindowView::InstallMenuBar() { SetMenuData(BuildMenuBar(), kMenuBarContext, true); }

void WindowView::ControlNotifyContextMenu(Control*, const PointInt* screenPoint) {
  MenuData* menu = BuildContextMenu();
  auto* opener = new (std::nothrow) ControlMenu(this);
  // If either of the two could not be made, the other is released and no menu appears.
  if (!menu || !opener) {
    MenuData::Delete(menu);
    delete opener;
    return;
  }
  const CustomDataView* view = GetView();
  const PointInt point = screenPoint ? *screenPoint : GetCursorPos();
  const std::int32_t chosen =
      ControlMenu::CreatePopupMenu(opener, menu, view ? view->GetTitle() : title, point, kContextMenuContext);
  delete opener;
  MenuData::Delete(menu);
  // The id remains valid after the menu is freed: OnWindowCommand finds a chosen camera or light
  // through the id lists, not through the menu items.
  if (chosen > 0) OnWindowCommand(chosen);
}

bool WindowView::IsHeadsetView() const {
  const CustomDataView* view = GetView();
  const DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  if (!attributes || attributes->GetInt32(CustomDataView::kViewTypeId) != CustomDataView::kCamera) return false;
  ClassLibrary* objects = CurrentObjects();
  const BaseClass* camera = objects ? objects->FindObject(attributes->GetInt32(CustomDataView::kCameraId)) : nullptr;
  // Tested by class, so the answer changes with the camera chosen: 0x1213 & 0xFFF0 gives 0x1210
  // and passes, while 0x1220 does not.
  return camera && (camera->GetClassId() & kHeadsetCameraMask) == kHeadsetCamera;
}

void WindowView::RebuildToolButtons() {
  captionButtons.Clear();
  const CustomDataView* view = GetView();
  const DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  // Without a document view the type is kEmpty, which matches no case below and leaves the caption
  // without buttons.
  const std::int32_t type = attributes ? attributes->GetInt32(CustomDataView::kViewTypeId) : CustomDataView::kEmpty;
  struct Button {
    std::int32_t kind, id, icon;
  };
  auto add = [this](std::initializer_list<Button> buttons) {
    for (const Button& button : buttons) {
      auto* made = new (std::nothrow) WindowButton(button.kind, Window::kViewClassId, button.id, button.icon);
      // A button the array could not take has no owner, so it is deleted here.
      if (made && !captionButtons.Add(made)) delete made;
    }
  };
  switch (type) {
    case CustomDataView::kFront:
    case CustomDataView::kTop:
    case CustomDataView::kSide:
      add({{0, 0x2060, 1}, {1, 0x2050, 7}, {1, 0x2000, 2}});
      break;
    case CustomDataView::kOrthoBall:
    case CustomDataView::kOrbit:
      add({{0, 0x2060, 1}, {1, 0x2050, 7}, {1, 0x2030, 5}, {1, 0x2000, 2}});
      break;
    case CustomDataView::kCamera:
    case CustomDataView::kSpotlight:
      add({{0, 0x2060, 1}, {1, 0x2020, 4}, {1, 0x2040, 6}, {1, 0x2030, 5}, {1, 0x2010, 3}, {1, 0x2000, 2}});
      // Asked again at each rebuild, because a camera view gets this button only while its camera
      // is a headset camera.
      if (IsHeadsetView()) add({{2, 0x2070, 14}});
      break;
    default:
      break;
  }
}

bool WindowView::IsButtonEnabled(std::int32_t buttonId) {
  const CustomDataView* view = GetView();
  const DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  // Answered before the attributes are needed, since changing the layout works without a document
  // view.
  if (buttonId == kToolSingleView) return true;
  if (!attributes) return false;
  // Follows the headset flag alone, so locking the view does not disable it.
  if (buttonId == 0x2070) return attributes->GetBool(kHeadsetFlag);
  // The navigation buttons are off while the view is locked. OnWindowToolDrag asks the same
  // question, so a drag cannot move a locked view.
  return !attributes->GetBool(CustomDataView::kLockedId);
}

void WindowView::OnWindowToolCommand(std::int32_t buttonId) {
  if (buttonId == kToolSingleView) {
    OnWindowCommand(kToolSingleView);
    return;
  }
  // Runs the headset switch, just as the menu item does. The other buttons do nothing on a click
  // here; they work through OnWindowToolDrag.
  if (buttonId == 0x2070) OnWindowCommand(0x3900);
}

void WindowView::OnWindowToolDrag(std::int32_t buttonId, const PointInt& sinceLast, const PointInt& sincePress) {
  const ViewWindowServices* views = GetViewWindowServices();
  if (views && viewControl && IsButtonEnabled(buttonId)) views->NavigateView(viewControl, buttonId, sinceLast, sincePress);
}

void WindowView::ResetToolButton(std::int32_t buttonId) {
  CustomDataView* view = GetView();
  DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  const std::int32_t type = attributes ? attributes->GetInt32(CustomDataView::kViewTypeId) : CustomDataView::kEmpty;
  if (attributes) {
    switch (buttonId) {
      case 0x2000: {
        // This type looks along negative Y with Z up; the others look along positive Z with Y up.
        // The direction and the up vector must be changed as a pair to stay at right angles.
        const bool ball = type == CustomDataView::kOrthoBall;
        attributes->SetVector(CustomDataView::kCenterId, Vector{0.0, 0.0, 0.0, 1.0});
        attributes->SetVector(CustomDataView::kDirectionId, ball ? Vector{0.0, -1.0, 0.0, 0.0} : Vector{0.0, 0.0, 1.0, 0.0});
        attributes->SetVector(CustomDataView::kUpVectorId, ball ? Vector{0.0, 0.0, 1.0, 0.0} : Vector{0.0, 1.0, 0.0, 0.0});
        attributes->SetMatrix(CustomDataView::kViewMatrixId, Matrix::Identity());
        attributes->SetMatrix(CustomDataView::kProjectionMatrixId, Matrix::Identity());
        break;
      }
      case 0x2030:
        // The same three vectors as for 0x2000, but the view and projection matrices are kept.
        if (type == CustomDataView::kOrthoBall) {
          attributes->SetVector(CustomDataView::kCenterId, Vector{0.0, 0.0, 0.0, 1.0});
          attributes->SetVector(CustomDataView::kDirectionId, Vector{0.0, -1.0, 0.0, 0.0});
          attributes->SetVector(CustomDataView::kUpVectorId, Vector{0.0, 0.0, 1.0, 0.0});
        } else if (type == CustomDataView::kCamera) {
          ResetView();
        }
        break;
      case 0x2010:
      case 0x2020:
      case 0x2040:
        // For other types, a spotlight view among them, these buttons reset nothing.
        if (type == CustomDataView::kCamera) ResetView();
        break;
      case 0x2050:
        attributes->SetVector(CustomDataView::kExtentId, Vector{0.01, 0.01, 0.01, 0.0});
        break;
      default:
        break;
    }
  }
  // Sent whatever the button was, even when no attribute changed or there is no document view.
  CoreClass::SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  CoreClass::SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  Redraw(u"WindowView::OnWindowToolReset", kRedrawAll);
}

bool WindowView::RunTargetCommand(std::int32_t commandId) {
  CustomDataView* view = GetView();
  DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  if (!attributes) return false;
  std::int32_t viewType = CustomDataView::kEmpty;
  std::int32_t objectId = -1;
  if (!GetTargetOfItem(commandId, viewType, objectId)) return false;
  // The type and the camera id must both be stored before IsHeadsetView is asked, because it reads
  // them back from the attributes.
  attributes->SetInt32(CustomDataView::kViewTypeId, viewType);
  if (viewType == CustomDataView::kCamera) {
    attributes->SetInt32(CustomDataView::kCameraId, objectId);
    if (IsHeadsetView()) {
      bool taken = false;
      Document* document = Services().GetCurrentDocument();
      // Looks through the views until one has the headset flag or the views run out. This view is
      // among them, so a headset already in use, here or elsewhere, stays where it is; only an
      // unused one is given to this view.
      for (std::int32_t i = 0; document && !taken; ++i) {
        const CustomDataView* other = document->GetView(i);
        if (!other) break;
        taken = other->GetAttributes() && other->GetAttributes()->GetBool(kHeadsetFlag);
      }
      if (!taken) attributes->SetBool(kHeadsetFlag, true);
    }
    // Sent for each camera choice, also for a camera that is no headset camera, since leaving a
    // headset camera is a change as well.
    CoreClass::SendMessage(kMessageHeadsetChanged, 0);
  } else {
    attributes->SetInt32(CustomDataView::kLightId, objectId);
  }
  // Rebuilding the menu bar refills the id lists, which is harmless here because objectId was
  // copied out of them before.
  RebuildToolButtons();
  InstallMenuBar();
  // OnWindowCommand returns as soon as this function reports true, so the redraw has to happen
  // here.
  RefreshViews();
  Redraw(u"WindowView::OnWindowCommand", 16);
  return true;
}

}  // namespace QEL
