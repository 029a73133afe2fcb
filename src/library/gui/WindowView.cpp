/*
 * Carries out the commands of one document view's window and answers which menu items are enabled
 * or checked. A command arrives in OnWindowCommand, which tries the component, camera and light,
 * setting, delete and view groups in turn. Many of them write attributes of the document view that
 * GetView looks up by index, and the check marks are read back from the same attributes. The 3D
 * control is made in InitControls and may be missing, so its users test it for null. After a
 * change of view type the caption buttons and the menu bar must be rebuilt, since both depend on
 * it.
 */
#include "library/gui/WindowView.h"

#include <new>

#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/Control.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/MainFrame.h"
#include "library/gui/MenuData.h"
#include "library/gui/ViewWindowServices.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kWindowId = 17;
constexpr std::int32_t kMinWidth = 340;
constexpr std::int32_t kMinHeight = 120;
// Until the layout gives it its place.
constexpr std::int32_t kCreatedHeight = 240;

// The view's bool attributes the display commands set and toggle, in command order.
constexpr std::int32_t kDisplayFlags[] = {0x1500, 0x1501, 0x1502, 0x1503, 0x1504, 0x1505, 0x1506, 0x1510, 0x1511, 0x1512,
                                          0x1513, 0x1520, 0x1521, 0x1530, 0x1531, 0x1532, 0x1533, 0x1534, 0x1535};
constexpr std::int32_t kLightModeId = 0x1030;
// The second attribute counts only together with the first: command 0x3444, which toggles it, is
// disabled and unchecked while the overlay is not shown.
constexpr std::int32_t kOverlayShownId = 0x1532;
constexpr std::int32_t kOverlayExtraId = 0x1534;
// Read from the document's attributes, not from the view's, where the same number is a display
// flag. The delete command below shares the number too, but is sent to a node.
constexpr std::int32_t kSelectionModeId = 0x1510;
constexpr std::int32_t kDeleteComponents = 0x1510;
constexpr std::int32_t kCommandDelete = 0x3310;
constexpr std::int32_t kSpaceMouseModeId = 0x6200;

// The headset settings: each group of commands writes its value, counted from the first.
struct HeadsetSetting {
  std::int32_t firstCommand;
  std::int32_t lastCommand;
  std::int32_t attributeId;
};
constexpr HeadsetSetting kHeadsetSettings[] = {
    {0x3911, 0x3913, 0x1610}, {0x3921, 0x3922, 0x1620}, {0x3931, 0x3933, 0x1630}};

// Both ends of a range belong to it: 0x3922 lies in the second group and stands for the value
// 0x3922 - 0x3921 = 1. An id between the groups, such as 0x3920, gives null.
const HeadsetSetting* FindHeadsetSetting(std::int32_t commandId) {
  for (const HeadsetSetting& setting : kHeadsetSettings) {
    if (commandId >= setting.firstCommand && commandId <= setting.lastCommand) return &setting;
  }
  return nullptr;
}

// The SpaceMouse mode a command chooses; -1 for another command.
std::int32_t SpaceMouseMode(std::int32_t commandId) {
  switch (commandId) {
    case 0x3800: return 0;
    case 0x3801: return 1;
    case 0x3810: return 2;
    case 0x3811: return 3;
    default: return -1;
  }
}

// The SpaceMouse switch a command toggles; -1 for another command.
std::int32_t SpaceMouseSwitch(std::int32_t commandId) {
  switch (commandId) {
    case 0x3820: return 0x6230;
    case 0x3821: return 0x6240;
    case 0x3830: return 0x6100;
    case 0x3831: return 0x6140;
    case 0x3832: return 0x6180;
    default: return -1;
  }
}

