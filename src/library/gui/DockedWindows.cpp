/*
 * Builds the windows of the main frame's layout from constant identity records. A derived
 * constructor hands its record to WindowDocked, which takes over title and size limits, and then
 * calls Create, which makes a child of the frame or a floating window. Copies run the same
 * constructors again through the virtual MakeCopy. The view window adds one control obtained from
 * the view services and forwards redraws, motion and commands to it.
 */
#include "library/gui/DockedWindows.h"

#include <new>

#include "library/core/Messages.h"
#include "library/gui/Control.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ViewWindowServices.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// The button size of the tool bars until their modes come with them.
constexpr std::int32_t kButton = 24;

// Equal minimum and maximum values pin a dimension: this bar is 17 high, the command bar 24 + 4 =
// 28 and the modeling bar 24 + 26 = 50. It is the one record with a menu bar and without a title
// bar.
constexpr WindowDocked::Identity kMenu{u"WindowToolBarMenu", 0x900, u"Menu", 16, 800, 17, -1, 17, true, false};
constexpr WindowDocked::Identity kCommand{
    u"WindowToolBarCommand", 0x910, u"Commands", 0x910, 800, kButton + 4, -1, kButton + 4, false, true};
constexpr WindowDocked::Identity kModeling{
    u"WindowToolBarModeling", 0x920, u"Modeling", 50, 800, kButton + 26, -1, kButton + 26, false, true};
constexpr WindowDocked::Identity kTimeline{u"WindowToolBarTimeline", 0x930, u"Timeline", 52, 800, 54, -1, 54, false, true};
// The upright bar: here the width is pinned, to 28, and the height starts from a minimum of 340.
constexpr WindowDocked::Identity kTools{u"WindowToolBarTools", 0x940, u"Tools", 48, kButton + 4, 340, kButton + 4, -1, false,
                                        true};
constexpr WindowDocked::Identity kShading{
    u"WindowManagerShading", 0x22, u"Shading Manager", 34, 200, 175, -1, -1, false, true};
constexpr WindowDocked::Identity kNodes{u"WindowManagerNodes", 0x20, u"Objects Manager", 32, 200, 200, -1, -1, false, true};
constexpr WindowDocked::Identity kAttributes{
    u"WindowManagerAttributes", 0x21, u"Attributes Manager", 33, 200, 200, -1, -1, false, true};
constexpr WindowDocked::Identity kToolsManager{
    u"WindowManagerTools", 0x24, u"Tools Manager", 36, 200, 170, -1, -1, false, true};
constexpr WindowDocked::Identity kAnimation{u"WindowAnimation", 0x300, u"Animation", 18, 200, 100, -1, -1, false, true};
constexpr WindowDocked::Identity kView{u"WindowView", Window::kViewClassId, u"View", 17, 64, 64, -1, -1, false, true};

}  // namespace

// Keeps a reference to the record, not a copy, so the record must outlive the window; the
// constants above do. The native window is not made here: each derived constructor calls Create
// once its own members are set.
WindowDocked::WindowDocked(Frame* parentFrame, const Identity& windowIdentity)
    : Window(parentFrame), identity(windowIdentity) {
  title = identity.title;
  hasTitleBar = identity.withTitleBar;
  SetSizeLimits(identity.minWidth, identity.minHeight, identity.maxWidth, identity.maxHeight);
}

// The initial size is the record's minimum, raised to at least 320 by 240: a view with a minimum
// of 64 by 64 starts at 320 by 240, the command bar with 800 by 28 at 800 by 240. The maximum is
// not consulted here.
void WindowDocked::Create(Frame* parentFrame) {
  const std::int32_t width = identity.minWidth > 320 ? identity.minWidth : 320;
  const std::int32_t height = identity.minHeight > 240 ? identity.minHeight : 240;
  if (parentFrame) {
    CreateChild(parentFrame, RectInt{0, 0, width, height}, identity.windowId, identity.withMenuBar, true);
    return;
  }
  CreateTopLevel(kPlaceOnCursor, title, RectInt{0, 0, width, height}, identity.windowId, identity.withMenuBar, false);
}

// A constructor cannot report that the native window failed, so the handle is tested here and a
// copy without one is deleted; deleting null is harmless. A docked copy is returned as it is,
// while a floating one still goes through PlaceCopy.
Window* WindowDocked::CreateCopy(Frame* parentFrame) {
  Window* copy = MakeCopy(parentFrame);
  if (!copy || !copy->GetNativeWindow() || !copy->GetNativeWindow()->m_hWnd) {
    delete copy;
    return nullptr;
  }
  return parentFrame ? copy : PlaceCopy(copy);
}

// The argument is stored before Create runs and is handed on by MakeCopy, so a copy is built with
// the same value as its model.
#define QEL_DOCKED_WINDOW_BODY(Name, identityRecord)                                              \
  Name::Name(Frame* parentFrame, std::int32_t value) : WindowDocked(parentFrame, identityRecord), argument(value) { \
    Create(parentFrame);                                                                          \
  }                                                                                               \
  Window* Name::MakeCopy(Frame* parentFrame) const { return new (std::nothrow) Name(parentFrame, argument); }

