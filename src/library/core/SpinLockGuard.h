#pragma once
// Releases a spin lock word (0 free, 1 held) when the scope ends, however it ends.
#include "platform/win32/Kernel.h"

namespace QEL {

class SpinLockGuard {
 public:
  // Spins until the word changes from 0 to 1.
  static void Acquire(volatile LONG* lockWord);
  // For words whose bit 1 tells the holder that another thread waits: takes the word from
  // 0 or 2 to 1, and a waiter sets bit 1 once before it spins.
  static void AcquireSignalling(volatile LONG* lockWord);

  explicit SpinLockGuard(volatile LONG* lockWord) : lockWord(lockWord) {}
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;
  ~SpinLockGuard() {
    if (lockWord) InterlockedExchange(lockWord, 0);
  }

 private:
  volatile LONG* lockWord;
};

}  // namespace QEL