// The toggled attribute of a display or render command; -1 for another command.
std::int32_t ToggledAttribute(std::int32_t commandId) {
  // In this run and the next three the offset of the command is the offset of the attribute, so
  // 0x3415 gives 0x1505.
  if (commandId >= 0x3410 && commandId <= 0x3416) return 0x1500 + (commandId - 0x3410);
  if (commandId >= 0x3420 && commandId <= 0x3423) return 0x1510 + (commandId - 0x3420);
  if (commandId >= 0x3430 && commandId <= 0x3431) return 0x1520 + (commandId - 0x3430);
  if (commandId >= 0x3440 && commandId <= 0x3444) return 0x1530 + (commandId - 0x3440);
  // These attributes lie 0x10 apart, so 0x3612 gives 0x1210 + 0x20 = 0x1230.
  if (commandId >= 0x3610 && commandId <= 0x3613) return 0x1210 + 0x10 * (commandId - 0x3610);
  if (commandId == 0x3620) return 0x1280;
  if (commandId == 0x3301) return CustomDataView::kLockedId;
  return -1;
}

}  // namespace

WindowView::WindowView(Frame* parentFrame, std::int32_t index, bool isActive)
    : Window(parentFrame), viewIndex(index), active(isActive) {
  // The index counts from 0 but the caption from 1: view 0 is titled "View (1)".
  title = String(u"View (") + String::FromIntDefault(index + 1) + u")";
  SetSizeLimits(kMinWidth, kMinHeight, -1, -1);
  // The menu bar and the caption buttons are built from the document view behind viewIndex, so
  // that member must already be set; the initialiser list does it.
  SetMenuData(BuildMenuBar(), kMenuBarContext, false);
  RebuildToolButtons();
  const RectInt rect{0, 0, kMinWidth, kCreatedHeight};
  if (parentFrame) {
    CreateChild(parentFrame, rect, kWindowId, true, true);
  } else {
    CreateTopLevel(kPlaceOnCursor, title, rect, kWindowId, true, false);
  }
}

Window* WindowView::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowView(parentFrame, viewIndex, false);
  // The constructor cannot report that the native window was not created, so it is checked here.
  // The caller gets a window that exists on the screen's side too, or null.
  if (copy && (!copy->GetNativeWindow() || !copy->GetNativeWindow()->m_hWnd)) {
    delete copy;
    return nullptr;
  }
  // Only a floating copy is placed over this window; the place of a child is left to its frame. A
  // failed allocation passes through as null.
  return copy && !parentFrame ? PlaceCopy(copy) : copy;
}

// The view is looked up on each call and not kept, so the window follows a change of the current
// document. Callers must be ready for null at any time.
CustomDataView* WindowView::GetView() const {
  Document* document = Services().GetCurrentDocument();
  return document ? document->GetView(viewIndex) : nullptr;
}

bool WindowView::FrameObjects(bool all) {
  const ViewWindowServices* views = GetViewWindowServices();
  if (!views || !viewControl || !views->FrameObjects(viewControl, all)) return false;
  CoreClass::SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  return true;
}

void WindowView::ResetView() {
  if (const ViewWindowServices* views = GetViewWindowServices(); views && viewControl) views->ResetView(viewControl);
}

