/*
 * Saves the shader cache from a background thread and steers that thread through two atomic words
 * in a heap record. Start gives a new record to the thread, sets the start command and waits until
 * the thread clears it; Run then alternates saves and short sleeps until another command appears.
 * Stop sets the stop command and waits for the same clearing, which is the thread's last use of
 * the record.
 */
#include "library/d3d/d3d11/ThreadShaderCache.h"

#include "library/core/CrashHandler.h"
#include "library/core/ThreadStart.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

constexpr const char16_t* kThreadName = u"Shader Cache Thread";

void RunBody(void* record) { ThreadShaderCache::Run(static_cast<ShaderCacheCommandRecord*>(record)); }

void ThreadMain(void* record) {
  SetThreadName(GetCurrentThreadId(), "Shader Cache Thread");
  RunGuarded(RunBody, record, CrashFilter, const_cast<char16_t*>(kThreadName));
}

// Sleeps in short steps so that a new command is seen soon, not after the whole interval.
bool SleepUntilCommand(ShaderCacheCommandRecord* record, std::uint32_t milliseconds) {
  for (std::uint32_t slept = 0; slept < milliseconds; slept += 50) {
    if (record->command.load() != ShaderCacheCommandRecord::kCommandNone) return true;
    Sleep(50);
  }
  return record->command.load() != ShaderCacheCommandRecord::kCommandNone;
}

}  // namespace

ThreadShaderCache::~ThreadShaderCache() { delete record; }

bool ThreadShaderCache::Start() {
  if (record && record->status.load() != ShaderCacheCommandRecord::kStatusStopped) return true;
  auto* started = new ShaderCacheCommandRecord;
  HANDLE thread = CreateWorkerThread(ThreadMain, started, -1);
  if (!thread) {
    delete started;
    return false;
  }
  // Closing the handle does not end the thread; from here on it is reached only through the
  // record.
  CloseHandle(thread);
  SetRecord(started);
  started->command.store(ShaderCacheCommandRecord::kCommandStart);
  while (started->command.load() != ShaderCacheCommandRecord::kCommandNone) Sleep(1);
  return true;
}

void ThreadShaderCache::Run(ShaderCacheCommandRecord* record) {
  for (;;) {
    switch (record->command.load()) {
      case ShaderCacheCommandRecord::kCommandStop:
        // What was compiled since the last save is kept.
        SaveShaderCache();
        // The status must be set before the command is cleared, because Stop frees the record as
        // soon as it sees the command cleared.
        record->status.store(ShaderCacheCommandRecord::kStatusStopped);
        record->command.store(ShaderCacheCommandRecord::kCommandNone);
        return;
      case ShaderCacheCommandRecord::kCommandStart:
        record->command.store(ShaderCacheCommandRecord::kCommandNone);
        // The command that ends the sleep is left set, so the outer loop reads it again and acts
        // on it.
        do {
          SaveShaderCache();
        } while (!SleepUntilCommand(record, kSaveIntervalMilliseconds));
        break;
      default:
        record->status.store(0);
        SleepUntilCommand(record, kIdleMilliseconds);
        break;
    }
  }
}

void ThreadShaderCache::SetRecord(ShaderCacheCommandRecord* started) {
  delete record;
  record = started;
}

bool ThreadShaderCache::Stop(std::uint32_t timeoutMilliseconds) {
  if (!record) return true;
  bool answered = true;
  if (record->status.load() != ShaderCacheCommandRecord::kStatusStopped) {
    record->command.store(ShaderCacheCommandRecord::kCommandStop);
    const ULONGLONG start = GetTickCount64();
    while (record->command.load() != ShaderCacheCommandRecord::kCommandNone) {
      if (GetTickCount64() - start >= timeoutMilliseconds) {
        answered = false;
        break;
      }
      Sleep(1);
    }
  }
  if (answered) delete record;
  // Dropped even without an answer, so that the destructor cannot free a record the thread still
  // polls.
  record = nullptr;
  return answered;
}

}  // namespace QEL
