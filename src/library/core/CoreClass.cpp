/*
 * Sends messages under the object's own class name through the program-wide dispatcher, dropping
 * them silently when there is none, and tests class ids by mask.
 */
#include "library/core/CoreClass.h"

#include <utility>

#include "library/core/ClassIds.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/ProgramServices.h"

namespace QEL {

void CoreClass::OnMessage(std::int32_t, std::int64_t) {}

void CoreClass::SendMessage(std::int32_t id, std::int64_t parameter) {
  MessageDispatcher* dispatcher = Services().GetMessageDispatcher();
  if (dispatcher) dispatcher->Send(GetClassName(), static_cast<std::uint32_t>(id), parameter);
}

void CoreClass::SendTextMessage(String text, std::int32_t value) {
  MessageDispatcher* dispatcher = Services().GetMessageDispatcher();
  if (dispatcher) dispatcher->SendTextMessage(GetClassName(), std::move(text), value);
}

// The mask is the caller's, not GetClassIdMask: 0x1511 matches 0x1510 under 0xFFF0, not under
// 0xFFFF.
bool CoreClass::IsClassId(std::int32_t classId, std::int32_t mask) const {
  return IsClassIdOfKind(GetClassId(), classId, mask);
}

}  // namespace QEL
