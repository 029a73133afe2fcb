// The program's entry: the core start-up as far as its services exist, then the core
// shut-down in its order.
#include <cstdio>
#include <new>

#include "library/core/CoreMemoryStore.h"
#include "library/core/Folders.h"
#include "library/core/JobScheduler.h"
#include "library/core/ManagerEvent.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/StringTable.h"

using namespace QEL;

namespace {

struct CoreServices {
  JobScheduler* scheduler = nullptr;
  ManagerEvent* events = nullptr;
  MessageDispatcher* dispatcher = nullptr;
  StringTable* strings = nullptr;
};

bool StartCore(CoreServices& core) {
  core.scheduler = new (std::nothrow) JobScheduler;
  core.events = new (std::nothrow) ManagerEvent;
  SetManagerEvent(core.events);
  core.dispatcher = new (std::nothrow) MessageDispatcher;
  SetMessageDispatcher(core.dispatcher);
  String stringsPath = GetProgramFolder() + StringTable::kFileName;
  core.strings = new (std::nothrow) StringTable(stringsPath);
  SetStringTable(core.strings);
  if (!core.scheduler || !core.events || !core.dispatcher || !core.strings) return false;
  // Without its texts the program still runs: every caption shows its "Not found" text.
  if (core.strings->GetLoadError() != 0) {
    std::fprintf(stderr, "%s: %s\n", stringsPath.ToUtf8().c_str(),
                 StringTable::GetLoadErrorText(core.strings->GetLoadError()).ToUtf8().c_str());
  }
  return true;
}

void ShutDownCore(CoreServices& core) {
  delete core.scheduler;
  SetMessageDispatcher(nullptr);
  delete core.dispatcher;
  SetManagerEvent(nullptr);
  delete core.events;
  SetStringTable(nullptr);
  delete core.strings;
  CoreMemoryStore::GetInstance().ReleaseAll();
}

}  // namespace

int main() {
  CoreServices core;
  bool started = StartCore(core);
  if (!started) std::fprintf(stderr, "The core services could not be created.\n");
  ShutDownCore(core);
  return started ? 0 : 1;
}
