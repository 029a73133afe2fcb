/*
 * Shows a window whose controls the current document lays out, and replaces them in place when a
 * rebuild message arrives. The constructor builds the controls before it creates the window. Each
 * build also makes the document the window's host, which the destructor clears again. The panel
 * pointer is null whenever no group stands behind it, and the scroll restoring relies on that.
 */
#include "application/windows/WindowProjectSettings.h"

#include <new>

#include "application/Shortcut.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"

namespace QEL {

WindowProjectSettings::WindowProjectSettings() {
  title = GetString(kTitleId);
  SetHasTitleBar(false);
  SetSizeLimits(320, 320, 640, -1);
  BuildControls(false);
  CreateTopLevel(kPlaceInWorkArea, title, RectInt{100, 100, 620, 800}, kClassId, false, false);
  RegisterOpenWindow(this);
}

WindowProjectSettings::~WindowProjectSettings() {
  UnregisterOpenWindow(this);
  SetHost(nullptr);
}

void WindowProjectSettings::BuildControls(bool rebuild) {
  const bool keep = rebuild && panel;
  const RectInt area = keep ? GetClientArea() : RectInt{0, 0, 256, 256};
  // Read before the controls are removed, as the old panel holds the position. A first build
  // starts at 0, 0.
  const std::int32_t scrollX = keep ? panel->GetScrollX() : 0;
  const std::int32_t scrollY = keep ? panel->GetScrollY() : 0;
  RemoveControls(false);
  GetSelectedControls().Clear();
  panel = nullptr;
  Document* document = Services().GetCurrentDocument();
  auto* group = new (std::nothrow) ControlGroup(this);
  if (group) {
    group->SetStretch(true);
    group->SetGroupKind(ControlGroup::kKindRoot);
    panel = group;
    // The object BuildDialog returns is owned here and deleted at once. Without a document the
    // group stays empty.
    if (document) delete document->BuildDialog(this, group);
    group->SetRect(area.left + 2, area.top + 2, area.right - area.left - 2, area.bottom - area.top - 2);
    AddControl(group);
    SetPanelFocusControl(group);
    // The first build runs before the window is created, so this part is for rebuilds.
    if (rebuild) {
      InitControls();
      group->ScrollHorizontal(scrollX, false);
      group->ScrollVertical(scrollY, false);
    }
  }
  SetHost(document);
}

void WindowProjectSettings::OnHostPanelLost() {
  panel = nullptr;
  Window::OnHostPanelLost();
}

void WindowProjectSettings::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_WINDOW_PROJECT_SETTINGS_REBUILD:
      BuildControls(true);
      Relayout();
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_WINDOW_PROJECT_SETTINGS_UPDATE:
      Redraw(u"WindowProjectSettings::MessageHandler", 16);
      break;
    default:
      break;
  }
}

}  // namespace QEL
