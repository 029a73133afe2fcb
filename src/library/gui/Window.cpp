/*
 * Implements the toolkit window's life: construction around a native host, creation as child,
 * top-level or popup window, header and control layout, command handling and teardown. Nearly all
 * native work goes through `host`, which may be null, so the forwards test it first. The window
 * owns its controls and keeps raw pointers into that list for focus, capture, menu bar and dirty
 * entries, which ForgetControl must clear before a control dies. Control notifications travel to
 * the bound WindowHost by attribute id, and the host reaches back through the kHostOperations
 * table. Repaints gather in `redrawFlags` until Redraw hands them to the host.
 */
#include "library/gui/Window.h"

#include <new>

#include "library/core/MessageDispatcher.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/WindowHost.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/Control.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowServices.h"
#include "library/gui/WindowToolTip.h"
#include "library/gui/WindowViewport.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// An inside-out rectangle: left and top lie far above right and bottom, so no point passes the `>=
// left && <= right` test in FindButtonAt. A caption button that has not been drawn yet therefore
// cannot be hit.
constexpr RectInt kEmptyRect{0x40000000, 0x40000000, -0x40000000, -0x40000000};

// Without a string table the text is empty, so buttons and command texts can be built before or
// without one.
String StringTableText(std::int32_t classId, std::int32_t stringId) {
  StringTable* table = Services().GetStringTable();
  return table ? table->GetText(classId, stringId) : String();
}

String StringTableTooltip(std::int32_t classId, std::int32_t stringId) {
  StringTable* table = Services().GetStringTable();
  return table ? table->GetTooltip(classId, stringId) : String();
}

// A host that is no longer the bound one is ignored, so a late call cannot tear down the panel of
// its successor. The binding goes first, so that notifications raised while the controls are
// removed find no host to reach.
void DetachHost(Window* window, WindowHost* host) {
  if (window->GetHost() != host) return;
  window->SetHost(nullptr);
  // The host's values go with it: nothing may stay bound to them.
  window->OnHostPanelLost();
}

// The host passes itself along so that SetControlValueFrom can drop the value when another host
// has been bound since.
void SetValueFromHost(Window* window, WindowHost* host, std::int32_t attributeId, std::int64_t value) {
  window->SetControlValueFrom(host, attributeId, value);
}

void RedrawAll(Window* window) { window->Redraw(u"WindowHost::SendControlRedraw", Window::kRedrawAll); }

void GroupsChanged(Window* window) { window->ControlNotifyGroupToggled(nullptr); }

void PanelLost(Window* window) { window->OnHostPanelLost(); }

// The entries are matched by position. The last three share one signature, so swapping them would
// still compile and would quietly call the wrong operation.
constexpr WindowHost::WindowOperations kHostOperations = {DetachHost, SetValueFromHost, RedrawAll, GroupsChanged,
                                                          PanelLost};

}  // namespace

WindowButton::WindowButton(std::int32_t buttonKind, std::int32_t stringClass, std::int32_t id, std::int32_t symbolKind)
    : kind(buttonKind),
      symbol(symbolKind),
      stringClassId(stringClass),
      buttonId(id),
      name(StringTableText(stringClass, id)),
      description(StringTableTooltip(stringClass, id)),
      rect(kEmptyRect) {}

// Controls have no component of their own to pick yet, so a selection per component
// still takes the whole attribute.
ControlSelection::ControlSelection(Control* selected, bool /*perComponent*/)
    : control(selected), id(selected ? selected->GetId() : 0), component(-1) {}

// Only the wrapper object is made here; the native window comes with one of the Create methods.
// The allocation may yield null, which is why later methods test `host`. BuildWindowMenu is
// virtual, but during construction this class's own version runs, not an override.
Window::Window(Frame* parentFrame)
    : Frame(parentFrame, kWindow), title(u"New Window"), windowMenuBox(kEmptyRect), toolTipRect(kEmptyRect) {
  host = new (std::nothrow) CQELWinWindow(this);
  SetNativeWindow(host);
  BuildWindowMenu();
}

