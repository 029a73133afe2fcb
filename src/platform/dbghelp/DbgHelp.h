#pragma once
// The crash-dump subset: a minidump of the current process in the published minidump
// layout (header, system information, exception, the faulting thread with its registers
// and stack, the memory list and the mapped modules), which minidump readers accept.
#include "platform/win32/Exceptions.h"
#include "platform/win32/Types.h"

enum MINIDUMP_TYPE : DWORD {
  MiniDumpNormal = 0,
};

struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  EXCEPTION_POINTERS* ExceptionPointers;
  BOOL ClientPointers;
};

constexpr DWORD MINIDUMP_SIGNATURE = 0x504D444Du;  // "MDMP"
constexpr DWORD MINIDUMP_VERSION = 0xA793u;

constexpr DWORD ThreadListStream = 3;
constexpr DWORD ModuleListStream = 4;
constexpr DWORD MemoryListStream = 5;
constexpr DWORD ExceptionStream = 6;
constexpr DWORD SystemInfoStream = 7;

// Writes the dump into file (a handle from CreateFileW) at its current position. Only the
// current process can be dumped; user and callback streams are not supported and must be
// null.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception, const void* userStreams,
                       const void* callback);
