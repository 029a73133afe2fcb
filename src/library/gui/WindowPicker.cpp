#include "library/gui/WindowPicker.h"

#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/WindowServices.h"
#include "platform/win32/ui/User.h"

namespace QEL {

WindowPicker::FocusReturn::FocusReturn() : window(GetWindowServices().GetFocusWindow()), handle(nullptr) {
  if (window && window->GetHostWindow()) handle = window->GetHostWindow()->m_hWnd;
}

void WindowPicker::FocusReturn::Restore(const char16_t* source) const {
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
  if (!created && !CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{0, 0, modalSize.cx, modalSize.cy},
                                  GetClassId(), false, true))
    return kResultCancel;
  return Window::RunModalLoop();
}

void WindowPicker::AddControl(Control* control, std::int32_t width, std::int32_t height, Data* value,
                              std::int32_t id) {
  control->Bind(nullptr, value, id, -1, GetClassId());
  control->Create(0, 0, width, height, 1);
  Window::AddControl(control);
}

ControlGroup* WindowPicker::AddRoot() {
  auto* root = new ControlGroup(this);
  root->Bind(nullptr, nullptr, kRootId, -1, GetClassId());
  root->Create(0, 0, 100, 100, 0);
  Window::AddControl(root);
  SetDefaultControl(root);
  return root;
}

}  // namespace QEL
