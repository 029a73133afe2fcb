/*
 * Shows the controls of the current tool and keeps them in step with it. UpdateAttributes is the
 * one place that builds them: the constructor calls it once the native window is created, and the
 * rebuild messages call it again. Update messages keep the existing group and only let the tool
 * refresh its values. The member panel points to that group and is null when there is no tool or
 * the panel is lost, so it is tested before use. The menu bar is made once, from the id tables,
 * and its enabled and checked states are asked of the command handler first.
 */
#include "application/windows/WindowManagerTools.h"

#include <new>

#include "application/CommandHandler.h"
#include "application/Shortcut.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/DocumentInterface.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/MenuData.h"
#include "library/tools/Tool.h"
#include "platform/mfc/Wnd.h"

namespace QEL {

namespace {

// 0: a separator.
constexpr std::int32_t kToolEntries[] = {0x2000, 0x2010, 0x2020, 0x2030, 0x2040, 0, 0x2021, 0, 0x2050, 0x2051, 0,
                                         0x2060, 0x2061, 0x2062, 0, 0x2080, 0x2081, 0x2082, 0x2083, 0x2084,
                                         0x2085, 0x2086, 0x2087};
constexpr std::int32_t kModeEntries[] = {0x2800, 0x2801, 0x2802, 0x2803, 0, 0x2810, 0x2830};
constexpr std::int32_t kSnapEntries[] = {0x2910, 0x2911, 0x2912, 0x2913, 0,      0x2920, 0x2921, 0x2922,
                                         0x2923, 0x2924, 0,      0x2930, 0x2931, 0x2932, 0x2933};

// N is deduced from the table, so entries can be added without keeping a count. An id of 0 becomes
// a separator and can therefore not stand for a command.
template <std::size_t N>
void AddEntries(MenuData* root, std::int32_t titleId, const std::int32_t (&entries)[N]) {
  MenuData* menu = MenuData::AddSubMenuById(root, WindowManagerTools::kClassId, titleId, -1);
  for (std::int32_t id : entries) {
    if (id == 0) {
      MenuData::AddSeparator(menu);
    } else {
      MenuData::AddItemById(menu, WindowManagerTools::kClassId, id, 0);
    }
  }
}

}  // namespace

// Limits and menu are set before the native window is created, the panel after it, because
// UpdateAttributes lays the group out in the client area. The redraw argument has no effect on a
// child of a frame.
WindowManagerTools::WindowManagerTools(Frame* parentFrame, bool redraw) : Window(parentFrame) {
  title = GetString(kTitleId);
  SetSizeLimits(200, 170, -1, -1);
  SetMenuData(BuildMenuBar(), kMenuBarValue, false);
  if (parentFrame) {
    CreateChild(parentFrame, RectInt{0, 0, 40, 40}, kClassId, true, true);
  } else {
    SetHasTitleBar(false);
    CreateTopLevel(kPlaceInWorkArea, title, RectInt{0, 0, 640, 480}, kClassId, true, false);
    if (redraw) Redraw(u"WindowManagerTools", kRedrawAll);
  }
  UpdateAttributes(false);
  RegisterOpenWindow(this);
}

WindowManagerTools::~WindowManagerTools() {
  UnregisterOpenWindow(this);
  SetHost(nullptr);
}

// A constructor cannot return failure, so the native handle is what tells whether the copy
// succeeded; a copy without one is deleted and null returned.
Window* WindowManagerTools::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowManagerTools(parentFrame, false);
  if (!copy || !copy->GetNativeWindow() || !copy->GetNativeWindow()->m_hWnd) {
    delete copy;
    return nullptr;
  }
  if (parentFrame) return copy;
  CWnd* own = GetNativeWindow();
  RECT rect{};
  // Width and height are differences of screen edges: a window from 100,50 to 740,530 gives a copy
  // at 180,130 of 640 by 480. If the rectangle cannot be read, the copy stays where its
  // constructor put it.
  if (own && own->m_hWnd && ::GetWindowRect(own->m_hWnd, &rect)) {
    copy->GetNativeWindow()->SetWindowPos(nullptr, rect.left + 80, rect.top + 80, rect.right - rect.left,
                                          rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return copy;
}

Tool* WindowManagerTools::GetCurrentTool() {
  Document* document = Services().GetCurrentDocument();
  ManagerTool* tools = document ? document->GetToolManager() : nullptr;
  return tools ? tools->GetCurrentTool() : nullptr;
}

MenuData* WindowManagerTools::BuildMenuBar() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  AddEntries(root, 0x210, kToolEntries);
  AddEntries(root, 0x220, kModeEntries);
  AddEntries(root, 0x230, kSnapEntries);
  return root;
}

// Builds the panel from nothing instead of altering it. The pointer is cleared right after the old
// controls are removed, so the path without a tool, or a failed allocation, leaves it null.
void WindowManagerTools::UpdateAttributes(bool redraw) {
  Tool* tool = GetCurrentTool();
  const RectInt area = GetClientArea();
  RemovePanelControls();
  panel = nullptr;
  if (!tool) {
    SetTitle(GetString(kTitleId));
    SetHost(nullptr);
  } else {
    SetTitle(GetString(kTitleId) + u" - " + tool->GetToolName());
    WindowHost* host = tool;
    SetObjectId(tool->GetObjectId());
    SetHost(host);
    if (auto* group = new (std::nothrow) ControlGroup(this)) {
      group->SetGroupKind(ControlGroup::kKindRoot);
      group->SetStretch(true);
      panel = group;
      // The dialog is needed only while the group is being filled, so it is deleted at once; the
      // group stays.
      if (host) delete host->BuildDialog(this, group);
      group->Bind(nullptr, nullptr, kPanelId, 0, 0);
      // A client area of 300 by 400 at 0,0 gives a group at 2,2 of 298 by 398.
      group->SetRect(area.left + 2, area.top + 2, area.right - area.left - 2, area.bottom - area.top - 2);
      AddControl(group);
      SetPanelFocusControl(group);
      InitControls();
    }
  }
  if (redraw) Redraw(u"WindowManagerTools::UpdateAttributes", kRedrawAll);
}

// Clearing the pointer first makes later update messages skip the refresh.
void WindowManagerTools::OnHostPanelLost() {
  panel = nullptr;
  Window::OnHostPanelLost();
}

void WindowManagerTools::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_MANAGER_TOOLS_REBUILD:
      UpdateAttributes(true);
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_MANAGER_TOOLS_UPDATE:
      // Sent on every step of a tool's drag: only a panel whose shown values changed paints
      // again.
      if (Tool* tool = GetCurrentTool()) tool->UpdatePanel(this);
      if (panel && panel->Refresh()) Redraw(u"WindowManagerTools::MessageHandler", 0);
      break;
    default:
      break;
  }
}

// Both must agree: a no from the command handler ends the test before the base class is asked.
bool WindowManagerTools::IsCommandEnabled(std::int32_t commandId) {
  return CommandHandler::IsCommandEnabled(commandId, true) && Window::IsCommandEnabled(commandId);
}

// A yes from the command handler is enough. Otherwise only the title bar command is answered here,
// from the window's own state.
bool WindowManagerTools::IsCommandChecked(std::int32_t commandId) {
  if (CommandHandler::IsCommandChecked(commandId, false)) return true;
  if (commandId == kCommandToggleTitleBar) return HasTitleBar();
  return false;
}

}  // namespace QEL
