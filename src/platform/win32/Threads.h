#pragma once
// Threads with Windows semantics: a CreateThread handle is a kernel object that
// WaitForSingleObject joins and CloseHandle releases (the thread runs on when its handle is
// closed early). Processor numbers index the CPUs the calling thread may run on, in
// ascending order, in groups of 64 as Windows forms them; a mask bit b of group g is that
// list's CPU g * 64 + b.
#include <cstdint>

#include "platform/win32/Kernel.h"

using SIZE_T = std::size_t;
using DWORD_PTR = std::uintptr_t;
using KAFFINITY = std::uint64_t;
using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;
constexpr WORD ALL_PROCESSOR_GROUPS = 0xFFFF;
constexpr DWORD MAXIMUM_PROCESSORS = 64;

struct GROUP_AFFINITY {
  KAFFINITY Mask;
  WORD Group;
  WORD Reserved[3];
};

// stackSize 0 takes the default stack; creationFlags other than
// STACK_SIZE_PARAM_IS_A_RESERVATION are refused. Null when the thread cannot be made.
HANDLE CreateThread(void* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId);

WORD GetActiveProcessorGroupCount();
// ALL_PROCESSOR_GROUPS counts every group; 0 for a group that does not exist.
DWORD GetActiveProcessorCount(WORD groupNumber);
// Both return the previous affinity, or 0 (FALSE) when the mask names no CPU of the group.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
BOOL SetThreadGroupAffinity(HANDLE thread, const GROUP_AFFINITY* affinity, GROUP_AFFINITY* previous);
// A scheduling hint without effect on Linux; returns the previous ideal processor, or
// 0xFFFFFFFF for a processor number of MAXIMUM_PROCESSORS or more.
DWORD SetThreadIdealProcessor(HANDLE thread, DWORD idealProcessor);

constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD STILL_ACTIVE = 259;
// A handle of the process with the id, waited on as its end and released with CloseHandle;
// null only when no process has the id.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE while the process runs; the exit code of another program's process cannot be
// learnt here, so it reads 0 once the process has ended.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// Linux keeps at most 15 bytes of a thread name; longer names are cut at a character boundary.
HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description);

// The Windows C runtime's rand and srand: one generator per thread, seeded with 1 on every
// new thread, state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF. Named apart
// from the C library's own rand, which keeps one shared generator of another sequence.
int CrtRand();
void CrtSrand(UINT seed);