void WindowView::OnSpaceMouseButton(std::int32_t button) {
  if (button == 0) {
    MenuData* menu = MenuData::CreateRoot();
    // If the menu or the opener cannot be made, chosen stays 0 and no command runs.
    auto* opener = menu ? new (std::nothrow) ControlMenu(this) : nullptr;
    std::int32_t chosen = 0;
    if (opener) {
      AddSpaceMouseMenu(menu, true);
      chosen = ControlMenu::CreatePopupMenu(opener, menu, u"3Dconnexion", GetCursorPos(), kContextMenuContext);
    }
    delete opener;
    MenuData::Delete(menu);
    // The command runs after the opener and the menu are freed, as it may itself rebuild menus;
    // only a positive id is a choice.
    if (chosen > 0) OnWindowCommand(chosen);
    return;
  }
  if (button != 1) {
    Window::OnSpaceMouseButton(button);
    return;
  }
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
  if (!objects || objects->GetSelectedCount(ClassLibrary::kSelectionNodes) == 0) {
    ResetView();
  } else {
    FrameObjects(false);
  }
  // ResetView sends no message of its own, so the views are told here.
  CoreClass::SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

// The component commands, their enabled state and their check marks all ask this one function, so
// with two objects selected they are off together.
BaseClass* WindowView::SingleSelectedNode() {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
  if (!objects || objects->GetSelectedCount(ClassLibrary::kSelectionNodes) != 1) return nullptr;
  return objects->GetSelected(ClassLibrary::kSelectionNodes, 0);
}

// The item id is turned back into a list position: 0x3103 - 0x3101 = 2 picks cameraIds[2]. The
// answer is right only for a menu numbered from the lists as they are now. On false the two
// results are left as the caller set them.
bool WindowView::GetTargetOfItem(std::int32_t commandId, std::int32_t& viewType, std::int32_t& objectId) const {
  const std::int32_t camera = commandId - kFirstCameraItem;
  const std::int32_t light = commandId - kFirstLightItem;
  if (camera >= 0 && camera < cameraIds.GetCount()) {
    viewType = CustomDataView::kCamera;
    objectId = cameraIds[camera];
    return true;
  }
  if (light >= 0 && light < lightIds.GetCount()) {
    viewType = CustomDataView::kSpotlight;
    objectId = lightIds[light];
    return true;
  }
  return false;
}

bool WindowView::IsCommandEnabled(std::int32_t commandId) {
  if (commandId >= kFirstComponentCommand && commandId <= kLastComponentCommand) {
    BaseClass* node = SingleSelectedNode();
    bool enabled = false;
    // The node must both recognise the command and set the flag; the flag starts false, so an
    // unanswered question leaves the item disabled.
    return node && node->IsCommandEnabled(commandId, &enabled) && enabled;
  }
  const CustomDataView* view = GetView();
  const DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  if (commandId == 0x3010)
    return attributes && attributes->GetInt32(CustomDataView::kViewTypeId) == CustomDataView::kOrbit;
  if (commandId == 0x3303) {
    Document* document = Services().GetCurrentDocument();
    ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
    return objects && objects->GetSelectedCount(ClassLibrary::kSelectionNodes) > 0;
  }
  if (commandId == 0x3444) return attributes && attributes->GetBool(kOverlayShownId);
  // These ranges begin one below those of kHeadsetSettings: 0x3910, 0x3920 and 0x3930 write no
  // value, but follow the headset flag like the rest of their group.
  const bool headsetSetting = (commandId >= 0x3910 && commandId <= 0x3913) ||
                              (commandId >= 0x3920 && commandId <= 0x3922) ||
                              (commandId >= 0x3930 && commandId <= 0x3933);
  if (headsetSetting) return attributes && attributes->GetBool(kHeadsetFlag);
  return Window::IsCommandEnabled(commandId);
}

bool WindowView::IsCommandChecked(std::int32_t commandId) {
  if (commandId >= kFirstComponentCommand && commandId <= kLastComponentCommand) {
    BaseClass* node = SingleSelectedNode();
    bool checked = false;
    return node && node->IsCommandChecked(commandId, &checked) && checked;
  }
  const std::int32_t mode = SpaceMouseMode(commandId);
  const std::int32_t spaceMouseSwitch = SpaceMouseSwitch(commandId);
  // The SpaceMouse items show the program's preferences and not the view's attributes. They are
  // answered before the test for a document view, so their marks are right without a document too.
  if (mode >= 0 || spaceMouseSwitch >= 0) {
    const DataContainer* preferences = GetWindowServices().GetSpaceMousePreferences();
    if (!preferences) return false;
    return mode >= 0 ? preferences->GetInt32(kSpaceMouseModeId) == mode : preferences->GetBool(spaceMouseSwitch);
  }
  const CustomDataView* view = GetView();
  const DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  if (!attributes) return Window::IsCommandChecked(commandId);
  std::int32_t itemType = CustomDataView::kEmpty;
  std::int32_t itemObject = -1;
  if (GetTargetOfItem(commandId, itemType, itemObject)) {
    const std::int32_t idOfType =
        itemType == CustomDataView::kCamera ? CustomDataView::kCameraId : CustomDataView::kLightId;
    // Both the type and the object are compared, because changing the view to another type leaves
    // the old camera or light id in its attribute. Without the type test a camera no longer looked
    // through would keep its mark.
    return attributes->GetInt32(CustomDataView::kViewTypeId) == itemType &&
           attributes->GetInt32(idOfType) == itemObject;
  }
  if (commandId == 0x3010) return attributes->GetInt32(CustomDataView::kViewTypeId) == CustomDataView::kOrbit;
  if (commandId == 0x3444) return attributes->GetBool(kOverlayExtraId) && attributes->GetBool(kOverlayShownId);
  if (const HeadsetSetting* setting = FindHeadsetSetting(commandId))
    return attributes->GetInt32(setting->attributeId) == commandId - setting->firstCommand;
  // View types count from 1, so 0x3002 stands for type 3. The light and shading modes below count
  // from 0, so 0x3502 stands for mode 2.
  if (commandId >= 0x3000 && commandId <= 0x3003)
    return attributes->GetInt32(CustomDataView::kViewTypeId) == commandId - 0x3000 + 1;
  if (commandId >= 0x3500 && commandId <= 0x3502) return attributes->GetInt32(kLightModeId) == commandId - 0x3500;
  if (commandId >= 0x3600 && commandId <= 0x3602)
    return attributes->GetInt32(CustomDataView::kShadingModeId) == commandId - 0x3600;
  if (commandId == 0x3900) return attributes->GetBool(kHeadsetFlag);
  const std::int32_t toggled = ToggledAttribute(commandId);
  if (toggled >= 0) return attributes->GetBool(toggled);
  return Window::IsCommandChecked(commandId);
}

// A true result makes OnWindowCommand redraw the window, so the cases here change attributes and
// leave the drawing to it.
bool WindowView::RunViewCommand(std::int32_t commandId) {
  CustomDataView* view = GetView();
  DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  if (!attributes) return false;
  if (commandId >= 0x3000 && commandId <= 0x3003) {
    attributes->SetInt32(CustomDataView::kViewTypeId, commandId - 0x3000 + 1);
    // The type must be stored first: the buttons and the headset menu are chosen by reading it
    // back, and would otherwise be those of the former type.
    RebuildToolButtons();
    InstallMenuBar();
    ResetView();
    return true;
  }
  switch (commandId) {
    case 0x3011:
    case 0x3012: {
      Document* document = Services().GetCurrentDocument();
      // Only 0x3011 takes the first selected object as the orbit target. For 0x3012 objects stays
      // null, so the target id becomes -1.
      ClassLibrary* objects = document && commandId == 0x3011 ? document->GetClassLibrary() : nullptr;
      BaseClass* first = objects ? objects->GetSelected(ClassLibrary::kSelectionNodes, 0) : nullptr;
      attributes->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kOrbit);
      attributes->SetInt32(CustomDataView::kOrbitTargetId, first ? first->GetObjectId() : -1);
      // The fourth component is 1 for the centre, a point, and 0 for the directions.
      attributes->SetVector(CustomDataView::kCenterId, Vector{5.0, 0.0, 0.0, 1.0});
      attributes->SetVector(CustomDataView::kDirectionId, Vector{0.0, 0.0, 1.0, 0.0});
      // 0x3012 leaves the up vector and both matrices as the view had them.
      if (commandId == 0x3011) {
        attributes->SetVector(CustomDataView::kUpVectorId, Vector{0.0, 1.0, 0.0, 0.0});
        attributes->SetMatrix(CustomDataView::kViewMatrixId, Matrix::Identity());
        attributes->SetMatrix(CustomDataView::kProjectionMatrixId, Matrix::Identity());
      }
      RebuildToolButtons();
      InstallMenuBar();
      return true;
    }
    case 0x3300:
      ResetView();
      return true;
    case 0x3302:
    case 0x3303:
      FrameObjects(commandId == 0x3302);
      return true;
    case 0x3400:
    case 0x3401:
      // 0x3400 turns the whole list on and 0x3401 turns it off, whatever each flag was before.
      for (const std::int32_t flag : kDisplayFlags) attributes->SetBool(flag, commandId == 0x3400);
      return true;
    case 0x3900: {
      // Read before the loop, which clears the flag in every view including this one. If it was
      // off, this view alone ends up with it; if it was on, no view has it. So at most one view is
      // shown in the headset after the command.
      const bool was = attributes->GetBool(kHeadsetFlag);
      if (Document* document = Services().GetCurrentDocument()) {
        // The views are numbered without gaps as far as this loop goes: the first null ends it.
        for (std::int32_t i = 0; CustomDataView* other = document->GetView(i); ++i) {
          if (DataContainer* otherAttributes = other->GetAttributes()) otherAttributes->SetBool(kHeadsetFlag, false);
        }
      }
      attributes->SetBool(kHeadsetFlag, !was);
      CoreClass::SendMessage(MESSAGE_UI_REBUILD, 0);
      return true;
    }
    default:
      break;
  }
  if (commandId >= 0x3500 && commandId <= 0x3502) {
    attributes->SetInt32(kLightModeId, commandId - 0x3500);
    return true;
  }
  if (commandId >= 0x3600 && commandId <= 0x3602) {
    attributes->SetInt32(CustomDataView::kShadingModeId, commandId - 0x3600);
    return true;
  }
  const std::int32_t toggled = ToggledAttribute(commandId);
  if (toggled < 0) return false;
  attributes->SetBool(toggled, !attributes->GetBool(toggled));
  return true;
}

