/*
 * Answers Win32 queries about the system version, processors, memory and time from Linux calls,
 * and opens files through xdg-open. The time functions share a 64-bit count of 100 ns units since
 * 1601, which Join and Split move in and out of the two halves of a FILETIME.
 * FileTimeToDosDateTime applies no time zone, so for a local DOS date the caller must run
 * FileTimeToLocalFileTime first.
 */
#include "platform/win32/System.h"

#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Text.h"

extern char** environ;

namespace {

constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;

ULONGLONG Join(const FILETIME* time) {
  return static_cast<ULONGLONG>(time->dwHighDateTime) << 32 | time->dwLowDateTime;
}

void Split(ULONGLONG value, FILETIME* time) {
  time->dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFF);
  time->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info) return FALSE;
  utsname name{};
  if (uname(&name) != 0) return FALSE;
  unsigned major = 0, minor = 0, build = 0;
  // Parsing stops at the first mismatch and leaves the remaining fields 0: "6.8.0-45-generic"
  // gives 6, 8 and 0.
  std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  info->dwPlatformId = 2;
  std::u16string text = Utf8ToUtf16(name.sysname);
  // Cut at 127 units so that the terminator still fits.
  std::size_t n = text.size() < 127 ? text.size() : 127;
  std::memcpy(info->szCSDVersion, text.data(), n * sizeof(WCHAR));
  info->szCSDVersion[n] = 0;
  return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = 9;  // x64
  info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
  info->dwNumberOfProcessors = static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN));
  info->dwProcessorType = PROCESSOR_AMD_X8664;
  info->dwAllocationGranularity = 65536;
  info->lpMinimumApplicationAddress = reinterpret_cast<void*>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<void*>(0x7FFFFFFEFFFFull);
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  std::memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  struct sysinfo info{};
  // On failure the structure stays zeroed except for dwLength.
  if (sysinfo(&info) != 0) return;
  // sysinfo counts memory in multiples of mem_unit bytes; a unit of 0 is taken as plain bytes.
  std::size_t unit = info.mem_unit ? info.mem_unit : 1;
  status->dwTotalPhys = info.totalram * unit;
  status->dwAvailPhys = (info.freeram + info.bufferram) * unit;
  status->dwTotalPageFile = (info.totalram + info.totalswap) * unit;
  status->dwAvailPageFile = (info.freeram + info.bufferram + info.freeswap) * unit;
  status->dwTotalVirtual = 0x7FFFFFFF0000ull;
  status->dwAvailVirtual = status->dwTotalVirtual;
  // Guards the division. Adding half the total rounds the free share: 255 free of 1000 gives 26
  // percent, so the load is 74.
  if (status->dwTotalPhys)
    status->dwMemoryLoad =
        static_cast<DWORD>(100 - (status->dwAvailPhys * 100 + status->dwTotalPhys / 2) / status->dwTotalPhys);
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Split(kUnixEpochAsFileTime + static_cast<ULONGLONG>(now.tv_sec) * 10000000ull +
            static_cast<ULONGLONG>(now.tv_nsec) / 100,
        time);
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (!utc || !local) return FALSE;
  ULONGLONG value = Join(utc);
  // Times before 1970 are refused because the unsigned subtraction below would wrap.
  if (value < kUnixEpochAsFileTime) return FALSE;
  time_t seconds = static_cast<time_t>((value - kUnixEpochAsFileTime) / 10000000ull);
  tm parts{};
  if (!localtime_r(&seconds, &parts)) return FALSE;
  // The offset is the one in force at that moment, so daylight saving follows the file's date and
  // not today's. It is negative west of Greenwich, hence the signed arithmetic.
  Split(static_cast<ULONGLONG>(static_cast<LONGLONG>(value) + static_cast<LONGLONG>(parts.tm_gmtoff) * 10000000ll),
        local);
  return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* time, WORD* date, WORD* dosTime) {
  if (!time || !date || !dosTime) return FALSE;
  ULONGLONG value = Join(time);
  if (value < kUnixEpochAsFileTime) return FALSE;
  time_t seconds = static_cast<time_t>((value - kUnixEpochAsFileTime) / 10000000ull);
  tm parts{};
  if (!gmtime_r(&seconds, &parts)) return FALSE;  // the value is already local: no further shift
  int year = parts.tm_year + 1900;
  // The year has seven bits counted from 1980, so 2107 is the last that fits. 2024-03-15 packs as
  // 44, 3 and 15, giving 0x586F. Seconds are stored halved, so 59 becomes 29 and reads back as 58.
  if (year < 1980 || year > 2107) return FALSE;
  *date = static_cast<WORD>((year - 1980) << 9 | (parts.tm_mon + 1) << 5 | parts.tm_mday);
  *dosTime = static_cast<WORD>(parts.tm_hour << 11 | parts.tm_min << 5 | parts.tm_sec / 2);
  return TRUE;
}

HANDLE ShellExecuteW(void*, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
  // Win32 callers read the returned handle as a number: values above 32 mean success, smaller ones
  // are error codes.
  auto failure = [](std::intptr_t code) { return reinterpret_cast<HANDLE>(code); };
  if (!file || !*file) return failure(2);
  std::string action = verb ? Utf16ToUtf8(verb) : "open";
  if (action != "open" && action != "explore") return failure(31);
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Without an X11 or Wayland display there is no desktop to open the file on; an empty variable
  // counts as unset.
  if ((!display || !*display) && (!wayland || !*wayland)) return failure(31);
  std::string path = Utf16ToUtf8(file);
  char program[] = "xdg-open";
  // The path is passed as an argument of its own with no shell in between, so spaces and quotes in
  // it need no escaping.
  char* arguments[] = {program, path.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) return failure(31);
  // xdg-open hands over to the desktop and returns at once; reap it so no zombie stays.
  int status = 0;
  waitpid(child, &status, 0);
  return failure(42);
}
