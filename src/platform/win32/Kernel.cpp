/*
 * Implements Win32 synchronization, timing and debugger-output calls over pthreads, C++ condition
 * variables, atomic builtins and Linux system calls. An event HANDLE is a KernelObject pointer:
 * CreateEventW allocates the object, SetEvent and ResetEvent narrow the pointer back to an event,
 * WaitForSingleObject goes through the virtual Wait, and CloseHandle deletes it. Handles are not
 * reference counted, so no thread may still be waiting on an event when it is closed. The thread
 * pseudo-handle is not an address and has to be filtered out before a handle is dereferenced.
 */
#include "platform/win32/Kernel.h"

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win32/KernelObject.h"
#include "platform/win32/Text.h"

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // A default mutex may deadlock when its owner locks it again; the recursive type counts entries,
  // and each one needs its own LeaveCriticalSection.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }
void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }
// pthread_mutex_trylock returns 0 on success, hence the comparison. The owning thread succeeds
// too, and then owes one more leave.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return pthread_mutex_trylock(&section->mutex) == 0; }
void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }

namespace {

// The mutex guards signalled, which is a flag and not a count: two Set calls before anyone waits
// on an auto-reset event let only one waiter through.
class EventObject final : public KernelObject {
 public:
  EventObject(bool manualReset, bool signalled) : manualReset(manualReset), signalled(signalled) {}

  void Set() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = true;
    // A manual-reset event stays signalled, so every waiter may go. An auto-reset signal is used
    // up by one waiter, so waking more would be pointless.
    if (manualReset)
      changed.notify_all();
    else
      changed.notify_one();
  }

  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = false;
  }

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(mutex);
    auto ready = [this] { return signalled; };
    // INFINITE is a marker, not a duration, so it must not reach wait_for. A timeout of 0 simply
    // polls: the predicate is tested and the call returns. The predicate also absorbs spurious
    // wakeups.
    if (milliseconds == INFINITE)
      changed.wait(lock, ready);
    else if (!changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
      return WAIT_TIMEOUT;
    // Consumed under the same lock that saw the signal, so two waiters cannot both take it.
    if (!manualReset) signalled = false;
    return WAIT_OBJECT_0;
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  const bool manualReset;
  bool signalled;
};

}  // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR) {
  // The cast to KernelObject* comes before the conversion to HANDLE because FromHandle casts
  // straight back to that type.
  return static_cast<KernelObject*>(new EventObject(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  // A handle to another kind of kernel object gives null here, and the call returns FALSE.
  auto* object = dynamic_cast<EventObject*>(KernelObject::FromHandle(event));
  if (!object) return FALSE;
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto* object = dynamic_cast<EventObject*>(KernelObject::FromHandle(event));
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (!handle || handle == GetCurrentThread()) return WAIT_FAILED;
  return KernelObject::FromHandle(handle)->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
  if (!handle) return FALSE;
  if (handle == GetCurrentThread()) return TRUE;
  delete KernelObject::FromHandle(handle);
  return TRUE;
}

// Increment and decrement return the new value, while the ExchangeAdd forms return the old one:
// with 5 in the target, InterlockedIncrement returns 6 but InterlockedExchangeAdd of 1 returns 5.
LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  // On a mismatch the builtin writes the current value into comparand; on a match comparand
  // already equals it. Either way the old value is returned: target 7 with comparand 5 stays 7 and
  // returns 7.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
LONG InterlockedOr(volatile LONG* target, LONG value) { return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST); }
LONG ReadAcquire(const volatile LONG* source) { return __atomic_load_n(source, __ATOMIC_ACQUIRE); }
LONGLONG InterlockedIncrement64(volatile LONGLONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONGLONG InterlockedDecrement64(volatile LONGLONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* target, LONGLONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONGLONG InterlockedCompareExchange64(volatile LONGLONG* target, LONGLONG exchange, LONGLONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
void* InterlockedExchangePointer(void* volatile* target, void* value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // nanosleep needs the nanoseconds below one billion, so 1500 ms becomes 1 s and 500000000 ns.
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the remaining time back into wait, so the loop sleeps only for
  // what is left.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

ULONGLONG GetTickCount64() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

// Truncation to 32 bits wraps about every 49.7 days; unsigned subtraction of two readings still
// gives the right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  // Must match the nanosecond unit of QueryPerformanceCounter, so that count divided by frequency
  // gives seconds.
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}

void GetLocalTime(SYSTEMTIME* time) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // tm_sec can be 60 in a leap second, which is outside the 0 to 59 range of SYSTEMTIME.
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

void OutputDebugStringA(LPCSTR text) {
  if (text) std::fputs(text, stderr);
}

namespace {

// Atomic because the recorder may be changed while other threads are writing debugger text.
std::atomic<DebugOutputRecorder> debugOutputRecorder{nullptr};

}  // namespace

void SetDebugOutputRecorder(DebugOutputRecorder recorder) { debugOutputRecorder.store(recorder); }

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  std::fputs(Utf16ToUtf8(text).c_str(), stderr);
  // Loaded once, so the pointer tested is the pointer called even if the recorder is cleared in
  // between.
  if (DebugOutputRecorder recorder = debugOutputRecorder.load()) recorder(text);
}

BOOL IsDebuggerPresent() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return FALSE;
  char line[256];
  BOOL traced = FALSE;
  while (std::fgets(line, sizeof line, status)) {
    // The kernel reports the tracing process here, and 0 when there is none. The number starts
    // after the 10 characters of the label, and atoi skips the tab before it.
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      traced = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return traced;
}

void DebugBreak() { raise(SIGTRAP); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
