#include "library/core/SpinLockGuard.h"

#include <immintrin.h>

namespace QEL {

void SpinLockGuard::Acquire(volatile LONG* lockWord) {
  while (InterlockedCompareExchange(lockWord, 1, 0) != 0)
    for (int i = 0; i < 1000; ++i) _mm_pause();
}

}  // namespace QEL