// The order matters. The parent and the bound host let go while the window is still whole, the
// controls follow, and then the services that may hold a pointer to the window drop it. The native
// host goes last, after being told to forget the window. Virtual calls made here reach this
// class's versions only.
Window::~Window() {
  if (parent) parent->ForgetChild(this);
  parent = nullptr;
  SetHost(nullptr);
  // This has to come before the controls are deleted, because it asks the menu bar whether the bar
  // shows the tree.
  ReleaseMenuData();
  FreeRetiredControls();
  while (controls.GetCount() > 0) {
    ForgetControl(controls[0]);
    controls.RemoveAt(0);
  }
  const WindowServices& services = GetWindowServices();
  if (ManagerWindow* registry = services.GetWindowRegistry()) registry->RemoveWindowEntry(this);
  if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) dispatcher->RemoveListener(this);
  services.ForgetWindow(this);
  CQELWinWindow::ForgetPendingDelete(this);
  delete windowMenu;
  windowMenu = nullptr;
  delete viewport;
  viewport = nullptr;
  delete toolTip;
  toolTip = nullptr;
  if (host) host->ForgetWindow();
  delete host;
  host = nullptr;
  SetNativeWindow(nullptr);
}

bool Window::IsCloseEnabled() const { return parent ? parent->CanRemoveChild() : true; }

Window* Window::CreateCopy(Frame*) { return nullptr; }

// The copy takes this window's client size as its outer size. A client area of (100, 50, 500, 350)
// puts the copy at (180, 130), 400 wide and 300 high. SWP_NOZORDER makes the null insert-after
// argument irrelevant, and SWP_NOACTIVATE leaves the activation where it is. The other window is
// returned even when it could not be moved.
Window* Window::PlaceCopy(Window* other) {
  if (!other || !other->host) return other;
  const RectInt client = GetClientRectScreen();
  other->host->SetWindowPos(nullptr, client.left + 80, client.top + 80, client.right - client.left,
                            client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return other;
}

bool Window::CreateChild(Frame* parentFrame, const RectInt& rect, std::int32_t id, bool withMenuBar, bool visible) {
  if (!parentFrame || !host) return false;
  // Stored before the native window is created, since Windows already sends messages to a window
  // while creating it and their handlers may ask for these values.
  parent = parentFrame;
  windowId = id;
  isChild = true;
  if (!host->CreateChild(parentFrame->GetNativeWindow(), rect, id, visible)) return false;
  Complete(withMenuBar);
  return true;
}

bool Window::CreateTopLevel(std::int32_t placement, String text, const RectInt& rect, std::int32_t id,
                            bool withMenuBar, bool fixedFrame) {
  windowId = id;
  isChild = false;
  if (!host || !host->CreateTopLevel(static_cast<String&&>(text), GetPlacementRect(placement, rect), fixedFrame)) {
    return false;
  }
  Complete(withMenuBar);
  return true;
}

// Unlike the other two, a popup does not run Complete: it gets no menu bar and no InitControls
// call, and it is added neither to the message dispatcher nor to the window registry.
bool Window::CreatePopup(std::int32_t placement, String text, const RectInt& rect, std::int32_t id) {
  windowId = id;
  isChild = false;
  return host && host->CreatePopup(static_cast<String&&>(text), GetPlacementRect(placement, rect));
}

// The menu bar joins the control list before InitControls, so it gets OnWindowCreated like the
// other controls. The window is announced to the dispatcher and the registry last, once its
// controls are set up.
void Window::Complete(bool withMenuBar) {
  PlaceHeader();
  if (withMenuBar) {
    menuBar = new (std::nothrow) ControlMenu(this);
    if (menuBar) {
      const std::int32_t top = hasTitleBar ? kTitleBarHeight : 0;
      menuBar->SetId(kMenuBarId);
      menuBar->Create(kMenuBarLeft, top, kMenuBarWidth, kMenuBarHeight, 0);
      // From here on the bar shows the window's tree, and ReleaseMenuData leaves the tree to the
      // bar.
      menuBar->SetMenuData(menuData, menuArgument);
      menuBar->SetInner(true);
      AddControl(menuBar);
    }
  }
  InitControls();
  if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) dispatcher->AddListener(this);
  if (ManagerWindow* registry = GetWindowServices().GetWindowRegistry()) registry->AddWindow(this);
}

// With a title bar the box is (1, 17, 16, 32), without one (1, 1, 16, 16). SetHasTitleBar only
// changes the flag, so the header moves when this runs again, for instance through Relayout and
// OnSize.
void Window::PlaceHeader() {
  windowMenuBox = hasTitleBar ? RectInt{1, 1 + kTitleBarHeight, 16, 16 + kTitleBarHeight} : RectInt{1, 1, 16, 16};
  if (!menuBar) return;
  menuBar->SetRect(-1, hasTitleBar ? kTitleBarHeight : 0, -1, -1);
}

