/*
 * Holds the services the views query as a borrowed pointer that is never deleted here, so an
 * attached object must outlive its use.
 */
#include "library/view/ViewServices.h"

namespace QEL {

namespace {

class DefaultViewServices final : public ViewServices {};

const DefaultViewServices defaults;
const ViewServices* attached = nullptr;

}  // namespace

const ViewServices& GetViewServices() { return attached ? *attached : defaults; }

const ViewServices* AttachViewServices(const ViewServices* services) {
  const ViewServices* previous = attached;
  attached = services;
  return previous;
}

}  // namespace QEL
