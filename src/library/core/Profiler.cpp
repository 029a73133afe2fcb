/*
 * Builds a tree of counters and adds the elapsed ticks of each scope to a block of tallies held by
 * the current thread. A counter's slot is its index in each block, so all counters are added
 * before the tallies object is made. A scope finds its block through a per-thread cache, or
 * through ThreadTallies when the thread last used another profiler. Blocks live in a
 * reference-counted ProfilerTallies, which lets threads and profilers end in either order.
 */
#include "library/core/Profiler.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "library/core/ProgramServices.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

std::int64_t Now() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

struct ControlGroup {
  std::int32_t id;
  const char16_t* name;
};

// The constructor uses offsets 0 to 12 from each id, so a new group needs 13 free ids.
constexpr ControlGroup kControlGroups[] = {
    {272, u"Static"}, {288, u"Edit"}, {304, u"Button"}, {320, u"Check box"}, {336, u"Combo"},
    {352, u"Color"},  {368, u"Tree"}, {384, u"List"},   {672, u"World Map"}, {688, u"Date Time"},
};

// The order sets the ids, counted from 1281: "Lines" is 1281 and "Text" 1291. The loop bound in
// the constructor must match the length.
constexpr const char16_t* kDrawCalls[] = {u"Lines",   u"Rectangles", u"Fill",       u"Bitmaps",
                                          u"Icons",   u"Arrows",     u"Symbols",    u"Separators",
                                          u"Edges",   u"Borders",    u"Text"};

// Numbered in the same way from 1537, up to 1556 for the last name.
constexpr const char16_t* kBitmapCalls[] = {
    u"Convert To",  u"Extract Layer",     u"Blend (Bitmap)", u"Blend (Color)", u"Pixel (Get)",
    u"Pixel (Set)", u"Draw Fill",         u"Draw Rectangle", u"Draw Line",     u"Draw Line (Colored)",
    u"Draw Point",  u"Draw Circle",       u"Draw Arc",       u"Draw Quad",     u"Draw Poly",
    u"Draw Bitmap", u"Sample Point",      u"Resample",       u"Compute Alpha Grey",
    u"Compute BiColor Map"};

// One thread's tallies of every counter of one profiler.
using TallyBlock = std::unique_ptr<ProfilerTally[]>;

// Starts at 1 because a thread's currentSerial of 0 means that it has no cached block.
std::atomic<std::uint64_t> nextSerial{1};

}  // namespace

// The tallies of one profiler. The threads that recorded hand their block back as they
// end, for a later thread to go on adding into; the sums therefore keep what ended threads
// counted. Held by the profiler and by every thread with a block of it.
struct ProfilerTallies {
  explicit ProfilerTallies(std::int32_t slotCount) : slotCount(slotCount) {}

  // Prefers a block handed back earlier, with its figures left in it, over a new zeroed one.
  // Blocks are allocated singly, so their addresses hold while the vector grows. The caller adds
  // the reference.
  ProfilerTally* Take() {
    std::lock_guard<std::mutex> guard(mutex);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (!taken[i]) {
        taken[i] = true;
        return blocks[i].get();
      }
    }
    TallyBlock block(new (std::nothrow) ProfilerTally[slotCount]);
    if (!block) return nullptr;
    blocks.push_back(std::move(block));
    taken.push_back(true);
    return blocks.back().get();
  }

  // Only marks the block as free. The mutex also orders the threads: the next owner sees the last
  // figures of the previous one, which its plain add relies on.
  void Give(ProfilerTally* block) {
    std::lock_guard<std::mutex> guard(mutex);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i].get() == block) taken[i] = false;
    }
  }

  static void Release(ProfilerTallies* tallies) {
    if (tallies && tallies->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete tallies;
  }

  const std::int32_t slotCount;
  // Starts with the profiler's own reference.
  std::atomic<std::int32_t> references{1};
  // Cleared when the profiler is destroyed, telling threads to drop their entries.
  std::atomic<bool> alive{true};
  mutable std::mutex mutex;
  std::vector<TallyBlock> blocks;
  // Runs parallel to blocks: taken[i] is true while a thread holds blocks[i].
  std::vector<bool> taken;
};

