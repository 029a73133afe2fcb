#include "library/shading/PreviewThreads.h"

namespace QEL {

void ThreadPreview::OnIdle() { ++idleCount; }

void ThreadPreview::Stop() { ++stopCount; }

}  // namespace QEL
