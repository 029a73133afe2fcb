#pragma once
// What a drag carries to the drop clients: the dragged document objects (not owned), in the
// order the source listed them, and the client of the control they come from.
#include "library/core/Array.h"

namespace QEL {

class DragDropClient;

struct DragSource {
  Array<void*> objects;
  DragDropClient* client = nullptr;
};

}  // namespace QEL
