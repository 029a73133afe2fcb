#include "library/gui/WindowServices.h"

#include "library/gui/FrameGroup.h"

namespace QEL {

namespace {

class NoWindowServices final : public WindowServices {};

const NoWindowServices noServices;
const WindowServices* attached = nullptr;

}  // namespace

void WindowServices::AddDockItem(DockItem* item) const { delete item; }

const WindowServices& GetWindowServices() { return attached ? *attached : noServices; }

const WindowServices* AttachWindowServices(const WindowServices* services) {
  const WindowServices* previous = attached;
  attached = services;
  return previous;
}

}  // namespace QEL
