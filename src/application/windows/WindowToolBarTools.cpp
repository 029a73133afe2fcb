/*
 * Replaces its buttons as a whole instead of changing them: a chosen tool or a rebuild message
 * leads to Build, which makes a new side bar and collection and fills them from the sizes, the
 * flyout menus and the remembered group commands. A choice therefore has to be stored in
 * groupCommands before Build runs. The flyouts are made once in the constructor and, like the
 * loaded picture, last through rebuilds until the destructor. Enabled and checked states are not
 * kept here; CommandHandler is asked with the control's id, which is its command.
 */
#include "application/windows/WindowToolBarTools.h"

#include <algorithm>
#include <new>

#include "application/CommandHandler.h"
#include "library/core/Color.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/Data.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlImage.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "library/tools/Tool.h"

namespace QEL {

namespace {

constexpr WindowToolBar::Sizes kLarge{7, 38, 3, 6};
constexpr WindowToolBar::Sizes kSmall{5, 28, 2, 4};
constexpr std::int32_t kToolStrings = 0x30;
constexpr std::int32_t kBackgroundKey = 0x1100;
constexpr std::int32_t kSideBarLevel = 8;

// The group whose remembered command the tool command becomes; -1 for none.
std::int32_t GroupOf(std::int32_t command) {
  // The ranges repeat kFirst and kLast in CreateFlyoutMenus, and the result indexes groupCommands,
  // so both places must change together. For example 0x2061 gives 2, while 0x2030, a plain button,
  // gives -1.
  if (command == 0x2020 || command == 0x2021) return 0;
  if (command == 0x2050 || command == 0x2051) return 1;
  if (command >= 0x2060 && command <= 0x2062) return 2;
  if (command >= 0x2080 && command <= 0x2087) return 3;
  return -1;
}

}  // namespace

// The small or large sizes are picked once here, and later rebuilds use them again.
WindowToolBarTools::WindowToolBarTools(Frame* parentFrame, std::int32_t barOrientation)
    : WindowToolBar(parentFrame, barOrientation), sizes(IsSmallMode() ? kSmall : kLarge), builtOrientation(barOrientation) {
  title = u"Tools";
  if (orientation == kVertical) {
    // The thickness is passed as both lower and upper limit, which fixes it; only the length, from
    // 340, is left open.
    SetSizeLimits(sizes.button + 4, 340, sizes.button + 4, -1);
  } else {
    SetSizeLimits(340, sizes.button + 10, -1, sizes.button + 10);
  }
  // Build hands the flyouts to the buttons, so they must exist first.
  CreateFlyoutMenus();
  Build(orientation);
  CreateHost(parentFrame,
             parentFrame ? RectInt{0, 0, sizes.button + 2, sizes.button + 2} : RectInt{0, 0, 340, sizes.button + 10},
             kContext, true);
  FinishConstruction();
}

WindowToolBarTools::~WindowToolBarTools() {
  // The buttons show the flyouts and the image its value: they go first.
  RemoveControls(true);
  for (MenuData* flyout : flyouts) MenuData::Delete(flyout);
  delete sideBarValue;
}

Window* WindowToolBarTools::CreateCopy(Frame* parentFrame) {
  // The copy starts with the default group commands; tools remembered by this bar are not carried
  // over. A bar whose host could not be created is deleted, and the caller gets null.
  auto* copy = new (std::nothrow) WindowToolBarTools(parentFrame, parentFrame ? kVertical : kHorizontal);
  if (copy && !copy->hostCreated) {
    delete copy;
    return nullptr;
  }
  return copy && !parentFrame ? PlaceCopy(copy) : copy;
}

void WindowToolBarTools::CreateFlyoutMenus() {
  static constexpr std::int32_t kFirst[kGroupCount] = {0x2020, 0x2050, 0x2060, 0x2080};
  static constexpr std::int32_t kLast[kGroupCount] = {0x2021, 0x2051, 0x2062, 0x2087};
  for (std::int32_t group = 0; group < kGroupCount; ++group) {
    flyouts[group] = MenuData::CreateRoot();
    // Both ends are included, so group 3 gets the eight items 0x2080 to 0x2087.
    for (std::int32_t id = kFirst[group]; id <= kLast[group]; ++id) {
      MenuData::AddItemById(flyouts[group], kToolStrings, id, 0);
    }
  }
}

void WindowToolBarTools::LoadSideBar() {
  // Build calls this every time, so a loaded picture is kept. After a failure the value is still
  // null and the next Build tries again.
  if (sideBarValue) return;
  Bitmap* picture = Bitmap::LoadFromResources(u"SideBar.png");
  if (!picture) return;
  Color background{0.0, 0.0, 0.0, 1.0};
  // The picture is blended with the scheme's background at full opacity, whatever alpha the scheme
  // gave. Without a scheme colour it is used as loaded.
  if (GetWindowServices().GetSchemeColorValue(kBackgroundKey, background)) {
    background.alpha = 1.0;
    picture->BlendColor(background);
  }
  sideBarValue = new (std::nothrow) Data;
  if (!sideBarValue) {
    // Nothing else refers to the picture before SetBitmap, so it has to be deleted here.
    delete picture;
    return;
  }
  sideBarValue->SetBitmap(picture);
}

void WindowToolBarTools::Build(std::int32_t buildOrientation) {
  LoadSideBar();
  builtOrientation = buildOrientation;
  RemoveControls(false);
  // RemoveControls has taken the old controls away, so both pointers must be replaced even when
  // memory runs out. A failed allocation leaves null, which OnSize checks for.
  sideBar = new (std::nothrow) ControlImage(this);
  if (sideBar) {
    sideBar->Bind(nullptr, sideBarValue, kSideBarId, -1, kToolStrings);
    sideBar->Create(0, 0, 0, 0, kSideBarLevel);
    sideBar->SetFrameStyle(Control::kFrameNone);
    AddControl(sideBar);
  }
  collection = new (std::nothrow) ControlCollection(this);
  if (!collection) return;
  collection->Bind(nullptr, nullptr, kCollectionId, -1, kToolStrings);
  collection->Create(0, 0, 0, 0, 0);
  collection->SetFrameStyle(Control::kFrameNone);
  collection->SetOrientation(buildOrientation == kVertical ? ControlCollection::kOneUnderTheOther
                                                           : ControlCollection::kSideBySide);
  AddControl(collection);
  AddCommandButton(collection, 0x2000, sizes, nullptr);
  AddCommandButton(collection, 0x2010, sizes, nullptr);
  // Group 0 sits among the plain buttons without a separator, so it is added by hand and the loop
  // below starts at group 1.
  AddCommandButton(collection, groupCommands[0], sizes, flyouts[0]);
  AddCommandButton(collection, 0x2030, sizes, nullptr);
  AddCommandButton(collection, 0x2040, sizes, nullptr);
  for (std::int32_t group = 1; group < kGroupCount; ++group) {
    AddSeparator(collection, sizes, false);
    AddCommandButton(collection, groupCommands[group], sizes, flyouts[group]);
  }
  SetFocusControl(collection);
  InitControls();
}

std::int32_t WindowToolBarTools::GetCurrentToolClassId() {
  Document* document = Services().GetCurrentDocument();
  ManagerTool* tools = document ? document->GetToolManager() : nullptr;
  Tool* tool = tools ? tools->GetCurrentTool() : nullptr;
  return tool ? tool->GetClassId() : -1;
}

void WindowToolBarTools::OnMessage(std::int32_t id, std::int64_t parameter) {
  WindowToolBar::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_TOOLBAR_TOOLS_REBUILD:
      // Build creates the controls with empty rectangles, so Relayout has to follow.
      Build(builtOrientation);
      Relayout();
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_TOOLBAR_TOOLS_UPDATE:
      Redraw(u"WindowToolBarTools::MessageHandler", 16);
      break;
    default:
      break;
  }
}

