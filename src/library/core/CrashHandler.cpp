/*
 * Turns an exception pointer into a report folder and then decides how the process ends.
 * CrashHandler is the whole sequence: it claims the single report, names and creates the folder,
 * writes the text log, the minidump and the scene, and last shows a window or prints to stderr.
 * The log passes through a static buffer that CrashLogPrint fills and FlushLog empties, so a final
 * flush has to come before the file is closed. Work that may fault again, or that needs an
 * exception to be raised on purpose, runs through RunGuarded with small argument structs passed as
 * void pointers. The hooks and the user-interface thread id are shared state, to be set before a
 * report is needed.
 */
#include "library/core/CrashHandler.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "platform/dbghelp/DbgHelp.h"
#include "platform/win32/Files.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/System.h"

namespace QEL {

namespace {

// Capacity of one formatted line with its terminator; anything past 1023 units is cut off.
constexpr std::int32_t kLineUnits = 1024;
// Pending units above which the next print flushes first. A line may therefore start at 28672 at
// the latest and ends by 29696, inside the 29697 units of the buffer.
constexpr std::int32_t kFlushThreshold = 0x7000;
constexpr DWORD kModulePathUnits = 520;
constexpr std::int32_t kSceneMagic = 0x66746E76;  // "vntf"

// The text carries its own article because it is printed straight after the word "caused".
struct ExceptionText {
  std::uint32_t code;
  const char16_t* text;
};

constexpr ExceptionText kDescriptions[] = {
    {0x40010005u, u"a Control-C"},
    {0x40010008u, u"a Control-Break"},
    {0x80000002u, u"a Datatype Misalignment"},
    {0x80000003u, u"a Breakpoint"},
    {0xC0000005u, u"an Access Violation"},
    {0xC0000006u, u"an In Page Error"},
    {0xC0000017u, u"a No Memory"},
    {0xC000001Du, u"an Illegal Instruction"},
    {0xC0000025u, u"a Noncontinuable Exception"},
    {0xC0000026u, u"an Invalid Disposition"},
    {0xC000008Cu, u"a Array Bounds Exceeded"},
    {0xC000008Du, u"a Float Denormal Operand"},
    {0xC000008Eu, u"a Float Divide by Zero"},
    {0xC000008Fu, u"a Float Inexact Result"},
    {0xC0000090u, u"a Float Invalid Operation"},
    {0xC0000091u, u"a Float Overflow"},
    {0xC0000092u, u"a Float Stack Check"},
    {0xC0000093u, u"a Float Underflow"},
    {0xC0000094u, u"an Integer Divide by Zero"},
    {0xC0000095u, u"an Integer Overflow"},
    {0xC0000096u, u"a Privileged Instruction"},
    {0xC00000FDu, u"a Stack Overflow"},
    {0xC0000142u, u"a DLL Initialization Failed"},
    {0xE06D7363u, u"a Microsoft C++ Exception"},
};

// Cleared by the first call of CrashHandler and not set again, even when that call gives up before
// a file exists.
std::atomic<bool> armed{true};
// Read without a lock, so it has to be filled before a handler can be running.
CrashReportHooks hooks;
// Zero means that no thread was registered; the window is then not shown.
std::atomic<DWORD> userInterfaceThread{0};

// Static so that the report needs no allocation while the heap may be damaged. Only the
// thread that disarmed the handler writes it.
char16_t logText[kFlushThreshold + kLineUnits + 1];
// Counts UTF-16 units waiting in logText, not bytes; it is also the place where the next line
// begins.
std::int32_t logPending = 0;

// Drops the unit when the buffer is full, so long text is cut instead of running past the end.
void Put(char16_t*& out, char16_t* end, char16_t unit) {
  if (out < end) *out++ = unit;
}

// The subset of the wide formatter the report uses: %s (wide text), %d, %u, %x with an
// optional zero-padded width, and %%.
std::int32_t FormatLine(char16_t* buffer, std::int32_t capacity, const char16_t* format, va_list arguments) {
  char16_t* out = buffer;
  // The last unit is held back for the terminator, which is why Put can stop at end and the
  // closing zero still fits.
  char16_t* end = buffer + capacity - 1;
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      Put(out, end, *p);
      continue;
    }
    ++p;
    bool zero = false;
    int width = 0;
    // A leading zero selects zero padding and the digits after it give the width: %08x sets zero
    // and a width of 8.
    if (*p == u'0') {
      zero = true;
      ++p;
    }
    while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
    char digits[32];
    switch (*p) {
      case u's': {
        const char16_t* text = va_arg(arguments, const char16_t*);
        // A null text prints as nothing.
        for (; text && *text; ++text) Put(out, end, *text);
        continue;
      }
      // The star in the narrow format takes the parsed width, so one pattern serves every width; a
      // width of 0 pads nothing. With %02d the value 7 becomes 07.
      case u'd': std::snprintf(digits, sizeof digits, zero ? "%0*d" : "%*d", width, va_arg(arguments, int)); break;
      case u'u':
        std::snprintf(digits, sizeof digits, zero ? "%0*u" : "%*u", width, va_arg(arguments, unsigned));
        break;
      case u'x':
        std::snprintf(digits, sizeof digits, zero ? "%0*x" : "%*x", width, va_arg(arguments, unsigned));
        break;
      case u'%': Put(out, end, u'%'); continue;
      // The format ended right after a percent sign. Stepping back lets the loop's own increment
      // land on the terminator again; without it the loop would read beyond the string.
      case 0: --p; continue;
      // An unknown letter is skipped and takes no argument from the list.
      default: continue;
    }
    for (const char* d = digits; *d; ++d) Put(out, end, static_cast<char16_t>(*d));
  }
  *out = 0;
  // The terminator is not counted, so the next line overwrites it and the log stays one continuous
  // text.
  return static_cast<std::int32_t>(out - buffer);
}

