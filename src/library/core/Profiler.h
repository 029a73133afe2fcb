#pragma once
// The program's fixed tree of named counters, each with a call count and a tick total that
// accumulate over the whole run. Code is measured by a ProfilerScope on the stack, on any
// thread: every thread adds into tallies of its own, without a lock, and a counter sums the
// tallies of all threads when it is read.
#include <atomic>
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class Profiler;
struct ProfilerTallies;

// One counter's figures on one thread: written only by that thread, read by any.
struct ProfilerTally {
  std::atomic<std::int64_t> calls{0};
  std::atomic<std::int64_t> ticks{0};
};

class ProfilerCounter {
 public:
  // Joins the parent's children, when there is a parent. slot is the counter's place in
  // every thread's tallies of the profiler.
  ProfilerCounter(const String& name, ProfilerCounter* parent, const Profiler* profiler, std::int32_t slot);
  ProfilerCounter(const ProfilerCounter&) = delete;
  ProfilerCounter& operator=(const ProfilerCounter&) = delete;
  // Deletes the children with it.
  ~ProfilerCounter() = default;

  // Completed scopes and their performance-counter ticks, summed over every thread that
  // recorded, ended threads included. A scope completing while the sum is taken may be
  // counted or not yet.
  std::int64_t GetCalls() const;
  std::int64_t GetTicks() const;
  std::int32_t GetSlot() const { return slot; }

  String name;
  ProfilerCounter* parent;
  ArrayPtr<ProfilerCounter> children;

 private:
  const Profiler* profiler;
  std::int32_t slot;
};

class Profiler {
 public:
  static constexpr std::int32_t kCounterCount = 4096;

  // Builds the counter tree and, unless asked to wait, times its own measurement (counter 2, a
  // million scopes). The scopes of every thread record into the core object's profiler.
  explicit Profiler(bool measureNow = true);
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;
  // No scope of the profiler may still be open; threads that recorded into it may outlive it.
  ~Profiler();

  // The timing of its own measurement, once: a program measures after its window shows, since
  // the million scopes take the time of a frame or more.
  void MeasureOverhead();
  bool IsOverheadMeasured() const { return overheadMeasured; }

  ProfilerCounter* GetRoot() const { return root; }
  // Null for an id outside 0..4095 or without a counter.
  ProfilerCounter* GetCounter(std::int32_t id) const;

  // The calling thread's tally of the counter, made on the thread's first scope of this
  // profiler; null when it could not be made (the scope then records nothing).
  ProfilerTally* GetThreadTally(const ProfilerCounter& counter);
  // The counter's figures summed over the tallies of every thread.
  void Sum(const ProfilerCounter& counter, std::int64_t& calls, std::int64_t& ticks) const;

 private:
  ProfilerCounter* Add(std::int32_t id, const char16_t* name, std::int32_t parentId);

  ProfilerCounter* root = nullptr;
  ProfilerCounter* counters[kCounterCount] = {};
  std::int32_t slotCount = 0;
  // Never the same for two profilers of one run, so that a thread's cached tallies cannot
  // be taken for those of a later profiler at the same address.
  std::uint64_t serial;
  // Shared with the threads holding tallies of it; freed by the last of them.
  ProfilerTallies* tallies = nullptr;
  bool overheadMeasured = false;
};

// A scope keeps its own start, so scopes of one counter may nest and may run on several
// threads at once. It must end before its profiler.
class ProfilerScope {
 public:
  explicit ProfilerScope(std::int32_t counterId);
  // A scope of a given profiler, as the profiler's own measurement uses.
  ProfilerScope(Profiler* profiler, std::int32_t counterId);
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;
  ~ProfilerScope();

 private:
  ProfilerTally* tally = nullptr;
  std::int64_t start = 0;
};

}  // namespace QEL
