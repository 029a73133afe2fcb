#pragma once
// What the program reports about the machine, system time in Windows' forms, and
// opening folders and files in the desktop's own programs.
#include "platform/win32/Types.h"

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
// The kernel release: "6.1.0" gives 6, 1 and 0.
BOOL GetVersionExW(OSVERSIONINFOW* info);

constexpr DWORD PROCESSOR_AMD_X8664 = 8664;
struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  void* lpMinimumApplicationAddress;
  void* lpMaximumApplicationAddress;
  std::uintptr_t dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
void GetSystemInfo(SYSTEM_INFO* info);

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  std::size_t dwTotalPhys;
  std::size_t dwAvailPhys;
  std::size_t dwTotalPageFile;
  std::size_t dwAvailPageFile;
  std::size_t dwTotalVirtual;
  std::size_t dwAvailVirtual;
};
// Physical memory from sysinfo; the paging file is physical memory plus swap, as Windows
// counts its commit limit; the user address space is the 128 TiB of x86-64 user space.
void GlobalMemoryStatus(MEMORYSTATUS* status);

// 100-nanosecond intervals since 1601-01-01 UTC.
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
// The packed date and time of the FAT file system: seconds are kept in steps of two.
BOOL FileTimeToDosDateTime(const FILETIME* time, WORD* date, WORD* dosTime);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
// "open" and "explore" hand the path to xdg-open as one argument, never through a shell,
// and only when a desktop session is there to show it. The result is above 32 on success.
HANDLE ShellExecuteW(void* window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, int show);