// A true result means that the command was recognised, even when there were no preferences or no
// document view to write to. The caller must set passOn beforehand, since the SpaceMouse branch
// leaves it alone.
bool WindowView::RunSettingCommand(std::int32_t commandId, bool& passOn) {
  const std::int32_t mode = SpaceMouseMode(commandId);
  const std::int32_t spaceMouseSwitch = SpaceMouseSwitch(commandId);
  if (mode >= 0 || spaceMouseSwitch >= 0) {
    if (DataContainer* preferences = GetWindowServices().GetSpaceMousePreferences()) {
      if (mode >= 0) {
        preferences->SetInt32(kSpaceMouseModeId, mode);
      } else {
        preferences->SetBool(spaceMouseSwitch, !preferences->GetBool(spaceMouseSwitch));
      }
    }
    return true;
  }
  const HeadsetSetting* setting = FindHeadsetSetting(commandId);
  if (!setting) return false;
  CustomDataView* view = GetView();
  if (DataContainer* attributes = view ? view->GetAttributes() : nullptr)
    attributes->SetInt32(setting->attributeId, commandId - setting->firstCommand);
  // Only the mirror choices of the first group redraw; the rest take effect with the
  // headset's next frame.
  passOn = commandId == 0x3911 || commandId == 0x3912;
  return true;
}