QEL_DOCKED_WINDOW_BODY(WindowToolBarMenu, kMenu)
QEL_DOCKED_WINDOW_BODY(WindowToolBarCommand, kCommand)
QEL_DOCKED_WINDOW_BODY(WindowToolBarModeling, kModeling)
QEL_DOCKED_WINDOW_BODY(WindowToolBarTimeline, kTimeline)
QEL_DOCKED_WINDOW_BODY(WindowToolBarTools, kTools)
QEL_DOCKED_WINDOW_BODY(WindowManagerShading, kShading)
QEL_DOCKED_WINDOW_BODY(WindowManagerNodes, kNodes)

#undef QEL_DOCKED_WINDOW_BODY

WindowDockedStandIn::WindowDockedStandIn(Frame* parentFrame, const Identity& standInIdentity)
    : WindowDocked(parentFrame, standInIdentity) {
  Create(parentFrame);
}

// The copy refers to the same constant record, so it does not depend on the lifetime of this
// window.
Window* WindowDockedStandIn::MakeCopy(Frame* parentFrame) const {
  return new (std::nothrow) WindowDockedStandIn(parentFrame, identity);
}

Window* CreateLayoutWindow(std::int32_t classId, Frame* parentFrame) {
  if (Window* made = GetWindowServices().CreateLayoutWindow(classId, parentFrame)) return made;
  for (const WindowDocked::Identity* known : {&kAttributes, &kToolsManager, &kAnimation}) {
    if (known->classId == classId) return new (std::nothrow) WindowDockedStandIn(parentFrame, *known);
  }
  return nullptr;
}

// The title must be settled before Create, which passes it to a floating window. An empty title
// from the services keeps the "View" of the record.
WindowView::WindowView(Frame* parentFrame, std::int32_t index, bool isActive)
    : WindowDocked(parentFrame, kView), viewIndex(index), active(isActive) {
  const String viewTitle = GetWindowServices().GetViewTitle(index);
  if (!viewTitle.IsEmpty()) title = viewTitle;
  Create(parentFrame);
}

// The copy shows the same view index but starts as not active.
Window* WindowView::MakeCopy(Frame* parentFrame) const {
  return new (std::nothrow) WindowView(parentFrame, viewIndex, false);
}

// The view control is made once; when none could be made, a later call tries again. The base
// version runs last, with the view control already added.
void WindowView::InitControls() {
  if (!viewControl) {
    if (const ViewWindowServices* views = GetViewWindowServices()) viewControl = views->CreateView(this, viewIndex);
    if (viewControl) {
      viewControl->SetId(kViewControlId);
      // Stretched over the whole client area: the stretch keeps two pixels each side.
      viewControl->SetMarginLeft(-2);
      viewControl->SetMarginRight(-2);
      viewControl->SetStretch(true);
      const RectInt client = GetClientRect();
      // The view starts below the header and gives up that height: a client area of 400 by 300
      // with a header of 20 yields 0, 20, 400, 280.
      viewControl->SetRect(0, GetHeaderHeight(), client.right - client.left,
                           client.bottom - client.top - GetHeaderHeight());
      AddControl(viewControl);
    }
  }
  Window::InitControls();
}

void WindowView::OnMessage(std::int32_t id, std::int64_t parameter) {
  WindowDocked::OnMessage(id, parameter);
  if (id == MESSAGE_UI_VIEW_UPDATE) RefreshViews();
}

void WindowView::RefreshViews() {
  if (viewControl) viewControl->Redraw();
}

void WindowView::OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) {
  const ViewWindowServices* views = GetViewWindowServices();
  if (views && viewControl) views->OnSpaceMouseMotion(viewControl, mode, values);
}

// The ray-cast command ends here even when there is no view to write; an error is shown only when
// the writing itself fails. Commands that are neither this, a layout command nor the single-view
// tool go to the base window.
void WindowView::OnWindowCommand(std::int32_t commandId) {
  if (commandId == kCommandRaycastImage) {
    const ViewWindowServices* views = GetViewWindowServices();
    const String path = u"ViewRaycast.tga";
    if (views && viewControl && !views->WriteRaycastImage(viewControl, path)) {
      GetWindowServices().ShowErrorMessage(String(u"Cannot write the file \"") + path + u"\".");
    }
    return;
  }
  // Relies on the layout command ids being contiguous, both ends included.
  const bool layoutCommand = commandId >= CQELWinMainFrame::kViewToggle && commandId <= CQELWinMainFrame::kViewLast;
  if (!layoutCommand && commandId != kToolSingleView) {
    Window::OnWindowCommand(commandId);
    return;
  }
  // The single-view tool has an id outside that range and is translated to kViewToggle. Without a
  // main frame of this class the command is consumed without effect.
  auto* mainFrame = dynamic_cast<CQELWinMainFrame*>(GetWindowServices().GetMainFrameWindow());
  if (mainFrame) mainFrame->SetViewLayout(viewIndex, layoutCommand ? commandId : CQELWinMainFrame::kViewToggle, true);
}

void WindowView::OnFocusGot() {
  Window::OnFocusGot();
  const WindowServices& services = GetWindowServices();
  // Must be read before the next line replaces it, or the former view would keep its active
  // border. Regaining the focus without a change of view needs no redraw.
  Window* former = services.GetLastActiveView();
  services.SetLastActiveView(this);
  if (former == this) return;
  if (former) former->RefreshViews();
  RefreshViews();
}

// The last active view stays registered, so losing the focus to another kind of window does not
// change it.
void WindowView::OnFocusLost() {
  Window::OnFocusLost();
  RefreshViews();
}

}  // namespace QEL
