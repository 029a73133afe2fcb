#pragma once
// The program-wide static objects: they exist before the entry point runs and are
// destroyed after it returns, in the reverse order of their creation.
#include <cstdint>

namespace QEL {

constexpr std::int32_t kRandomTableSize = 32768;

// 32768 draws of the runtime generator seeded with 11321, each over 32767. Nothing reads
// them; drawing them puts the main thread's generator at its fixed start for later calls.
const double* GetRandomTable();
// The window message id of the SpaceMouse driver, "SpaceWareMessage00".
std::uint32_t GetSpaceMouseMessage();

}  // namespace QEL
