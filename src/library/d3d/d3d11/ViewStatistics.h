#pragma once
// The frame statistics of a view: 128 named timers in 8 groups of 16 over a ring of the last
// 16 frames. Group 0 holds frame-level timers, group g of 1 to 7 those of pass g.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

struct ViewStatEntry {
  static constexpr std::int32_t kFrames = 16;

  // Within its group.
  std::int32_t entry = 0;
  String name;
  bool used = false;
  // Slot s belongs to the frames whose counter modulo 16 is s.
  std::int32_t count[kFrames] = {};
  double seconds[kFrames] = {};
};

class ViewStatistics {
 public:
  static constexpr std::int32_t kGroups = 8;
  static constexpr std::int32_t kEntries = 16;

  // Names every timer of the table; names given again keep their counts and times.
  void NameTimers();
  // A frame-level name goes to group 0, any other to that entry of each of the groups 1 to 7.
  void SetTimerName(std::int32_t entry, const String& name, bool frameLevel);
  // Adds one sample to the current frame's slot; groups and entries out of range are ignored.
  void AddTime(std::int32_t group, std::int32_t entry, double seconds);
  // Advances the frame counter and empties the slot the new frame reuses.
  void NextFrame();

  const ViewStatEntry& Get(std::int32_t group, std::int32_t entry) const { return entries[group][entry]; }
  std::int32_t GetFrameCounter() const { return frameCounter; }
  std::int32_t GetSlot() const { return frameCounter % ViewStatEntry::kFrames; }

 private:
  ViewStatEntry entries[kGroups][kEntries];
  std::int32_t frameCounter = 0;
};

}  // namespace QEL
