#pragma once
// What a view window asks of the 3D view it hosts. The 3D views live in a library above the
// window system, so that library fills these hooks at start-up; until then a view window
// hosts no view.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class Control;
class Window;

struct ViewWindowHooks {
  // A new 3D view control of the window over the current document's view at the index; the
  // window adds it to its controls. Null when it cannot be made.
  Control* (*createView)(Window* owner, std::int32_t viewIndex) = nullptr;
  // The filtered six values of a 3-D mouse event for the view.
  void (*spaceMouseMotion)(Control* view, std::int32_t mode, const double (&values)[6]) = nullptr;
  // False when the ray-cast image of the view could not be made or written.
  bool (*writeRaycastImage)(Control* view, const String& path) = nullptr;
};

void SetViewWindowHooks(const ViewWindowHooks& hooks);
const ViewWindowHooks& GetViewWindowHooks();

}  // namespace QEL