bool WindowToolBarTools::IsControlEnabled(Control* control) {
  // A null control reads as enabled here but as unchecked in IsControlChecked.
  return !control || CommandHandler::IsCommandEnabled(control->GetId(), true);
}

bool WindowToolBarTools::IsControlChecked(Control* control) {
  return control && CommandHandler::IsCommandChecked(control->GetId(), false);
}

void WindowToolBarTools::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (!control) return;
  // An argument other than -1 is the command itself and goes before the button's id. Choosing
  // 0x2051 from the flyout of button 0x2050 stores 0x2051 for group 1, rebuilds the bar with that
  // button and then runs 0x2051. The command is copied now because the control is removed by Build
  // before the command runs.
  const std::int32_t command = argument != -1 ? argument : control->GetId();
  const std::int32_t group = GroupOf(command);
  if (group >= 0) groupCommands[group] = command;
  // The pressed button goes with the rebuild; the window frees it once this notification
  // has returned.
  Build(builtOrientation);
  Relayout();
  CommandHandler::ExecuteCommand(command);
}

void WindowToolBarTools::ControlNotifyChange(Control*) { Redraw(u"WindowToolBarTools::OnControlNotifyChange", 32); }

void WindowToolBarTools::OnSize(std::int32_t width, std::int32_t height) {
  if (collection) collection->SetRect(GetLeftInset(), GetTopInset(), width - GetLeftInset(), height - GetTopInset());
  if (sideBar) {
    // At height 500 the band is 120 high and starts at 376; at 700 the 320 left over is cut to
    // 256, starting at 440. Up to height 380 the band is 0 and the picture has no room.
    const std::int32_t band = std::clamp(height - kSideBarStart, 0, kSideBarMaximum);
    sideBar->SetRect(GetLeftInset(), height - band - 4, sideBar->GetWidth(), band);
  }
  WindowToolBar::OnSize(width, height);
}

}  // namespace QEL
