/*
 * Runs AfxWinMain through RunGuarded with CrashFilter as the filter; a struct on this function's
 * stack carries the arguments in and the exit code out.
 */
#include "application/MainThread.h"

#include "library/core/CrashHandler.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Exceptions.h"

namespace QEL {

namespace {

struct MainThreadRun {
  int argc;
  char** argv;
  int exitCode;
};

void RunMainThread(void* argument) {
  auto* run = static_cast<MainThreadRun*>(argument);
  run->exitCode = AfxWinMain(run->argc, run->argv);
}

}  // namespace

int MainThreadEntry(int argc, char** argv) {
  // The -1 remains the result when the guarded call ends before AfxWinMain has returned a code.
  MainThreadRun run{argc, argv, -1};
  static const char16_t kThreadName[] = u"Vantor Main Thread";
  RunGuarded(RunMainThread, &run, CrashFilter, const_cast<char16_t*>(kThreadName));
  return run.exitCode;
}

}  // namespace QEL
