#pragma once
// The pool of render events that the views reuse from frame to frame; it outlives the
// documents and is emptied at the end of shut-down.
#include <cstdint>

namespace QEL {

std::int32_t GetRenderEventPoolCount();
void EmptyRenderEventPool();

}  // namespace QEL
