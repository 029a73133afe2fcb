#pragma once
// The shader-cache thread, which saves the compiled-shader cache every five seconds while it has
// changed, and its hand-over: a command word the caller sets (0 none, 1 stop, 2 start) and the
// thread resets to acknowledge, and a status word the thread keeps (1 once it has stopped). The main
// frame starts the thread; shut-down stops it, and the thread saves a last time before it ends.
#include <atomic>
#include <cstdint>

namespace QEL {

struct ShaderCacheCommandRecord {
  static constexpr std::int32_t kCommandNone = 0;
  static constexpr std::int32_t kCommandStop = 1;
  static constexpr std::int32_t kCommandStart = 2;
  static constexpr std::int32_t kStatusStopped = 1;

  std::atomic<std::int32_t> command{kCommandNone};
  std::atomic<std::int32_t> status{0};
};

class ThreadShaderCache {
 public:
  // Long enough for a save of the cache in progress; a dead or stuck thread does not keep
  // the program from ending.
  static constexpr std::uint32_t kStopTimeoutMilliseconds = 10000;

  ThreadShaderCache() = default;
  ThreadShaderCache(const ThreadShaderCache&) = delete;
  ThreadShaderCache& operator=(const ThreadShaderCache&) = delete;
  ~ThreadShaderCache();

  static constexpr std::uint32_t kSaveIntervalMilliseconds = 5000;
  static constexpr std::uint32_t kIdleMilliseconds = 200;

  // Starts the thread ("Shader Cache Thread", 4 MiB of stack, inside the crash handler) and waits
  // until it has taken the start command. False when no thread could be made.
  bool Start();
  // The thread's loop over the commands of its record.
  static void Run(ShaderCacheCommandRecord* record);

  // Null until a thread runs.
  ShaderCacheCommandRecord* GetRecord() const { return record; }
  // Takes the record a starting thread polls.
  void SetRecord(ShaderCacheCommandRecord* started);

  // Unless the thread has stopped already, sets the stop command and waits until the
  // thread resets it, at most the time-out; then frees the record. False when the thread
  // did not answer in time: its record is then left to it, not freed under it.
  bool Stop(std::uint32_t timeoutMilliseconds = kStopTimeoutMilliseconds);

 private:
  ShaderCacheCommandRecord* record = nullptr;
};

}  // namespace QEL
