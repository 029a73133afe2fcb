/*
 * Sets up and runs modal picker windows and gives derived pickers helpers for filling them with
 * controls. RunModalLoop makes the native window on demand before it enters the base class's loop.
 * FocusReturn is constructed before the picker takes the focus, and its Restore is called after
 * the run.
 */
#include "library/gui/WindowPicker.h"

#include <new>

#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/WindowServices.h"
#include "platform/win32/ui/User.h"

namespace QEL {

WindowPicker::FocusReturn::FocusReturn() : window(GetWindowServices().GetFocusWindow()), handle(nullptr) {
  if (window && window->GetHostWindow()) handle = window->GetHostWindow()->m_hWnd;
}

void WindowPicker::FocusReturn::Restore(const char16_t* source) const {
  // The handle is tested before window is touched, since the window object may have been destroyed
  // during the run.
  if (!handle || !IsWindow(handle)) return;
  window->OnFocusGot();
  window->Redraw(source, kRedrawAll);
}

WindowPicker::WindowPicker(const SizeInt& size, std::int32_t maxWidth) : modalSize(size) {
  SetHasTitleBar(false);
  SetHasMenuRow(false);
  SetSizeLimits(320, 320, maxWidth, -1);
}

std::int32_t WindowPicker::RunModalLoop() {
  const bool created = GetHostWindow() && GetHostWindow()->m_hWnd;
  // A failed creation counts as a cancel, so callers need no separate error case.
  if (!created && !CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{0, 0, modalSize.cx, modalSize.cy},
                                  GetClassId(), false, true))
    return kResultCancel;
  return Window::RunModalLoop();
}

void WindowPicker::AddControl(Control* control, std::int32_t width, std::int32_t height, Data* value,
                              std::int32_t id, std::int32_t layer) {
  control->Bind(nullptr, value, id, -1, GetClassId());
  control->Create(0, 0, width, height, layer);
  Window::AddControl(control);
}

ControlGroup* WindowPicker::AddRoot(std::int32_t kind) {
  auto* root = new ControlGroup(this);
  root->SetGroupKind(kind);
  root->Bind(nullptr, nullptr, kRootId, -1, GetClassId());
  root->Create(0, 0, 100, 100, 0);
  Window::AddControl(root);
  SetDefaultControl(root);
  return root;
}

void WindowPicker::SendRebuild(Control* list) {
  ListNotification rebuild;
  rebuild.code = ListNotification::kRebuild;
  // The notification travels as an address in an integer and lives on this stack frame, so it is
  // valid only during the call.
  list->SetValue(reinterpret_cast<std::int64_t>(&rebuild));
}

void WindowPicker::AddListColumn(ControlList* list, const char16_t* caption, std::int32_t width) {
  auto* column = new (std::nothrow) ListColumn(caption, width);
  // A refused column still belongs to this function and is deleted here.
  if (column && !list->AddColumn(column)) delete column;
}

}  // namespace QEL
