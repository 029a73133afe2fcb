#pragma once
// What a drag carries to the drop clients: the dragged document objects, which the drag only
// refers to, and the drop client of the control the drag started in. Drop clients receive it
// as their source.
#include <cstdint>

#include "library/core/Array.h"

namespace QEL {

class BaseClass;
class DragDropClient;

struct DragSource {
  Array<BaseClass*> objects;
  DragDropClient* client = nullptr;

  // The object of a drag of exactly one object; null for any other count.
  BaseClass* GetSingleObject() const { return objects.GetCount() == 1 ? objects[0] : nullptr; }
  // A drop client's source as a drag source; clients of the toolkit's drags get nothing else.
  static DragSource* From(void* source) { return static_cast<DragSource*>(source); }
};

}  // namespace QEL