// The cases choose only the left and top; right and bottom are then rebuilt from the unchanged
// width and height. For a 400 by 300 window on a work area of (0, 0, 1920, 1040) the centre is
// (960, 520) and the result (760, 370, 1160, 670). An unknown mode, or a monitor that cannot be
// queried, gives the rectangle back as it came.
RectInt Window::GetPlacementRect(std::int32_t placement, const RectInt& rect) const {
  const std::int32_t width = rect.right - rect.left;
  const std::int32_t height = rect.bottom - rect.top;
  RectInt placed = rect;
  POINT cursor{};
  switch (placement) {
    case kPlaceInWorkArea: {
      ::GetCursorPos(&cursor);
      MONITORINFO info{};
      // GetMonitorInfo fails unless the size is filled in beforehand.
      info.cbSize = sizeof info;
      if (!GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info)) return rect;
      const auto centreX = static_cast<std::int32_t>((info.rcWork.left + info.rcWork.right) * 0.5);
      const auto centreY = static_cast<std::int32_t>((info.rcWork.top + info.rcWork.bottom) * 0.5);
      placed.left = centreX - width / 2;
      placed.top = centreY - height / 2;
      break;
    }
    case kPlaceOnCursor:
      ::GetCursorPos(&cursor);
      placed.left = cursor.x - width / 2;
      placed.top = cursor.y - height / 2;
      break;
    case kPlaceAtOrigin:
      placed.left = 0;
      placed.top = 0;
      break;
    default:
      return rect;
  }
  placed.right = placed.left + width;
  placed.bottom = placed.top + height;
  return placed;
}

// The count is read again on each turn, so a control that OnWindowCreated appends to the list is
// initialised too.
void Window::InitControls() {
  if (defaultControl) defaultControl->RefreshVisibility();
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) controls[i]->OnWindowCreated(this);
}

// Without a host the caller gets the same answer as if the user had closed the window.
std::int32_t Window::RunModalLoop() { return host ? host->RunModalLoop() : kClosedByUser; }

void Window::EndModalLoop(std::int32_t result) {
  if (host) host->EndModalLoop(result);
}

void Window::Show(bool show) {
  if (host) host->Show(show);
}

void Window::MoveTo(const PointInt& point) {
  if (host) host->MoveTo(point);
}

void Window::MoveTo(std::int32_t x, std::int32_t y) { MoveTo(PointInt{x, y}); }

void Window::SetSize(const SizeInt& size) {
  if (host) host->SetSize(size);
}

void Window::SetSize(std::int32_t width, std::int32_t height) { SetSize(SizeInt{width, height}); }

void Window::SetRect(const RectInt& rect) {
  if (host) host->SetRect(rect);
}

void Window::SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  SetRect(RectInt{x, y, x + width, y + height});
}

RectInt Window::GetClientRect() const { return host ? host->GetNativeClientRect() : RectInt{}; }

// The top leaves out the last two pixels of the header: with title bar and menu row the header is
// 38 high and the area starts at 36. Right and bottom are the client width and height.
RectInt Window::GetClientArea() const {
  const RectInt client = GetClientRect();
  return RectInt{0, GetHeaderHeight() - kMenuRowSeparator, client.right - client.left, client.bottom - client.top};
}

// Works out the client position from the two sizes, taking the side borders as equal and the
// bottom border as thick as a side; whatever height remains is the caption on top. For an outer
// rectangle of (100, 100, 516, 439) and a 400 by 300 client area, `frame` is 16 and the result is
// (108, 131, 508, 431). An odd `frame` gives its extra pixel to the right and bottom.
RectInt Window::GetClientRectScreen() const {
  if (!host) return RectInt{};
  const RectInt outer = host->GetNativeWindowRect();
  const RectInt client = host->GetNativeClientRect();
  const std::int32_t width = client.right - client.left;
  const std::int32_t height = client.bottom - client.top;
  const std::int32_t frame = (outer.right - outer.left) - width;
  RectInt screen;
  screen.left = outer.left + frame / 2;
  screen.right = screen.left + width;
  screen.bottom = outer.bottom - (frame - frame / 2);
  screen.top = screen.bottom - height;
  return screen;
}

PointInt Window::GetContentOrigin() const { return PointInt{0, GetHeaderHeight()}; }

// The results are 38 with both rows, 18 with the title bar alone, 20 with the menu row alone and 0
// with neither. Stretched controls and the content origin start from this value, so drawing and
// layout must agree with it.
std::int32_t Window::GetHeaderHeight() const {
  if (hasTitleBar && hasMenuRow) return kTitleBarHeight + kMenuRowHeight + kMenuRowSeparator + 2;
  if (hasTitleBar) return kTitleBarHeight + 2;
  if (hasMenuRow) return kMenuRowHeight + kMenuRowSeparator;
  return 0;
}

