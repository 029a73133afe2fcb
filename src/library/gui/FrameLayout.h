#pragma once
// The program's array of the main window's layout frames; it outlives the documents.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/FrameGroup.h"

namespace QEL {

class LayoutFrameArray {
 public:
  std::int32_t GetCount() const { return frames.GetCount(); }
  void Free() { frames.FreeStorage(); }

 private:
  Array<Frame*> frames;
};

}  // namespace QEL
