/*
 * Keeps one process-wide list of call records behind a mutex, and an atomic flag read without it.
 * A LoggedCall gathers its record on its own and takes the lock only when its destructor files it,
 * so records stand in the order the calls returned.
 */
#include "platform/d3d11/CallLog.h"

#include <atomic>
#include <mutex>

namespace D3D11Layer {

namespace {

std::atomic<bool> enabled{false};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<CallRecord>& Log() {
  static std::vector<CallRecord> log;
  return log;
}

}  // namespace

namespace CallLog {

void SetEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }

bool IsEnabled() { return enabled.load(std::memory_order_relaxed); }

void Clear() {
  std::lock_guard<std::mutex> guard(Lock());
  Log().clear();
}

// The copy is made under the lock, so callers can read it while other threads add.
std::vector<CallRecord> Records() {
  std::lock_guard<std::mutex> guard(Lock());
  return Log();
}

std::vector<CallRecord> Find(const std::string& name) {
  std::lock_guard<std::mutex> guard(Lock());
  std::vector<CallRecord> found;
  for (const CallRecord& record : Log())
    if (record.name == name) found.push_back(record);
  return found;
}

void Add(CallRecord record) {
  std::lock_guard<std::mutex> guard(Lock());
  Log().push_back(std::move(record));
}

}  // namespace CallLog

LoggedCall::~LoggedCall() {
  // The flag was sampled at construction, so switching logging off during a call still files its
  // record.
  if (!on) return;
  // Reads the out pointer only now, after the call has set it, and appends it last, where
  // Created() looks.
  if (created) record.objects.push_back(created());
  CallLog::Add(std::move(record));
}

}  // namespace D3D11Layer