// Replays OnSize with the current client size. This also raises the size count, and it only notes
// the full redraw; the painting waits for the next Redraw call.
void Window::Relayout() {
  const RectInt client = GetClientRect();
  OnSize(client.right - client.left, client.bottom - client.top);
}

String Window::GetString(std::int32_t stringId) const { return StringTableText(GetClassId(), stringId); }

// `boundHost` is cleared before the former host is told, so a call coming back from
// OnWindowDetached sees the window as unbound and DetachHost does nothing. The new host gets its
// operations table before OnWindowAttached, because it may call the window from there. Binding the
// same host again detaches and reattaches it.
void Window::SetHost(WindowHost* newHost) {
  if (boundHost) {
    WindowHost* former = boundHost;
    boundHost = nullptr;
    former->OnWindowDetached(this);
    former->BindWindow(nullptr, nullptr);
  }
  boundHost = newHost;
  if (!newHost) return;
  newHost->BindWindow(this, &kHostOperations);
  newHost->OnWindowAttached(this);
}

void Window::SetTitle(String text) { title = static_cast<String&&>(text); }

void Window::SetSizeLimits(std::int32_t minimumWidth, std::int32_t minimumHeight, std::int32_t maximumWidth,
                           std::int32_t maximumHeight) {
  minWidth = minimumWidth;
  minHeight = minimumHeight;
  maxWidth = maximumWidth;
  maxHeight = maximumHeight;
}

PointInt Window::ClientToScreen(const PointInt& point) const {
  const RectInt screen = GetClientRectScreen();
  return PointInt{point.x + screen.left, point.y + screen.top};
}

PointInt Window::ScreenToClient(const PointInt& point) const {
  const RectInt screen = GetClientRectScreen();
  return PointInt{point.x - screen.left, point.y - screen.top};
}

// For a control at left 20, top 30 and no viewport offset, the window point (50, 40) becomes (30,
// 10). Without a control the point comes back unchanged, and the viewport offset is not added.
PointInt Window::WindowToControl(const Control* control, const PointInt& point) const {
  if (!control) return point;
  const RectInt& rect = control->GetRect();
  return PointInt{point.x + viewportOffset.x - rect.left, point.y + viewportOffset.y - rect.top};
}

PointInt Window::ClientToScreenToControl(const Control* control, const PointInt& point) const {
  return WindowToControl(control, ClientToScreen(point));
}

bool Window::IsUnderPoint(const PointInt& screenPoint) const { return host && host->IsUnderPoint(screenPoint); }

// A window has one viewport at a time. The earlier one is deleted first, so pointers to it must
// not be kept across this call.
WindowViewport* Window::CreateViewport(const RectInt& rect, Control* control) {
  delete viewport;
  viewport = new (std::nothrow) WindowViewport(this, rect);
  if (!viewport) return nullptr;
  viewport->SetExclusiveControl(control);
  viewport->SetViewportOffset(PointInt{rect.left, rect.top});
  return viewport;
}

void Window::SuppressPainting() {
  if (host) host->SuppressPainting();
}

// The old tree is released before the new one is stored, while the test against the menu bar's
// tree still refers to the old one. Passing the same tree again only changes the argument. With
// `update` false the bar goes on showing its former tree, and the new one stays the window's to
// delete.
void Window::SetMenuData(MenuData* data, std::int32_t argument, bool update) {
  if (menuData != data) ReleaseMenuData();
  menuData = data;
  menuArgument = argument;
  if (update && menuBar) menuBar->SetMenuData(data, argument);
}

void Window::ReleaseMenuData() {
  // A tree the menu bar shows is the bar's to delete; any other was handed to the window.
  if (menuData && !(menuBar && menuBar->GetMenuData() == menuData)) MenuData::Delete(menuData);
  menuData = nullptr;
}

// The command ids double as string ids in kWindowMenuStrings, the same pairing GetCommandText
// uses. The chosen id comes back through RunWindowMenu to OnWindowCommand.
void Window::BuildWindowMenu() {
  delete windowMenu;
  windowMenu = MenuData::CreateRoot();
  if (!windowMenu) return;
  MenuData::AddItemById(windowMenu, kWindowMenuStrings, kCommandDockDrag, 0);
  MenuData::AddItemById(windowMenu, kWindowMenuStrings, kCommandUndock, 0);
  MenuData::AddItemById(windowMenu, kWindowMenuStrings, kCommandDuplicate, 0);
  MenuData::AddSeparator(windowMenu);
  MenuData::AddItemById(windowMenu, kWindowMenuStrings, kCommandToggleTitleBar, 0);
  MenuData::AddSeparator(windowMenu);
  MenuData::AddItemById(windowMenu, kWindowMenuStrings, kCommandClose, 0);
}

