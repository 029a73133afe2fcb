#include "library/core/Profiler.h"

#include <new>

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

constexpr ControlGroup kControlGroups[] = {
    {272, u"Static"}, {288, u"Edit"}, {304, u"Button"}, {320, u"Check box"}, {336, u"Combo"},
    {352, u"Color"},  {368, u"Tree"}, {384, u"List"},   {672, u"World Map"}, {688, u"Date Time"},
};

constexpr const char16_t* kDrawCalls[] = {u"Lines",   u"Rectangles", u"Fill",       u"Bitmaps",
                                          u"Icons",   u"Arrows",     u"Symbols",    u"Separators",
                                          u"Edges",   u"Borders",    u"Text"};

constexpr const char16_t* kBitmapCalls[] = {
    u"Convert To",  u"Extract Layer",     u"Blend (Bitmap)", u"Blend (Color)", u"Pixel (Get)",
    u"Pixel (Set)", u"Draw Fill",         u"Draw Rectangle", u"Draw Line",     u"Draw Line (Colored)",
    u"Draw Point",  u"Draw Circle",       u"Draw Arc",       u"Draw Quad",     u"Draw Poly",
    u"Draw Bitmap", u"Sample Point",      u"Resample",       u"Compute Alpha Grey",
    u"Compute BiColor Map"};

}  // namespace

ProfilerCounter::ProfilerCounter(const String& name, ProfilerCounter* parent) : name(name), parent(parent) {
  timer.Start();
  if (parent) parent->children.Add(this);
}

Profiler::Profiler(bool measureNow) {
  root = new (std::nothrow) ProfilerCounter(u"Profiler", nullptr);
  counters[0] = root;
  Add(1, u"Test - Combined", 0);
  Add(2, u"Test - Sample", 1);
  Add(256, u"Controls", 0);
  for (const ControlGroup& group : kControlGroups) {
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
  if (measureNow) MeasureOverhead();
}

void Profiler::MeasureOverhead() {
  if (overheadMeasured) return;
  overheadMeasured = true;
  ProfilerScope combined(this, 1);
  for (int i = 0; i < 1000000; ++i) ProfilerScope sample(this, 2);
}

Profiler::~Profiler() {
  delete root;
}

ProfilerCounter* Profiler::GetCounter(std::int32_t id) const {
  if (static_cast<std::uint32_t>(id) >= static_cast<std::uint32_t>(kCounterCount)) return nullptr;
  return counters[id];
}

ProfilerCounter* Profiler::Add(std::int32_t id, const char16_t* name, std::int32_t parentId) {
  ProfilerCounter* parent = counters[parentId];
  // Without its parent a counter would be owned by nobody.
  if (!parent) return nullptr;
  auto* counter = new (std::nothrow) ProfilerCounter(name, parent);
  counters[id] = counter;
  return counter;
}

ProfilerScope::ProfilerScope(std::int32_t counterId) : ProfilerScope(Services().GetProfiler(), counterId) {}

ProfilerScope::ProfilerScope(Profiler* profiler, std::int32_t counterId) : profiler(profiler), counterId(counterId) {
  if (!profiler) return;
  if (ProfilerCounter* counter = profiler->GetCounter(counterId)) counter->timer.start = Now();
}

ProfilerScope::~ProfilerScope() {
  if (!profiler) return;
  ProfilerCounter* counter = profiler->GetCounter(counterId);
  if (!counter) return;
  counter->calls += 1;
  counter->timer.end = Now();
  counter->timer.total += counter->timer.end - counter->timer.start;
}

}  // namespace QEL