// Writes the pending units, two bytes each. The count goes back to zero even when the write fails,
// which keeps the buffer from filling up on a bad disk.
void FlushLog(HANDLE file) {
  if (logPending > 0) {
    DWORD written = 0;
    WriteFile(file, logText, static_cast<DWORD>(logPending) * 2, &written, nullptr);
  }
  logPending = 0;
}

// Appends one formatted line to the buffer. The flush comes before the formatting because
// FormatLine is promised a full line of free space.
void CrashLogPrint(HANDLE file, const char16_t* format, ...) {
  if (logPending > kFlushThreshold) FlushLog(file);
  va_list arguments;
  va_start(arguments, format);
  logPending += FormatLine(logText + logPending, kLineUnits, format, arguments);
  va_end(arguments);
}

// Rounds up to whole mebibytes: 1048576 bytes give 1 and 1048577 give 2. The sum is done in 64
// bits so that a size near the top of a 32-bit range does not wrap.
DWORD Mebibytes(std::size_t bytes) { return static_cast<DWORD>((static_cast<std::uint64_t>(bytes) + 0xFFFFF) >> 20); }

void WriteSystemInfo(HANDLE file) {
  char16_t when[64] = u"";
  FILETIME utc{}, local{};
  WORD date = 0, time = 0;
  GetSystemTimeAsFileTime(&utc);
  // If either conversion fails, the time stays empty and the rest of the report is still written.
  if (FileTimeToLocalFileTime(&utc, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
    char text[64];
    // The packed date holds the day in the low 5 bits, the month in the next 4 and the years since
    // 1980 above them: 0x4664 gives day 4, month 3 and 35 + 1980 = 2015. Seconds are stored
    // halved, hence the doubling.
    std::snprintf(text, sizeof text, "%d/%d/%d %02d:%02d:%02d", (date >> 5) & 0xF, date & 0x1F, (date >> 9) + 1980,
                  time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    for (int i = 0; text[i] && i < 63; ++i) when[i] = static_cast<char16_t>(text[i]);
  }
  CrashLogPrint(file, u"Error occurred at %s.\r\n", when);
  OSVERSIONINFOW version{};
  // The system reads this size to know which structure it was given, so it must be set before the
  // call.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  CrashLogPrint(file, u"Operating system:  %u.%u.%u.\r\n", version.dwMajorVersion, version.dwMinorVersion,
                version.dwBuildNumber & 0xFFFF);
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  CrashLogPrint(file, u"%d processor(s), type %d.\r\n", static_cast<int>(system.dwNumberOfProcessors),
                static_cast<int>(system.dwProcessorType));
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  CrashLogPrint(file, u"%d%% memory in use.\r\n", static_cast<int>(memory.dwMemoryLoad));
  CrashLogPrint(file, u"%d MBytes physical memory.\r\n", Mebibytes(memory.dwTotalPhys));
  CrashLogPrint(file, u"%d MBytes physical memory free.\r\n", Mebibytes(memory.dwAvailPhys));
  CrashLogPrint(file, u"%d MBytes paging file.\r\n", Mebibytes(memory.dwTotalPageFile));
  CrashLogPrint(file, u"%d MBytes paging file free.\r\n", Mebibytes(memory.dwAvailPageFile));
  CrashLogPrint(file, u"%d MBytes user address space.\r\n", Mebibytes(memory.dwTotalVirtual));
  CrashLogPrint(file, u"%d MBytes user address space free.\r\n", Mebibytes(memory.dwAvailVirtual));
}

// Opens without sharing and replaces an existing file. Write-through sends the data on to the disk
// rather than leaving it in the system's cache.
HANDLE CreateReportFile(const String& path) {
  return CreateFileW(path.GetText(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct DumpRequest {
  HANDLE file;
};

// Runs as the filter while the raised breakpoint is still being dispatched, the time during which
// its pointers are valid. Continuing execution then lets RaiseException return normally.
LONG DumpWithRaisedPointers(EXCEPTION_POINTERS* pointers, void* context) {
  const auto* request = static_cast<const DumpRequest*>(context);
  MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pointers, FALSE};
  MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), request->file, MiniDumpNormal, &exception, nullptr,
                    nullptr);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void RaiseBreakpoint(void*) {
  OutputDebugStringW(u"Raising exception\r\n");
  // The zero flags make the exception continuable, which the filter's answer depends on.
  RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
}

// A dump needs an exception context. When the caller has none, a breakpoint is raised here just to
// obtain one for the current thread.
void WriteMiniDump(HANDLE file, EXCEPTION_POINTERS* pointers) {
  OutputDebugStringW(u"Writing minidump file...\r\n");
  if (!pointers) {
    DumpRequest request{file};
    RunGuarded(RaiseBreakpoint, nullptr, DumpWithRaisedPointers, &request);
    return;
  }
  MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pointers, FALSE};
  MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &exception, nullptr, nullptr);
}