void Window::RunWindowMenu(const PointInt& screenPoint) {
  auto* opener = new (std::nothrow) ControlMenu(this);
  if (!opener) return;
  SetCursorId(0);
  const std::int32_t command = ControlMenu::CreatePopupMenu(opener, windowMenu, title, screenPoint, kWindowMenuId);
  // The opener was built on this window, so it goes before the command runs, which may delete the
  // window.
  delete opener;
  if (command > 0) OnWindowCommand(command);
  // Closing and undocking may have deleted the window.
  if (command == kCommandClose || command == kCommandUndock) return;
  Redraw(u"Window::OnLButtonUp", kRedrawWindowMenuBox);
}

void Window::AddTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds, WindowTimerCallback callback) {
  if (host && record) host->AddTimer(record, mode, milliseconds, callback);
}

// Starts the record again with the callback it already holds, so that callback must have been set
// before.
void Window::SetTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds) {
  if (host && record) host->SetTimer(record, mode, milliseconds, record->callback);
}

// The record is marked as not running even without a host, so no stale timer id stays in it.
void Window::KillTimer(WindowTimer* record) {
  if (!record) return;
  if (host) host->KillTimer(record);
  record->timerId = WindowTimer::kNotRunning;
}

// The window takes the control over in every case: if the list cannot hold it, the control is
// deleted at once.
void Window::AddControl(Control* control) {
  if (!control) return;
  control->SetWindow(this);
  if (!controls.Add(control)) delete control;
}

Control* Window::GetControl(std::int32_t index) const {
  return index >= 0 && index < controls.GetCount() ? controls[index] : nullptr;
}

// Kind and id must both match, since controls of different kinds may share an id. The first match
// in list order wins.
Control* Window::FindControl(std::int32_t kind, std::int32_t id) const {
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) {
    if (controls[i]->GetTemplateClassId() == kind && controls[i]->GetId() == id) return controls[i];
  }
  return nullptr;
}

// Neither deletes the control nor takes it off the control list. It must run while the control is
// still alive, because the menu bar is asked for its tree. The record lists are walked backwards
// so that a removal does not shift entries still to be checked.
void Window::ForgetControl(const Control* control) {
  if (!control) return;
  if (defaultControl == control) defaultControl = nullptr;
  if (captureControl == control) captureControl = nullptr;
  if (focusControl == control) focusControl = nullptr;
  if (exclusiveControl == control) exclusiveControl = nullptr;
  if (toolTipControl == control) toolTipControl = nullptr;
  if (menuBar == control) {
    // The tree the bar shows goes with the bar.
    if (menuData && menuBar->GetMenuData() == menuData) menuData = nullptr;
    menuBar = nullptr;
  }
  // The viewport's control lives in this window's list.
  if (viewport && viewport->GetExclusiveControl() == control) viewport->SetExclusiveControl(nullptr);
  for (std::int32_t i = dirtyControls.GetCount() - 1; i >= 0; --i) {
    if (dirtyControls[i].control == control) dirtyControls.RemoveAt(i);
  }
  for (std::int32_t i = selectedControls.GetCount() - 1; i >= 0; --i) {
    if (selectedControls[i]->control == control) selectedControls.RemoveAt(i);
  }
}

// While a message is being handled, the control may be the one running it, so it moves to the
// retired list. Its slot is then nulled so that RemoveAt drops the entry without deleting the
// control. Otherwise, or if the retired list cannot take it, RemoveAt deletes it right away.
void Window::DeleteControlAt(std::int32_t index) {
  Control* control = controls[index];
  ForgetControl(control);
  if (CQELWinWindow::IsHandlingMessage() && retiredControls.Add(control)) {
    controls[index] = nullptr;
    CQELWinWindow::FreeRetiredControlsLater(this);
  }
  controls.RemoveAt(index);
}

void Window::FreeRetiredControls() {
  // A retired control may have asked to be redrawn after it was removed.
  for (std::int32_t i = 0; i < retiredControls.GetCount(); ++i) ForgetControl(retiredControls[i]);
  retiredControls.DeleteAll();
}

