/*
 * Hosts the render settings panel in a single group that fills the client area. The constructor
 * and the rebuild messages both go through BuildContent, which replaces the group and has the
 * properties object fill it, while update messages only redraw and a resize places the group
 * again.
 */
#include "application/WindowRenderSetup.h"

#include <new>

#include "library/core/Messages.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"

namespace QEL {

WindowRenderSetup::WindowRenderSetup() {
  SetTitle(GetString(kTitleStringId));
  SetSizeLimits(kMinWidth, kMinHeight, kMaxWidth, -1);
  BuildContent(false);
}

WindowRenderSetup::~WindowRenderSetup() { SetHost(nullptr); }

// The scroll offsets are read first because the group that holds them is removed before its
// replacement is made. The constructor passes false and returns before the OnWindowCreated calls;
// a rebuild makes them and only then scrolls.
void WindowRenderSetup::BuildContent(bool keepScroll) {
  const std::int32_t scrollX = keepScroll && group ? group->GetScrollX() : 0;
  const std::int32_t scrollY = keepScroll && group ? group->GetScrollY() : 0;
  RemoveControls(true);
  group = new (std::nothrow) ControlGroup(this);
  if (!group) return;
  AddControl(group);
  PlaceGroup();
  delete properties.BuildDialog(this, group);
  SetHost(&properties);
  if (!keepScroll) return;
  for (std::int32_t i = 0; i < GetControlCount(); ++i) GetControl(i)->OnWindowCreated(this);
  group->ScrollHorizontal(scrollX, false);
  group->ScrollVertical(scrollY, false);
}

void WindowRenderSetup::PlaceGroup() {
  if (!group) return;
  const RectInt area = GetClientArea();
  // A client area from 0 to 520 puts the group at 2 with width 516.
  group->SetRect(area.left + 2, area.top + 2, area.right - area.left - 4, area.bottom - area.top - 4);
}

void WindowRenderSetup::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_WINDOW_RENDER_SETUP_REBUILD:
      BuildContent(true);
      PlaceGroup();
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_WINDOW_RENDER_SETUP_UPDATE:
      Redraw(u"WindowRenderSetup::MessageHandler", 16);
      break;
    default:
      break;
  }
}

void WindowRenderSetup::OnSize(std::int32_t width, std::int32_t height) {
  Window::OnSize(width, height);
  PlaceGroup();
}

}  // namespace QEL