namespace {

// The blocks a thread holds, one per profiler it recorded into, handed back as it ends.
class ThreadTallies {
 public:
  // The number of live profilers one thread can record into; for a ninth, Find returns null.
  static constexpr int kEntryCount = 8;

  ThreadTallies() = default;
  ThreadTallies(const ThreadTallies&) = delete;
  ThreadTallies& operator=(const ThreadTallies&) = delete;
  ~ThreadTallies();

  ProfilerTally* Find(ProfilerTallies& owner);

 private:
  struct Entry {
    ProfilerTallies* owner = nullptr;
    ProfilerTally* block = nullptr;
  };
  static void Drop(Entry& entry);

  Entry entries[kEntryCount];
};

// The fast path of every scope: the block of the profiler the thread recorded into last.
thread_local std::uint64_t currentSerial = 0;
// Valid only for the profiler whose serial equals currentSerial.
thread_local ProfilerTally* currentBlock = nullptr;
// Set once the thread's blocks have been handed back: scopes of the thread's very last
// moments record nothing.
thread_local bool threadEnded = false;
thread_local ThreadTallies threadTallies;

ThreadTallies::~ThreadTallies() {
  for (Entry& entry : entries) Drop(entry);
  // With the cache cleared, a later scope leaves the fast path and meets threadEnded before it
  // could touch the destroyed entries.
  currentSerial = 0;
  currentBlock = nullptr;
  threadEnded = true;
}

void ThreadTallies::Drop(Entry& entry) {
  if (!entry.owner) return;
  // Handed back before the release, which may free the owner and its blocks.
  entry.owner->Give(entry.block);
  ProfilerTallies::Release(entry.owner);
  entry = Entry();
}

// One pass drops entries of destroyed profilers, looks for the owner and notes the first free
// entry. Comparing addresses is enough: an entry's reference keeps its owner allocated, so no
// other can appear at that address.
ProfilerTally* ThreadTallies::Find(ProfilerTallies& owner) {
  Entry* free = nullptr;
  for (Entry& entry : entries) {
    if (entry.owner && !entry.owner->alive.load(std::memory_order_acquire)) Drop(entry);
    if (entry.owner == &owner) return entry.block;
    if (!entry.owner && !free) free = &entry;
  }
  if (!free) return nullptr;
  ProfilerTally* block = owner.Take();
  if (!block) return nullptr;
  // Relaxed is enough, as the profiler's own reference keeps the count above 0 here.
  owner.references.fetch_add(1, std::memory_order_relaxed);
  *free = Entry{&owner, block};
  return block;
}

}  // namespace

ProfilerCounter::ProfilerCounter(const String& name, ProfilerCounter* parent, const Profiler* profiler,
                                 std::int32_t slot)
    : name(name), parent(parent), profiler(profiler), slot(slot) {
  if (parent) parent->children.Add(this);
}

std::int64_t ProfilerCounter::GetCalls() const {
  std::int64_t calls = 0, ticks = 0;
  if (profiler) profiler->Sum(*this, calls, ticks);
  return calls;
}

std::int64_t ProfilerCounter::GetTicks() const {
  std::int64_t calls = 0, ticks = 0;
  if (profiler) profiler->Sum(*this, calls, ticks);
  return ticks;
}

Profiler::Profiler(bool measureNow) : serial(nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  // The root takes id 0 and slot 0. Add looks the parent up by id, so parents have to come before
  // their children below.
  root = new (std::nothrow) ProfilerCounter(u"Profiler", nullptr, this, slotCount++);
  counters[0] = root;
  Add(1, u"Test - Combined", 0);
  Add(2, u"Test - Sample", 1);
  Add(256, u"Controls", 0);
  for (const ControlGroup& group : kControlGroups) {
    // For "Edit", b = 288 gives Draw 289, Mouse 296 and, under Mouse, 297 to 300.
    const std::int32_t b = group.id;
    Add(b, group.name, 256);
    Add(b + 1, u"Draw", b);
    if (b == 368) Add(b + 2, u"Rebuild", b);
    Add(b + 8, u"Mouse", b);
    Add(b + 9, u"Move", b + 8);
    Add(b + 10, u"Left Button", b + 8);
    Add(b + 11, u"Right Button", b + 8);
    Add(b + 12, u"Middle Button", b + 8);
  }
  Add(1280, u"Draw Calls", 0);
  for (std::int32_t i = 0; i < 11; ++i) Add(1281 + i, kDrawCalls[i], 1280);
  Add(1536, u"Bitmap Calls", 0);
  for (std::int32_t i = 0; i < 20; ++i) Add(1537 + i, kBitmapCalls[i], 1536);
  // Every counter has its slot before a thread makes its tallies.
  tallies = new (std::nothrow) ProfilerTallies(slotCount);
  if (measureNow) MeasureOverhead();
}

