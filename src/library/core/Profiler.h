#pragma once
// The program's fixed tree of named counters, each with a call count and a tick total that
// accumulate over the whole run. Code is measured by a ProfilerScope on the stack.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/core/Timer.h"

namespace QEL {

class ProfilerCounter {
 public:
  // Starts its timer and joins the parent's children, when there is a parent.
  ProfilerCounter(const String& name, ProfilerCounter* parent);
  ProfilerCounter(const ProfilerCounter&) = delete;
  ProfilerCounter& operator=(const ProfilerCounter&) = delete;
  // Deletes the children with it.
  ~ProfilerCounter() = default;

  Timer timer;
  std::int64_t calls = 0;
  String name;
  ProfilerCounter* parent;
  ArrayPtr<ProfilerCounter> children;
};

class Profiler {
 public:
  static constexpr std::int32_t kCounterCount = 4096;

  // Builds the counter tree and, unless asked to wait, times its own measurement (counter 2, a
  // million scopes). The scopes of every thread record into the core object's profiler.
  explicit Profiler(bool measureNow = true);
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;
  ~Profiler();

  // The timing of its own measurement, once: a program measures after its window shows, since
  // the million scopes take the time of a frame or more.
  void MeasureOverhead();
  bool IsOverheadMeasured() const { return overheadMeasured; }

  ProfilerCounter* GetRoot() const { return root; }
  // Null for an id outside 0..4095 or without a counter.
  ProfilerCounter* GetCounter(std::int32_t id) const;

 private:
  ProfilerCounter* Add(std::int32_t id, const char16_t* name, std::int32_t parentId);

  ProfilerCounter* root = nullptr;
  ProfilerCounter* counters[kCounterCount] = {};
  bool overheadMeasured = false;
};

// Scopes of one counter do not nest: an inner scope overwrites the outer start.
class ProfilerScope {
 public:
  explicit ProfilerScope(std::int32_t counterId);
  // A scope of a given profiler, as the profiler's own measurement uses.
  ProfilerScope(Profiler* profiler, std::int32_t counterId);
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;
  ~ProfilerScope();

 private:
  Profiler* profiler;
  std::int32_t counterId;
};

}  // namespace QEL
