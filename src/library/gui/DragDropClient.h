#pragma once
// A drop target of drag and drop. The program-wide list of them is created empty at
// start-up and freed at shut-down; the windows that accept drops join it.
#include "library/core/List.h"

namespace QEL {

class DragDropClient {
 public:
  virtual ~DragDropClient() = default;
};

using DragDropClientList = ListPtr<DragDropClient>;

}  // namespace QEL
