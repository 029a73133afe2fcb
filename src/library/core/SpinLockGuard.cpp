/*
 * Takes spin lock words by compare-exchange, pausing 1000 times between looks at a held word; a
 * thread that takes a word it already holds waits forever.
 */
#include "library/core/SpinLockGuard.h"

#include <immintrin.h>

namespace QEL {

void SpinLockGuard::Acquire(volatile LONG* lockWord) {
  while (InterlockedCompareExchange(lockWord, 1, 0) != 0)
    for (int i = 0; i < 1000; ++i) _mm_pause();
}

void SpinLockGuard::AcquireSignalling(volatile LONG* lockWord) {
  bool signalled = false;
  for (;;) {
    const LONG seen = ReadAcquire(lockWord);
    // Both 0 and 2 count as free here.
    if ((seen & ~2) != 0) {
      if (!signalled) {
        InterlockedOr(lockWord, 2);
        signalled = true;
      }
      for (int i = 0; i < 1000; ++i) _mm_pause();
      continue;
    }
    if (InterlockedCompareExchange(lockWord, 1, seen) == seen) return;
  }
}

}  // namespace QEL