void Profiler::MeasureOverhead() {
  if (overheadMeasured) return;
  overheadMeasured = true;
  // Stays open around the whole loop, so counter 1 also contains the cost of opening and closing
  // the samples, while counter 2 sums only the time between their two clock readings.
  ProfilerScope combined(this, 1);
  for (int i = 0; i < 1000000; ++i) ProfilerScope sample(this, 2);
}

Profiler::~Profiler() {
  // Deletes the whole tree, as each counter owns its children.
  delete root;
  if (!tallies) return;
  tallies->alive.store(false, std::memory_order_release);
  ProfilerTallies::Release(tallies);
}

ProfilerCounter* Profiler::GetCounter(std::int32_t id) const {
  // The unsigned cast tests both ends at once: -1 becomes 4294967295 and is refused.
  if (static_cast<std::uint32_t>(id) >= static_cast<std::uint32_t>(kCounterCount)) return nullptr;
  return counters[id];
}

ProfilerTally* Profiler::GetThreadTally(const ProfilerCounter& counter) {
  // Repeated scopes of one profiler skip this branch and cost a comparison and an addition, with
  // no lock.
  if (currentSerial != serial) {
    ProfilerTally* block = tallies && !threadEnded ? threadTallies.Find(*tallies) : nullptr;
    if (!block) return nullptr;
    currentSerial = serial;
    currentBlock = block;
  }
  return currentBlock + counter.GetSlot();
}

void Profiler::Sum(const ProfilerCounter& counter, std::int64_t& calls, std::int64_t& ticks) const {
  calls = 0;
  ticks = 0;
  if (!tallies) return;
  // Guards the list of blocks, not the figures: threads go on adding during the sum.
  std::lock_guard<std::mutex> guard(tallies->mutex);
  for (const TallyBlock& block : tallies->blocks) {
    calls += block[counter.GetSlot()].calls.load(std::memory_order_relaxed);
    ticks += block[counter.GetSlot()].ticks.load(std::memory_order_relaxed);
  }
}

ProfilerCounter* Profiler::Add(std::int32_t id, const char16_t* name, std::int32_t parentId) {
  ProfilerCounter* parent = counters[parentId];
  // Without its parent a counter would be owned by nobody.
  if (!parent) return nullptr;
  auto* counter = new (std::nothrow) ProfilerCounter(name, parent, this, slotCount);
  // A counter that could not be allocated uses up no slot; its id stays null and scopes on it
  // record nothing.
  if (counter) ++slotCount;
  counters[id] = counter;
  return counter;
}

ProfilerScope::ProfilerScope(std::int32_t counterId) : ProfilerScope(Services().GetProfiler(), counterId) {}

ProfilerScope::ProfilerScope(Profiler* profiler, std::int32_t counterId) {
  if (!profiler) return;
  const ProfilerCounter* counter = profiler->GetCounter(counterId);
  if (!counter) return;
  tally = profiler->GetThreadTally(*counter);
  // Read last, so the lookup is not part of the measured time.
  if (tally) start = Now();
}

ProfilerScope::~ProfilerScope() {
  if (!tally) return;
  // Read before the bookkeeping for the same reason. Nested scopes of one counter each add their
  // full time: 10 ticks around 4 give 2 calls and 14 ticks.
  const std::int64_t elapsed = Now() - start;
  // Only this thread writes its tally: a plain add, read whole by the sums.
  tally->calls.store(tally->calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  tally->ticks.store(tally->ticks.load(std::memory_order_relaxed) + elapsed, std::memory_order_relaxed);
}

}  // namespace QEL
