#include "library/nodes/generators/GeneratorEvent.h"

#include <utility>

#include "library/core/ProgramServices.h"

namespace QEL {

namespace {

// The duration goes to the log that took the event, not to one attached during the build.
std::int32_t AddGeneratorEvent(String source, String description, bool& added) {
  ManagerEvent* log = Services().GetEventLog();
  added = log != nullptr;
  return log ? log->AddEvent(EventGenerator, 0, std::move(source), std::move(description), String()) : 0;
}

}  // namespace

GeneratorEvent::GeneratorEvent(String source, String description)
    : timer(AddGeneratorEvent(std::move(source), std::move(description), running)) {}

GeneratorEvent::~GeneratorEvent() { Stop(); }

void GeneratorEvent::Stop() {
  if (!running) return;
  running = false;
  timer.Stop();
}

}  // namespace QEL
