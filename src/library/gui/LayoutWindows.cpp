#include "library/gui/LayoutWindows.h"

#include <new>

#include "library/gui/DockedWindows.h"

namespace QEL {

namespace {

struct MakerSlot {
  std::int32_t classId;
  LayoutWindowMaker maker;
};

template <class Plain>
Window* MakePlain(Frame* parentFrame, std::int32_t argument) {
  return new (std::nothrow) Plain(parentFrame, argument);
}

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

LayoutWindowMaker PlainMaker(std::int32_t classId) {
  switch (classId) {
    case 0x900:
      return MakePlain<DockedToolBarMenu>;
    case 0x910:
      return MakePlain<DockedToolBarCommand>;
    case 0x920:
      return MakePlain<DockedToolBarModeling>;
    case 0x930:
      return MakePlain<DockedToolBarTimeline>;
    case 0x940:
      return MakePlain<DockedToolBarTools>;
    case 0x20:
      return MakePlain<DockedManagerNodes>;
    case 0x21:
      return MakePlain<DockedManagerAttributes>;
    case 0x22:
      return MakePlain<DockedManagerShading>;
    case 0x24:
      return MakePlain<DockedManagerTools>;
    case 0x300:
      return MakePlain<DockedAnimation>;
    default:
      return nullptr;
  }
}

}  // namespace

LayoutWindowMaker SetLayoutWindowMaker(std::int32_t classId, LayoutWindowMaker maker) {
  MakerSlot* slot = FindSlot(classId);
  if (!slot) return nullptr;
  const LayoutWindowMaker former = slot->maker;
  slot->maker = maker;
  return former;
}

Window* MakeLayoutWindow(std::int32_t classId, Frame* parentFrame, std::int32_t argument) {
  const MakerSlot* slot = FindSlot(classId);
  if (!slot) return nullptr;
  const LayoutWindowMaker maker = slot->maker ? slot->maker : PlainMaker(classId);
  return maker ? maker(parentFrame, argument) : nullptr;
}

}  // namespace QEL
