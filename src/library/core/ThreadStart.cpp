/*
 * Starts worker threads that flush denormals, pins threads to processors and names the calling
 * thread. CreateWorkerThread passes the function and its argument in a heap record, which
 * ThreadStartRoutine uses and then deletes. Pinning follows creation, so the function may already
 * be running when it takes effect.
 */
#include "library/core/ThreadStart.h"

#include <xmmintrin.h>

#include <new>
#include <string>

#include "platform/win32/Threads.h"

namespace QEL {

namespace {

constexpr unsigned kFlushToZeroAndDenormalsAreZero = 0x8040;

struct ThreadStartRecord {
  ThreadFunction function;
  void* userData;
};

DWORD ThreadStartRoutine(void* parameter) {
  // MXCSR belongs to each thread, so it is set here on the new one; the OR keeps the rounding mode
  // and exception masks.
  _mm_setcsr(_mm_getcsr() | kFlushToZeroAndDenormalsAreZero);
  auto* record = static_cast<ThreadStartRecord*>(parameter);
  record->function(record->userData);
  delete record;
  return 0;
}

}  // namespace

HANDLE CreateWorkerThread(ThreadFunction function, void* userData, std::int32_t idealProcessor) {
  auto* record = new (std::nothrow) ThreadStartRecord{function, userData};
  if (!record) return nullptr;
  HANDLE thread =
      CreateThread(nullptr, kThreadStackSize, ThreadStartRoutine, record, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  // Without a thread the routine never runs, so the record is still owned here.
  if (!thread) {
    delete record;
    return nullptr;
  }
  if (idealProcessor >= 0) PinThreadToProcessor(thread, idealProcessor);
  return thread;
}

bool PinThreadToProcessor(HANDLE thread, std::int32_t processor) {
  // Machines with more than 64 processors split them into groups; a mask reaches one group.
  const WORD groups = GetActiveProcessorGroupCount();
  DWORD first = 0;
  for (WORD group = 0; group < groups; ++group) {
    const DWORD count = GetActiveProcessorCount(group);
    // With groups of 64 and 32, processor 70 fails 70 < 64, then passes 70 < 96 as index 6 of
    // group 1. A negative number becomes huge and matches no group.
    if (static_cast<DWORD>(processor) < first + count) {
      const DWORD index = static_cast<DWORD>(processor) - first;
      const GROUP_AFFINITY affinity = {KAFFINITY{1} << index, group, {0, 0, 0}};
      if (!SetThreadGroupAffinity(thread, &affinity, nullptr)) return false;
      SetThreadIdealProcessor(thread, index);
      return true;
    }
    first += count;
  }
  return false;
}

void SetThreadName(DWORD threadId, const char* name) {
  // Only a thread's own name can be set here; every caller names itself.
  if (!name || threadId != GetCurrentThreadId()) return;
  std::u16string wide;
  // Going through unsigned char keeps byte 0xE9 as 0x00E9 instead of sign-extending it to 0xFFE9.
  for (const char* c = name; *c; ++c) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  SetThreadDescription(GetCurrentThread(), wide.c_str());
}

}  // namespace QEL
