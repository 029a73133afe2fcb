#pragma once
// The toolkit's own drag and drop: a control that accepts dropped objects embeds a client
// and registers it in the program-wide list; a control that drags something asks the list
// whether a client accepts it at the mouse position and finally drops it there. The list
// does not own its clients: a client leaves the list it joined when it is destroyed, with
// the control that embeds it.
#include "library/core/Array.h"
#include "library/core/Rect.h"

namespace QEL {

class Control;
class DragDropClientList;
class Window;

class DragDropClient {
 public:
  DragDropClient(Window* ownerWindow, Control* ownerControl) : owner(ownerWindow), control(ownerControl) {}
  DragDropClient(const DragDropClient&) = delete;
  DragDropClient& operator=(const DragDropClient&) = delete;
  virtual ~DragDropClient();

  // The source is the dragged objects followed by the source control's client; the point
  // is on the screen.
  virtual bool CanDrop(void* source, const PointInt& screenPoint) = 0;
  virtual void Drop(void* source, const PointInt& screenPoint) = 0;

  Window* GetOwner() const { return owner; }
  Control* GetControl() const { return control; }
  // Whether this client takes the source at the point: its window is the one under the
  // point (or its viewport is), its control is visible and holds the point, and it agrees.
  bool Accepts(void* source, const PointInt& screenPoint);

 private:
  friend class DragDropClientList;

  Window* owner;
  Control* control;
  DragDropClientList* list = nullptr;
};

class DragDropClientList {
 public:
  DragDropClientList() = default;
  DragDropClientList(const DragDropClientList&) = delete;
  DragDropClientList& operator=(const DragDropClientList&) = delete;
  // The clients still listed are let go, not deleted.
  ~DragDropClientList();

  // A client is in one list at a time.
  void Add(DragDropClient* client);
  bool Remove(DragDropClient* client);
  std::int32_t GetCount() const { return clients.GetCount(); }

  // The first client in list order that accepts ends the search.
  bool CanDropAt(void* source, const PointInt& screenPoint) const;
  // Every client that accepts receives the drop.
  void DropAt(void* source, const PointInt& screenPoint) const;

 private:
  Array<DragDropClient*> clients;
};

}  // namespace QEL
