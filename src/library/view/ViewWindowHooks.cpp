/*
 * Registers three functions with the window system, through which it can create 3D views, pass
 * them motion values and request raycast images.
 */
#include "library/view/ViewWindowHooks.h"

#include <new>

#include "library/gui/ViewWindowHooks.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

Control* CreateView(Window* owner, std::int32_t viewIndex) {
  auto* view = new (std::nothrow) ControlView3D(owner);
  // When the allocation fails, no index is set and the caller gets null.
  if (view) view->SetViewIndex(viewIndex);
  return view;
}

void SpaceMouseMotion(Control* control, std::int32_t mode, const double (&values)[6]) {
  if (auto* view = dynamic_cast<ControlView3D*>(control)) view->OnSpaceMouseMotion(mode, values);
}

bool WriteRaycastImage(Control* control, const String& path) {
  // Null or a control of another class gives null here, so the result is false.
  auto* view = dynamic_cast<ControlView3D*>(control);
  return view && view->WriteRaycastImage(path);
}

}  // namespace

void InstallViewWindowHooks() {
  ViewWindowHooks hooks;
  hooks.createView = CreateView;
  hooks.spaceMouseMotion = SpaceMouseMotion;
  hooks.writeRaycastImage = WriteRaycastImage;
  SetViewWindowHooks(hooks);
}

}  // namespace QEL
