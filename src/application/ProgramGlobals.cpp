#include "application/ProgramGlobals.h"

#include <new>

#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/LinkRegistry.h"
#include "platform/win32/Threads.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// Each registry keeps its storage in a static of its own unit; touching it here creates
// that storage first, so that it is destroyed after the entry that clears it.
struct ClassRegistryEntry {
  ClassRegistryEntry() { GetClassInfoCount(); }
  ~ClassRegistryEntry() { ClearClassRegistry(); }
};

struct LinkFactoriesEntry {
  LinkFactoriesEntry() { FindLinkFactory(0); }
  ~LinkFactoriesEntry() { ClearLinkFactories(); }
};

struct CustomDataRegistryEntry {
  CustomDataRegistryEntry() { GetCustomDataCount(); }
  ~CustomDataRegistryEntry() { ClearCustomDataRegistry(); }
};

struct SpaceMouseMessage {
  UINT id = RegisterWindowMessageW(u"SpaceWareMessage00");
};

struct RandomTable {
  RandomTable() {
    values = new (std::nothrow) double[kRandomTableSize];
    CrtSrand(11321);
    for (std::int32_t i = 0; i < kRandomTableSize; ++i) {
      const double value = CrtRand() / 32767.0;
      if (values) values[i] = value;
    }
  }
  ~RandomTable() { delete[] values; }
  RandomTable(const RandomTable&) = delete;
  RandomTable& operator=(const RandomTable&) = delete;

  double* values = nullptr;
};

// In the order of creation; the entries of later subsystems (application objects, GPU
// resources, thread objects, shortcut store, shader caches, the SpaceMouse device) join
// them when those subsystems exist.
ClassRegistryEntry classRegistry;
LinkFactoriesEntry linkFactories;
CustomDataRegistryEntry customDataRegistry;
SpaceMouseMessage spaceMouseMessage;
RandomTable randomTable;

}  // namespace

const double* GetRandomTable() { return randomTable.values; }

std::uint32_t GetSpaceMouseMessage() { return spaceMouseMessage.id; }

}  // namespace QEL