void Window::RemoveControl(Control* control) {
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) {
    if (controls[i] == control) {
      DeleteControlAt(i);
      return;
    }
  }
  // A control outside the list is not deleted here; only the window's references to it are
  // cleared.
  ForgetControl(control);
}

void Window::RemoveControlById(std::int32_t kind, std::int32_t id) {
  if (Control* control = FindControl(kind, id)) RemoveControl(control);
}

// The index stays put after a deletion because the next entry slides into the same place: removing
// index 2 moves the former entry 3 there. Only direct children match.
void Window::RemoveChildControls(Control* parentControl) {
  for (std::int32_t i = 0; i < controls.GetCount();) {
    if (controls[i]->GetParent() == parentControl) {
      DeleteControlAt(i);
    } else {
      ++i;
    }
  }
}

void Window::RemoveControls(bool all) {
  for (std::int32_t i = 0; i < controls.GetCount();) {
    if (all || !controls[i]->GetKeep()) {
      DeleteControlAt(i);
    } else {
      ++i;
    }
  }
}

// Differs from RemoveControls(false) in sparing the menu bar even when the bar has no keep option.
void Window::RemovePanelControls() {
  for (std::int32_t i = 0; i < controls.GetCount();) {
    if (controls[i] != menuBar && !controls[i]->GetKeep()) {
      DeleteControlAt(i);
    } else {
      ++i;
    }
  }
}

void Window::OnHostPanelLost() {
  RemovePanelControls();
  Redraw(u"Window::OnHostPanelLost", kRedrawAll);
}

// The exclusive control wins wherever the point is, then the capturing one if asked for. Otherwise
// the visible control with the highest layer under the point is taken; on equal layers the earlier
// one stays, so layers 0, 2, 2 give the second.
Control* Window::FindControlAt(const PointInt& point, bool useCapture) const {
  if (exclusiveControl) return exclusiveControl;
  if (useCapture && captureControl) return captureControl;
  Control* found = nullptr;
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) {
    Control* control = controls[i];
    if (!control->HitTest(point) || !control->IsVisible(false)) continue;
    if (!found || control->GetLayer() > found->GetLayer()) found = control;
  }
  return found;
}

// A pressed button is returned even when the point has left it, so a press under way keeps its
// button. All four edges count as inside.
WindowButton* Window::FindButtonAt(const PointInt& point, bool usePressed) const {
  if (usePressed && pressedButton) return pressedButton;
  for (std::int32_t i = 0; i < captionButtons.GetCount(); ++i) {
    const RectInt& rect = captionButtons[i]->rect;
    if (point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom) {
      return captionButtons[i];
    }
  }
  return nullptr;
}

// A control has at most one entry, holding its rectangle from the moment it was first marked;
// marking it again returns the old index without asking for another redraw. The index is taken
// before Redraw, since painting may change the list. Redraw gets 0 because the flag is already
// set.
std::int32_t Window::AddDirtyControl(Control* control) {
  for (std::int32_t i = 0; i < dirtyControls.GetCount(); ++i) {
    if (dirtyControls[i].control == control) return i;
  }
  redrawFlags |= kRedrawDirtyControl;
  dirtyControls.Add(DirtyControl{control, control ? control->GetRect() : RectInt{}});
  const std::int32_t index = dirtyControls.GetCount() - 1;
  Redraw(u"Window", 0);
  return index;
}

Control* Window::GetDirtyControl(std::int32_t index) const {
  return index >= 0 && index < dirtyControls.GetCount() ? dirtyControls[index].control : nullptr;
}

void Window::SetCursorId(std::int32_t id) {
  cursorId = id;
  if (host) host->SetCursorById(id);
}

PointInt Window::GetCursorPos() const { return host ? host->GetCursorPos() : PointInt{}; }

void Window::SetCursorPos(const PointInt& screenPoint) {
  if (host) host->SetCursorPos(screenPoint);
}

void Window::ShowCursor() {
  if (host) host->ShowCursor();
}

void Window::HideCursor() {
  if (host) host->HideCursor();
}

bool Window::IsMouseCaptured() const { return host && host->HasCapture(); }

// A repeated request by the holder changes nothing. Null always goes through: the window then
// takes the capture for itself, with no control to receive it.
void Window::SetCaptureControl(Control* control) {
  if (control && control == captureControl) return;
  delete toolTip;
  toolTip = nullptr;
  captureControl = control;
  if (host) host->SetCapture();
}

void Window::ReleaseCaptureControl(Control* control) {
  // Null releases the capture the window took for itself.
  if (control != captureControl) return;
  // Cleared first because releasing the capture makes Windows send WM_CAPTURECHANGED; should that
  // lead to OnCaptureLost, there is no holder left to be told of a loss it asked for.
  captureControl = nullptr;
  if (host) host->ReleaseCapture();
}

