/*
 * Looks up the maker function of a window class in a fixed table and calls it to build the window.
 * SetLayoutWindowMaker fills a slot and MakeLayoutWindow uses it; both answer null for an id
 * outside the table.
 */
#include "library/gui/LayoutWindows.h"

namespace QEL {

namespace {

struct MakerSlot {
  std::int32_t classId;
  LayoutWindowMaker maker;
};

MakerSlot makerSlots[] = {
    {0x900, nullptr}, {0x910, nullptr}, {0x920, nullptr}, {0x930, nullptr}, {0x940, nullptr},
    {0x20, nullptr},  {0x21, nullptr},  {0x22, nullptr},  {0x24, nullptr},  {0x300, nullptr},
};

MakerSlot* FindSlot(std::int32_t classId) {
  for (MakerSlot& slot : makerSlots) {
    if (slot.classId == classId) return &slot;
  }
  return nullptr;
}

}  // namespace

LayoutWindowMaker SetLayoutWindowMaker(std::int32_t classId, LayoutWindowMaker maker) {
  MakerSlot* slot = FindSlot(classId);
  // To the caller this null looks the same as a slot that was still empty.
  if (!slot) return nullptr;
  const LayoutWindowMaker former = slot->maker;
  slot->maker = maker;
  return former;
}

Window* MakeLayoutWindow(std::int32_t classId, Frame* parentFrame, std::int32_t argument) {
  const MakerSlot* slot = FindSlot(classId);
  return slot && slot->maker ? slot->maker(parentFrame, argument) : nullptr;
}

}  // namespace QEL
