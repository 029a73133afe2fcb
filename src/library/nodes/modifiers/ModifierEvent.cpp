#include "library/nodes/modifiers/ModifierEvent.h"

#include <utility>

#include "library/core/ProgramServices.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

// The duration goes to the log that took the event, not to one attached during the run.
std::int32_t AddModifierEvent(String source, const Node* owner, bool& added) {
  ManagerEvent* log = Services().GetEventLog();
  added = log != nullptr;
  return log ? log->AddEvent(EventModifier, 0, std::move(source), owner ? owner->GetName() : String(), String())
             : 0;
}

}  // namespace

ModifierEvent::ModifierEvent(String source, const Node* owner) : timer(AddModifierEvent(std::move(source), owner, running)) {}

ModifierEvent::~ModifierEvent() { Stop(); }

void ModifierEvent::Stop() {
  if (!running) return;
  running = false;
  timer.Stop();
}

}  // namespace QEL
