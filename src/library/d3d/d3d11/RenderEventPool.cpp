/*
 * Keeps one file-local count that can be read and set back to zero.
 */
#include "library/d3d/d3d11/RenderEventPool.h"

namespace QEL {

namespace {

std::int32_t pooled = 0;

}  // namespace

std::int32_t GetRenderEventPoolCount() { return pooled; }

void EmptyRenderEventPool() { pooled = 0; }

}  // namespace QEL
