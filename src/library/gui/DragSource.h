#pragma once
// What a drag carries to the drop clients: the dragged document objects (not owned), in the
// order the source listed them, and the client of the control they come from.
#include "library/core/Array.h"

namespace QEL {

class DragDropClient;

struct DragSource {
  Array<void*> objects;
  DragDropClient* client = nullptr;

  // The object of a drag of exactly one object; null for any other count.
  void* GetSingleObject() const { return objects.GetCount() == 1 ? objects[0] : nullptr; }
  // A drop client's source as a drag source; the toolkit's drags hand nothing else.
  static DragSource* From(void* source) { return static_cast<DragSource*>(source); }
};

}  // namespace QEL