struct SceneWrite {
  MemoryStream* stream;
  // Tells a hook that had no scene to write from one that finished.
  bool written;
};

void WriteSceneBody(void* argument) {
  auto* scene = static_cast<SceneWrite*>(argument);
  scene->written = hooks.writeScene(*scene->stream);
}

LONG AbandonScene(EXCEPTION_POINTERS*, void*) { return EXCEPTION_EXECUTE_HANDLER; }

// The document may be damaged, or changing under the user-interface thread: a fault while
// writing it leaves the scene out of the report instead of reaching the default handling.
void WriteScene(const String& path) {
  if (!hooks.writeScene) return;
  MemoryStream stream;
  SceneWrite scene{&stream, false};
  // The scene is completed in memory first, so a fault halfway leaves no partial scene file
  // behind.
  if (!RunGuarded(WriteSceneBody, &scene, AbandonScene, nullptr) || !scene.written) return;
  WritePackedFile(path, &stream, kSceneMagic);
}

void PrintWindowText(const String& folder, const char16_t* threadName, std::uint32_t code) {
  std::fprintf(stderr,
               "Vantor - 3D Modeling and Animation caused %s (0x%08x) in %s.\n"
               "The problem log was written to %s\n",
               String(GetExceptionDescription(code)).ToUtf8().c_str(), code,
               String(threadName ? threadName : u"").ToUtf8().c_str(), folder.ToUtf8().c_str());
}

}  // namespace

void SetCrashReportHooks(const CrashReportHooks& newHooks) { hooks = newHooks; }

void SetCrashUserInterfaceThread(DWORD threadId) { userInterfaceThread.store(threadId); }

const char16_t* GetExceptionDescription(std::uint32_t code) {
  for (const ExceptionText& entry : kDescriptions) {
    if (entry.code == code) return entry.text;
  }
  // Also the answer for code 0, which CrashHandler uses when it has no exception record.
  return u"an Unknown exception type";
}

LONG CrashFilter(EXCEPTION_POINTERS* pointers, void* threadName) {
  return CrashHandler(pointers, static_cast<const char16_t*>(threadName));
}

