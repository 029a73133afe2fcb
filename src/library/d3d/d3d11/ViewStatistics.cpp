/*
 * Collects counts and seconds of named timers in a ring of frame slots. AddTime adds to the slot
 * the frame counter selects, and NextFrame moves the counter on and empties the slot it reaches,
 * so a frame's samples must be added before NextFrame is called.
 */
#include "library/d3d/d3d11/ViewStatistics.h"

namespace QEL {

namespace {

struct TimerName {
  std::int32_t entry;
  const char16_t* name;
  bool frameLevel;
};

// Entry numbers repeat because the flag selects the group: 0 is Frame in group 0 and Pass in
// groups 1 to 7.
const TimerName kTimerNames[] = {
    {0, u"Frame", true},
    {1, u"Setup", true},
    {2, u"Draw", true},
    {0, u"Pass", false},
    {1, u"Clear", false},
    {2, u"Present", false},
    {4, u"Events - Frustum Cull", false},
    {5, u"Events - Sort", false},
    {8, u"Render", false},
    {9, u"Render - Draw Geometry", false},
    {10, u"Render - Set Material", false},
};

}  // namespace

void ViewStatistics::NameTimers() {
  for (const TimerName& t : kTimerNames) SetTimerName(t.entry, t.name, t.frameLevel);
}

void ViewStatistics::SetTimerName(std::int32_t entry, const String& name, bool frameLevel) {
  if (entry < 0 || entry >= kEntries) return;
  for (std::int32_t g = frameLevel ? 0 : 1; g < (frameLevel ? 1 : kGroups); ++g) {
    ViewStatEntry& e = entries[g][entry];
    e.entry = entry;
    e.name = name;
    e.used = true;
  }
}

void ViewStatistics::AddTime(std::int32_t group, std::int32_t entry, double seconds) {
  if (group < 0 || group >= kGroups || entry < 0 || entry >= kEntries) return;
  ViewStatEntry& e = entries[group][entry];
  e.count[GetSlot()] += 1;
  e.seconds[GetSlot()] += seconds;
}

void ViewStatistics::NextFrame() {
  ++frameCounter;
  if (frameCounter < 0) frameCounter = 0;
  // Read after the step: counter 16 gives slot 0 and drops the samples of frame 0.
  const std::int32_t s = GetSlot();
  for (auto& group : entries) {
    for (ViewStatEntry& e : group) {
      e.count[s] = 0;
      e.seconds[s] = 0.0;
    }
  }
}

}  // namespace QEL