void Window::ClearPreviousFocus() {
  if (Window* previous = GetWindowServices().GetPreviousFocusWindow()) previous->SetFocusControl(nullptr);
  AddRedrawFlags(kRedrawFocus);
}

void Window::SetNativeFocus() {
  if (host && host->m_hWnd) host->SetFocus();
}

DrawContext* Window::GetDrawContext() { return host ? host->CreateDrawContext() : nullptr; }

void Window::Delete() { CQELWinWindow::DeleteWindowLater(this); }

bool Window::IsCommandEnabled(std::int32_t commandId) {
  switch (commandId) {
    case kCommandClose:
      return IsCloseEnabled();
    case kCommandDuplicate:
      return CanDuplicate();
    case kCommandDockDrag:
      return IsFloating();
    case kCommandUndock:
      return IsDocked();
    case kCommandToggleTitleBar:
      return CanToggleTitleBar();
    case kCommandAlwaysEnabled:
      return true;
    default:
      return GetWindowServices().IsCommandEnabled(commandId);
  }
}

// The host's return value says whether it decided the matter; only then does `visible` count. The
// host asked is the one the services name, not necessarily the one bound to this window.
bool Window::IsCommandVisible(std::int32_t commandId, bool defaultVisible) {
  WindowHost* shown = GetWindowServices().GetAttributeHost();
  bool visible = defaultVisible;
  if (shown && shown->IsCommandVisible(commandId, &visible)) return visible;
  return defaultVisible;
}

bool Window::IsCommandChecked(std::int32_t commandId) {
  if (commandId == kCommandToggleTitleBar) return HasTitleBar();
  return GetWindowServices().IsCommandChecked(commandId);
}

String Window::GetCommandText(std::int32_t commandId) { return StringTableText(kWindowMenuStrings, commandId); }

// Closing and undocking may delete this object, so the parent is copied to a local beforehand and
// no member is touched afterwards. UpdateRootAfterRemoval can still follow because it is static.
void Window::OnWindowCommand(std::int32_t commandId) {
  const WindowServices& services = GetWindowServices();
  switch (commandId) {
    case kCommandClose: {
      Frame* frame = parent;
      if (frame) {
        frame->RemoveChild(this);
      } else {
        Delete();
      }
      UpdateRootAfterRemoval();
      return;
    }
    case kCommandDuplicate:
      CreateCopy(nullptr);
      services.ExecuteCommand(commandId);
      return;
    case kCommandDockDrag:
      ToggleDockDrag();
      services.ExecuteCommand(commandId);
      return;
    case kCommandUndock: {
      // Without a floating copy the window stays docked rather than being lost.
      Frame* frame = parent;
      if (CreateCopy(nullptr) && frame) frame->RemoveChild(this);
      UpdateRootAfterRemoval();
      return;
    }
    case kCommandToggleTitleBar:
      hasTitleBar = !hasTitleBar;
      Relayout();
      services.ExecuteCommand(commandId);
      return;
    default:
      services.ExecuteCommand(commandId);
      return;
  }
}

// The limits are refreshed before the repaint. RDW_UPDATENOW paints before the call returns, and
// the `m_hWnd` test covers a main frame object that has no native window.
void Window::UpdateRootAfterRemoval() {
  const WindowServices& services = GetWindowServices();
  if (Frame* root = services.GetRootFrame()) root->UpdateLimits();
  CWnd* mainFrame = services.GetMainFrameWindow();
  if (mainFrame && mainFrame->m_hWnd) mainFrame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// With no bound host, controls count as enabled and visible but neither checked nor highlighted,
// so a window without a host remains usable.
bool Window::IsControlEnabled(Control* control) {
  return boundHost && control ? boundHost->IsAttributeEnabled(control->GetId()) : true;
}

bool Window::IsControlVisible(Control* control) {
  return boundHost && control ? boundHost->IsAttributeVisible(control->GetId()) : true;
}

bool Window::IsControlChecked(Control* control) {
  return boundHost && control ? boundHost->IsAttributeChecked(control->GetId()) : false;
}

bool Window::IsControlHighlighted(Control* control, bool* partial) {
  return boundHost && control ? boundHost->IsAttributeHighlighted(control->GetId(), partial) : false;
}

bool Window::GetListColumns(Control* control) { return boundHost ? boundHost->GetListColumns(control) : false; }

bool Window::GetListRows(Control* control) { return boundHost ? boundHost->GetListRows(control) : false; }

// A null group reaches the host as id -1. The default control is refreshed and laid out before the
// host hears of the change, and the full redraw is only noted, not started.
void Window::ControlNotifyGroupToggled(Control* group) {
  if (defaultControl) {
    defaultControl->RefreshVisibility();
    defaultControl->Relayout();
  }
  if (boundHost) boundHost->OnGroupToggled(group ? group->GetId() : -1);
  AddRedrawFlags(kRedrawAll);
}

void Window::ControlNotifyValue(Control* control, String label) {
  if (boundHost && control) boundHost->RecordAttributesChange(control->GetId(), static_cast<String&&>(label));
}

void Window::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (boundHost && control) boundHost->OnControlCommand(control->GetId(), argument);
}

