/*
 * Finds the drop clients under a screen point and passes the dragged source to them. List and
 * client point at each other, so whichever is destroyed first clears the link of the other. Both
 * queries go through Accepts, in the order of joining.
 */
#include "library/gui/DragDropClient.h"

#include "library/gui/Control.h"
#include "library/gui/Window.h"
#include "library/gui/WindowViewport.h"

namespace QEL {

DragDropClient::~DragDropClient() {
  if (list) list->Remove(this);
}

bool DragDropClient::Accepts(void* source, const PointInt& screenPoint) {
  if (!owner) return false;
  if (!owner->IsUnderPoint(screenPoint)) {
    WindowViewport* viewport = owner->GetViewport();
    if (!viewport || !viewport->IsUnderPoint(screenPoint)) return false;
  }
  if (control) {
    // A hidden control keeps its bindings but shows nothing to drop on.
    if (!control->IsVisible(false)) return false;
    // The control's rectangle is in client coordinates and is converted to the screen first. All
    // four edges count as inside.
    const RectInt& rect = control->GetRect();
    const PointInt topLeft = owner->ClientToScreen(PointInt{rect.left, rect.top});
    const PointInt bottomRight = owner->ClientToScreen(PointInt{rect.right, rect.bottom});
    if (screenPoint.x < topLeft.x || screenPoint.x > bottomRight.x || screenPoint.y < topLeft.y ||
        screenPoint.y > bottomRight.y) {
      return false;
    }
  }
  return CanDrop(source, screenPoint);
}

DragDropClientList::~DragDropClientList() {
  // Clears the back pointers, or a client destroyed later would call Remove on a dead list.
  for (std::int32_t i = 0; i < clients.GetCount(); ++i) clients[i]->list = nullptr;
}

// Joining again is a no-op and joining another list leaves the former one. The back pointer is set
// only when the array took the client.
void DragDropClientList::Add(DragDropClient* client) {
  if (!client || client->list == this) return;
  if (client->list) client->list->Remove(client);
  if (clients.Add(client)) client->list = this;
}

bool DragDropClientList::Remove(DragDropClient* client) {
  for (std::int32_t i = 0; i < clients.GetCount(); ++i) {
    if (clients[i] != client) continue;
    clients.RemoveAt(i);
    client->list = nullptr;
    return true;
  }
  return false;
}

bool DragDropClientList::CanDropAt(void* source, const PointInt& screenPoint) const {
  for (std::int32_t i = 0; i < clients.GetCount(); ++i) {
    if (clients[i]->Accepts(source, screenPoint)) return true;
  }
  return false;
}

void DragDropClientList::DropAt(void* source, const PointInt& screenPoint) const {
  for (std::int32_t i = 0; i < clients.GetCount(); ++i) {
    DragDropClient* client = clients[i];
    if (client->Accepts(source, screenPoint)) client->Drop(source, screenPoint);
  }
}

}  // namespace QEL