void WindowView::DeleteSelection() {
  Document* document = Services().GetCurrentDocument();
  const DataContainer* values = document ? document->GetAttributes() : nullptr;
  // Outside mode 0 the function returns even when no single node is selected, so a Delete meant
  // for components never removes whole objects.
  if (values && values->GetInt32(kSelectionModeId) != 0) {
    if (BaseClass* node = SingleSelectedNode()) node->ExecuteCommand(kDeleteComponents);
    return;
  }
  // The object being placed must not vanish under the create tool.
  const InteractiveCreation* creation = Services().GetInteractiveCreation();
  if (creation && creation->object) return;
  GetWindowServices().DeleteSelectedObjects();
}

void WindowView::InitControls() {
  // The function may run more than once: an existing control is kept, and one that could not be
  // made is tried again.
  if (!viewControl) {
    if (const ViewWindowServices* views = GetViewWindowServices()) viewControl = views->CreateView(this, viewIndex);
    if (viewControl) {
      viewControl->SetId(kViewControlId);
      // Stretched over the whole client area: the stretch keeps two pixels each side.
      viewControl->SetMarginLeft(-2);
      viewControl->SetMarginRight(-2);
      viewControl->SetStretch(true);
      const RectInt client = GetClientRect();
      // The control starts below the header and loses its height: a client area of 340 by 240 with
      // a header of 20 gives a control of 340 by 220 at y = 20.
      viewControl->SetRect(0, GetHeaderHeight(), client.right - client.left,
                           client.bottom - client.top - GetHeaderHeight());
      AddControl(viewControl);
    }
  }
  Window::InitControls();
}

