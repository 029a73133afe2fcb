#pragma once
// The program-wide broadcaster: every message is handed synchronously to every registered
// listener in registration order and logged (all but MESSAGE_IDLE) to the event log, timed
// over the whole broadcast. Nothing is queued.
#include <cstdint>

#include "library/core/HashMap.h"
#include "library/core/List.h"
#include "library/core/String.h"
#include "library/core/StringPair.h"

namespace QEL {

class CoreClass;

// first = the name ("MESSAGE_DOCUMENT_CHANGED"), second = the label, value 0.
using MessageInfo = StringPair;

class MessageDispatcher {
 public:
  // Registers the named MESSAGE_* ids.
  MessageDispatcher();
  MessageDispatcher(const MessageDispatcher&) = delete;
  MessageDispatcher& operator=(const MessageDispatcher&) = delete;
  // Deletes the listeners still registered: only heap objects may stay in the list.
  ~MessageDispatcher();

  // The first registration of an id stays.
  void RegisterMessage(std::int32_t id, String name, String label);
  // Null is ignored; an object added twice is called twice.
  void AddListener(CoreClass* listener);
  // What a listener does before it is destroyed; false when it was not registered.
  bool RemoveListener(CoreClass* listener);

  // Listeners are called by position, the count read again after every call: one added
  // during the broadcast is called in it, and removing oneself or an earlier listener
  // makes the next one move into the current place and miss this broadcast.
  void Send(String sender, std::uint32_t id, std::int64_t parameter);
  // STATUS_TEXT_MESSAGE with the address of the text, then STATUS_VALUE_MESSAGE with the
  // address of the value.
  void SendTextMessage(String sender, String text, std::int32_t value);

  // The registered name, or "UNKNOWN ID" followed by the id in decimal.
  String GetMessageName(std::int32_t id) const;
  const MessageInfo* FindMessage(std::int32_t id) const { return infos.Find(id); }
  std::int32_t GetListenerCount() const { return listeners.GetCount(); }

 private:
  CoreClass* GetListener(std::int32_t index) const;

  ListPtr<CoreClass> listeners;
  HashMap<MessageInfo> infos;
};

}  // namespace QEL
