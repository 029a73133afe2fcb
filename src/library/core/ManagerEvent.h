#pragma once
// The program-wide event log: a ring of the last 1024 events, each with its serial number,
// the local time it was added, the duration its timer measured and three texts.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/String.h"
#include "platform/win32/Kernel.h"

namespace QEL {

enum EventType : std::int32_t {
  EventMessage = 0,
  EventCommand = 1,
  EventRedraw = 2,
  EventInput = 3,
  EventGenerator = 4,
  EventModifier = 5,
  EventError = 6,
};

struct EventRecord {
  std::int32_t serial = 0;
  std::int32_t id = 0;
  std::int32_t type = 0;
  String timeOfDay;    // "9:05:03"
  String duration;     // milliseconds with three decimals; empty until timed
  String source;       // a sender's class name or a handler name
  String description;  // what happened
  String data;         // a parameter as text
};

class ManagerEvent : public CoreClass {
 public:
  static constexpr std::int32_t kCapacity = 1024;

  ManagerEvent();
  ~ManagerEvent() override;

  String GetClassName() const override;

  // Returns the new event's serial number.
  std::int32_t AddEvent(std::int32_t type, std::int32_t id, String source, String description, String data);
  void SetEventDuration(std::int32_t serial, double milliseconds);
  // "Message", "Command", ... or "Unknown".
  static String GetTypeName(std::int32_t type);

  // Events added so far, not capped.
  std::int32_t GetCount() const;
  std::int32_t GetNextSerial() const;
  // The events the ring still holds, min(count, 1024), listed oldest first.
  std::int32_t GetListedCount() const;
  // A copy, so that a reader never sees a record half overwritten by another thread.
  EventRecord GetListedEvent(std::int32_t index) const;
  // Forgets the stored events; the serial numbers go on where they were.
  void ClearStored();

 private:
  // Evaluations of private document copies on background threads log too.
  mutable CRITICAL_SECTION lock;
  EventRecord records[kCapacity];
  std::int32_t count = 0;
  std::int32_t nextSerial = 0;
};

// Times the work of one event: started for its serial, stopped when the work is done,
// which writes the elapsed milliseconds into the event of the program-wide log.
class EventTimer {
 public:
  explicit EventTimer(std::int32_t serial);
  void Stop();

 private:
  std::int32_t serial;
  std::int64_t start = 0;
  std::int64_t stop = 0;
  std::int64_t elapsed = 0;
};

}  // namespace QEL
