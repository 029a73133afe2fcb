/*
 * Keeps a borrowed pointer to the view services, which must outlive their attachment; attaching
 * returns the previous pointer for later restoring.
 */
#include "library/gui/ViewWindowServices.h"

namespace QEL {

namespace {

const ViewWindowServices* attached = nullptr;

}  // namespace

const ViewWindowServices* GetViewWindowServices() { return attached; }

const ViewWindowServices* AttachViewWindowServices(const ViewWindowServices* services) {
  const ViewWindowServices* previous = attached;
  attached = services;
  return previous;
}

}  // namespace QEL
