#pragma once
// The last resort of every guarded thread: the first unhandled exception of the process
// writes a problem log beside the program (ProblemLog_<date and time>/ with
// ProblemInfo.txt in UTF-16LE, ProblemDump.dmp and ProblemScene.vnt), opens it in the
// shell and ends the process with kCrashExitCode. It acts once per process; later
// exceptions pass on untouched.
#include <cstdint>

#include "platform/win32/Exceptions.h"

namespace QEL {

class MemoryStream;
class String;

// EX_SOFTWARE: callers and scripts see that the program did not end normally.
constexpr UINT kCrashExitCode = 70;

// What the handler needs of later layers; every member may stay null.
struct CrashReportHooks {
  // "Build ..." for the report's version line.
  const char16_t* buildText = nullptr;
  // Writes the current document's scene record; false when there is none. Runs in a
  // guarded scope of its own, so a document that faults again is left out.
  bool (*writeScene)(MemoryStream& stream) = nullptr;
  // The exception window, shown modally; called only on the user-interface thread.
  void (*showWindow)(const String& folder, std::int32_t picture) = nullptr;
  // The main frame's closing flag: during shut-down the handler neither shows the window
  // nor ends the process.
  bool (*isShuttingDown)() = nullptr;
};

void SetCrashReportHooks(const CrashReportHooks& hooks);
// The thread that may show the exception window; others write the report and end the
// process.
void SetCrashUserInterfaceThread(DWORD threadId);

// EXCEPTION_EXECUTE_HANDLER or EXCEPTION_CONTINUE_SEARCH; does not return when it ends the
// process.
LONG CrashHandler(EXCEPTION_POINTERS* pointers, const char16_t* threadName);
// CrashHandler as a guarded scope's filter; the context is the thread's display name.
LONG CrashFilter(EXCEPTION_POINTERS* pointers, void* threadName);

// "an Unknown exception type" for codes outside the table.
const char16_t* GetExceptionDescription(std::uint32_t code);

}  // namespace QEL