void WindowView::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_VIEW_REBUILD:
      // This also refills the lists of camera and light ids, so the item numbers match the
      // document's objects again. A plain update below skips it and only redraws.
      InstallMenuBar();
      Redraw(u"WindowView::MessageHandler", kRedrawAll);
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_VIEW_UPDATE:
      RefreshViews();
      Redraw(u"WindowView::MessageHandler", 16);
      break;
    default:
      break;
  }
}

void WindowView::RefreshViews() {
  if (viewControl) viewControl->Redraw();
}

void WindowView::OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) {
  const ViewWindowServices* views = GetViewWindowServices();
  if (views && viewControl) views->OnSpaceMouseMotion(viewControl, mode, values);
}

void WindowView::OnWindowCommand(std::int32_t commandId) {
  if (commandId == kCommandRaycastImage) {
    const ViewWindowServices* views = GetViewWindowServices();
    const String path = u"ViewRaycast.tga";
    if (views && viewControl && !views->WriteRaycastImage(viewControl, path)) {
      GetWindowServices().ShowErrorMessage(String(u"Cannot write the file \"") + path + u"\".");
    }
    return;
  }
  // The layout commands and the single-view tool skip the whole block below and go to the main
  // frame at the end.
  const bool layoutCommand = commandId >= CQELWinMainFrame::kViewToggle && commandId <= CQELWinMainFrame::kViewLast;
  if (!layoutCommand && commandId != kToolSingleView) {
    if (commandId >= kFirstComponentCommand && commandId <= kLastComponentCommand) {
      // The editing commands of a single selected mesh or curve are the node's own.
      if (BaseClass* node = SingleSelectedNode()) node->ExecuteCommand(commandId);
      return;
    }
    // A camera or light choice has done its own rebuilding and redrawing by now, and is not handed
    // to the base class.
    if (RunTargetCommand(commandId)) return;
    bool passOn = true;
    bool acted = RunSettingCommand(commandId, passOn);
    // A setting that is only written ends here, without a redraw and without reaching the base
    // class.
    if (!passOn) return;
    if (commandId == kCommandDelete) {
      DeleteSelection();
      // Delete counts as done even if nothing was removed, which keeps it from being tried as a
      // view command.
      acted = true;
    }
    // acted is tested first, so a command already carried out is not run again as a view command.
    // The base class gets the command in either case.
    if (acted || RunViewCommand(commandId)) {
      RefreshViews();
      Redraw(u"WindowView::OnWindowCommand", 16);
    }
    Window::OnWindowCommand(commandId);
    return;
  }
  auto* mainFrame = dynamic_cast<CQELWinMainFrame*>(GetWindowServices().GetMainFrameWindow());
  // The single-view tool has no layout id of its own and is sent as kViewToggle. With no main
  // frame of this type the command does nothing.
  if (mainFrame) mainFrame->SetViewLayout(viewIndex, layoutCommand ? commandId : CQELWinMainFrame::kViewToggle, true);
}

void WindowView::OnFocusGot() {
  Window::OnFocusGot();
  const WindowServices& services = GetWindowServices();
  Window* former = services.GetLastActiveView();
  // Recorded before either view is redrawn, so that both draw themselves knowing which one is
  // active now. If this view was the active one already, no redraw is needed.
  services.SetLastActiveView(this);
  if (former == this) return;
  if (former) former->RefreshViews();
  RefreshViews();
}

void WindowView::OnFocusLost() {
  Window::OnFocusLost();
  // The last active view is not cleared here: this view stays the recorded one until another view
  // gets the focus.
  RefreshViews();
}

}  // namespace QEL
