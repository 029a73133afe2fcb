#pragma once
// The one way the program starts its own threads: through ThreadStartRoutine, which flushes
// denormals to zero on the new thread before its function runs, with 4 MiB stacks.
#include <cstdint>

#include "platform/win32/Types.h"

namespace QEL {

using ThreadFunction = void (*)(void* userData);

constexpr std::uint32_t kThreadStackSize = 0x400000;

// idealProcessor < 0 leaves the thread free to run anywhere; otherwise the thread is pinned
// to that processor. Null when the thread cannot be created.
HANDLE CreateWorkerThread(ThreadFunction function, void* userData, std::int32_t idealProcessor);
// Pins to the processor-th of all active processors, counted over the processor groups.
bool PinThreadToProcessor(HANDLE thread, std::int32_t processor);
// The name a debugger and the system's thread lists show.
void SetThreadName(DWORD threadId, const char* name);

}  // namespace QEL