void Window::ControlNotifyChange(Control* control) {
  if (!boundHost || !control) return;
  boundHost->OnControlValueWritten(control->GetId());
  boundHost->OnAttributesChanged(control->GetId());
}

void Window::ControlNotifySelected(Control* control, bool selected) {
  if (boundHost && control) boundHost->OnControlSelected(control->GetId(), selected);
}

void Window::ControlNotifyAction(Control* control, const ListAction& action) {
  if (boundHost && control) boundHost->OnControlAction(control->GetId(), action);
}

void Window::ControlNotifyContextMenu(Control* control, const PointInt* screenPoint) {
  if (boundHost && control) boundHost->OnControlContextMenu(control->GetId(), screenPoint);
}

void Window::SetControlValueFrom(WindowHost* from, std::int32_t id, std::int64_t value) {
  if (!from || from != boundHost) return;
  if (Control* control = FindControl(from->GetTemplateClassId(), id)) control->SetValue(value);
}

// Looks for kind 0 only, so controls filed under a host's template class are reached through
// SetControlValueFrom instead.
void Window::SetControlValue(std::int32_t id, std::int64_t value) {
  if (Control* control = FindControl(0, id)) control->SetValue(value);
}

// A repeated notification stops at the flag, so the services hear of one focus gain until the flag
// is cleared.
void Window::OnFocusGot() {
  if (hasFocus) return;
  hasFocus = true;
  GetWindowServices().SetFocusWindow(this);
}

// The field is cleared before the control is told, so a capture the control takes again from its
// handler is not wiped out afterwards.
void Window::OnCaptureLost() {
  Control* holder = captureControl;
  captureControl = nullptr;
  if (holder) holder->OnCaptureLost();
}

void Window::OnSize(std::int32_t width, std::int32_t height) {
  ++sizeCount;
  PlaceHeader();
  StretchControls(width, height);
  AddRedrawFlags(kRedrawAll);
}

// While the border is being dragged only the stretched controls follow; the size count, header and
// redraw flags wait for OnSize.
void Window::OnSizing(std::int32_t width, std::int32_t height, std::int32_t, std::int32_t) {
  StretchControls(width, height);
}

void Window::StretchControls(std::int32_t width, std::int32_t height) {
  const std::int32_t header = GetHeaderHeight();
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) {
    Control* control = controls[i];
    if (!control->GetStretch()) continue;
    control->SetRect(control->GetMarginLeft() + 2, control->GetMarginTop() + header,
                     width - control->GetMarginRight() - 2, height - header - control->GetMarginBottom());
  }
}

void Window::OnSpaceMouseMotion(std::int32_t, const double (&)[6]) {}
void Window::OnSpaceMouseButton(std::int32_t) {}

// Flags add up across calls and are not cleared here. A call with 0 therefore repaints only if
// something is already pending, and without a host the flags stay for later. The source text is
// not used.
void Window::Redraw(String, std::int32_t flags) {
  redrawFlags |= flags;
  if (redrawFlags != 0 && host) host->RedrawNow();
}

// The bits are translated one by one because the two sets clash: MK_CONTROL is 8 but becomes 0x10,
// which is MK_MBUTTON on the Windows side. Left button with Shift, 0x05, gives 0x21. Bits not
// listed, such as the X buttons, are dropped.
std::int32_t ConvertMouseKeyFlags(std::uint32_t keys) {
  std::int32_t flags = 0;
  if (keys & MK_LBUTTON) flags |= 1;
  if (keys & MK_RBUTTON) flags |= 2;
  if (keys & MK_MBUTTON) flags |= 4;
  if (keys & MK_CONTROL) flags |= 0x10;
  if (keys & MK_SHIFT) flags |= 0x20;
  return flags;
}

}  // namespace QEL
