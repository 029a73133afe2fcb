#pragma once
// Kernel services: critical sections, events, interlocked operations, sleeping, the
// high-resolution counter, local time and debugger output, with Win32 semantics.
#include <pthread.h>

#include "platform/win32/Types.h"

// Recursive, as on Windows: the owning thread may enter again.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Events are kernel objects: waited on with WaitForSingleObject, released with CloseHandle.
HANDLE CreateEventW(void* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
// The pseudo-handle of the calling thread (threads themselves are in Threads.h): closing
// it does nothing, waiting on it fails.
HANDLE GetCurrentThread();

LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
// Returns the value before the OR.
LONG InterlockedOr(volatile LONG* target, LONG value);
// An atomic read: the writes another thread made before its interlocked store of the value
// are seen after it.
LONG ReadAcquire(const volatile LONG* source);
LONGLONG InterlockedIncrement64(volatile LONGLONG* target);
LONGLONG InterlockedDecrement64(volatile LONGLONG* target);
LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* target, LONGLONG value);
LONGLONG InterlockedCompareExchange64(volatile LONGLONG* target, LONGLONG exchange, LONGLONG comparand);
void* InterlockedExchangePointer(void* volatile* target, void* value);
void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand);

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Monotonic; the frequency is fixed for the life of the process.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

void GetLocalTime(SYSTEMTIME* time);

// Debugger output goes to standard error (which a debugger shows as well).
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
// Tests see each wide debugger text as well; null stops the recording. The recorder runs on
// the writing thread and must be safe to call from any thread.
using DebugOutputRecorder = void (*)(LPCWSTR text);
void SetDebugOutputRecorder(DebugOutputRecorder recorder);
BOOL IsDebuggerPresent();
void DebugBreak();

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
