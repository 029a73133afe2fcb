/*
 * Keeps a table of message names and a list of listeners, and broadcasts messages to the list. The
 * constructor fills the table, from which Send takes the name it logs before it calls the
 * listeners one by one. A listener may send again from within its call; that nested broadcast
 * finishes before the outer one goes on.
 */
#include "library/core/MessageDispatcher.h"

#include <new>
#include <utility>

#include "library/core/CoreClass.h"
#include "library/core/ManagerEvent.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"

namespace QEL {

MessageDispatcher::MessageDispatcher() {
  for (const MessageName& message : MESSAGE_NAMES) RegisterMessage(message.id, message.name, message.label);
}

MessageDispatcher::~MessageDispatcher() {
  Array<MessageInfo*>* values = infos.GetValues();
  if (values) {
    for (std::int32_t i = 0; i < values->GetCount(); ++i) delete (*values)[i];
    delete values;
  }
}

void MessageDispatcher::RegisterMessage(std::int32_t id, String name, String label) {
  if (infos.Find(id)) return;
  MessageInfo* info = new (std::nothrow) MessageInfo{std::move(name), std::move(label), 0};
  // The table holds plain pointers, so an entry it did not accept is deleted here.
  if (info && !infos.Insert(id, info)) delete info;
}

void MessageDispatcher::AddListener(CoreClass* listener) { listeners.Add(listener); }

bool MessageDispatcher::RemoveListener(CoreClass* listener) { return listeners.Remove(listener); }

CoreClass* MessageDispatcher::GetListener(std::int32_t index) const {
  // Walks from the head on each call, so Send keeps no node across a listener call that may change
  // the list.
  ListPtr<CoreClass>::Node* node = listeners.GetHead();
  while (node && index-- > 0) node = node->next;
  return node ? node->item : nullptr;
}

void MessageDispatcher::Send(String sender, std::uint32_t id, std::int64_t parameter) {
  const std::int32_t messageId = static_cast<std::int32_t>(id);
  ManagerEvent* log = messageId != MESSAGE_IDLE ? Services().GetEventLog() : nullptr;
  std::int32_t serial = 0;
  // Logged before the listeners run, so messages they send are logged after this one. The entry
  // shows only the low 32 bits of the parameter.
  if (log) {
    serial = log->AddEvent(EventMessage, messageId, sender, GetMessageName(messageId),
                           String::FromIntDefault(static_cast<std::int32_t>(parameter)));
  }
  EventTimer timer(serial);
  for (std::int32_t index = 0; index < listeners.GetCount(); ++index) {
    CoreClass* listener = GetListener(index);
    if (listener) listener->OnMessage(messageId, parameter);
  }
  if (log) timer.Stop();
}

void MessageDispatcher::SendTextMessage(String sender, String text, std::int32_t value) {
  // Both addresses point at this call's own parameters: a listener must copy what it wants to
  // keep.
  Send(sender, STATUS_TEXT_MESSAGE, reinterpret_cast<std::int64_t>(&text));
  Send(std::move(sender), STATUS_VALUE_MESSAGE, reinterpret_cast<std::int64_t>(&value));
}

String MessageDispatcher::GetMessageName(std::int32_t id) const {
  const MessageInfo* info = infos.Find(id);
  if (info) return info->first;
  // No space is put in between: an unregistered 77 gives "UNKNOWN ID77".
  return String(u"UNKNOWN ID") + String::FromIntDefault(id);
}

}  // namespace QEL