// Failing to find the module path, create the folder or open the log passes the exception on.
// After that point a missing dump or scene no longer stops the sequence.
LONG CrashHandler(EXCEPTION_POINTERS* pointers, const char16_t* threadName) {
  // Reading and clearing happen in one atomic step, so when two threads fault together just one of
  // them goes on to write.
  if (!armed.exchange(false)) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
  const std::uint32_t code = record ? record->ExceptionCode : 0;

  char16_t modulePath[kModulePathUnits] = {};
  // One unit fewer than the array is offered, so the zero-filled last unit terminates even a
  // truncated path.
  const DWORD length = GetModuleFileNameW(nullptr, modulePath, kModulePathUnits - 1);
  if (length == 0) return EXCEPTION_CONTINUE_SEARCH;
  // Ends as the index of the last separator. An index of 8 keeps nine units, the separator
  // included; -1 keeps none.
  std::int32_t cut = -1;
  for (DWORD i = 0; i < length; ++i) {
    if (modulePath[i] == PATH_SEPARATOR) cut = static_cast<std::int32_t>(i);
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64];
  // The name is exact to the minute, so a second run failing within that minute meets the same
  // folder. That is why an existing one is accepted below.
  std::snprintf(stamp, sizeof stamp, "ProblemLog_%d_%d_%d_%02d_%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute);
  const String folder =
      String::Concat(String::FromWide(modulePath, cut + 1), String::FromAnsi(stamp));
  if (!CreateDirectoryW(folder.GetText(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const char16_t separator[2] = {PATH_SEPARATOR, 0};
  const String folderPrefix = String::Concat(folder, separator);

  HANDLE info = CreateReportFile(String::Concat(folderPrefix, u"ProblemInfo.txt"));
  if (info == INVALID_HANDLE_VALUE) return EXCEPTION_CONTINUE_SEARCH;
  SetFilePointer(info, 0, nullptr, FILE_END);
  logPending = 0;
  CrashLogPrint(info, u"\r\n");
  CrashLogPrint(info, u"Vantor - 3D Modeling and Animation caused %s (0x%08x)\r\n\r\n", GetExceptionDescription(code),
                code);
  CrashLogPrint(info, u"Version: %s\r\n\r\n", hooks.buildText ? hooks.buildText : u"");
  CrashLogPrint(info, u"Exception handler called in %s.\r\n", threadName ? threadName : u"");
  WriteSystemInfo(info);
  // The two entries read below must be present. The record cannot be null here, since without one
  // the code is 0.
  if (code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters > 1) {
    CrashLogPrint(info, u"\r\n");
    CrashLogPrint(info, u"%s location 0x%08x caused an access violation.\r\n",
                  record->ExceptionInformation[0] ? u"Write to" : u"Read from",
                  static_cast<unsigned>(record->ExceptionInformation[1] & 0xFFFFFFFFu));
  }
  CrashLogPrint(info, u"\r\n");
  // Closing the handle would not write the buffered tail, so it is flushed first.
  FlushLog(info);
  CloseHandle(info);

  HANDLE dump = CreateReportFile(String::Concat(folderPrefix, u"ProblemDump.dmp"));
  if (dump != INVALID_HANDLE_VALUE) {
    WriteMiniDump(dump, pointers);
    CloseHandle(dump);
  }
  WriteScene(String::Concat(folderPrefix, u"ProblemScene.vnt"));

  // Under a debugger the exception is passed on, with no window and with the process left running.
  if (IsDebuggerPresent()) return EXCEPTION_CONTINUE_SEARCH;
  ShellExecuteW(nullptr, u"explore", folderPrefix.GetText(), nullptr, nullptr, SW_SHOWNORMAL);
  if (hooks.isShuttingDown && hooks.isShuttingDown()) return EXCEPTION_EXECUTE_HANDLER;
  // A modal window driven from a background thread inside its fault would deadlock
  // against the user-interface thread: only that thread shows it.
  const DWORD uiThread = userInterfaceThread.load();
  if (hooks.showWindow && uiThread != 0 && uiThread == GetCurrentThreadId()) {
    // The last digit of the current second picks the picture: second 47 gives 7.
    hooks.showWindow(folderPrefix, now.wSecond % 10);
  } else {
    PrintWindowText(folderPrefix, threadName, code);
  }
  // Ends the process at once, without running static destructors; the return below matters only if
  // that call fails.
  TerminateProcess(GetCurrentProcess(), kCrashExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace QEL
