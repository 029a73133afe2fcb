/*
 * Records program events in a fixed ring and hands out copies of them, while timers fill in how
 * long the work took. AddEvent returns a serial number, which leads back to the event's slot until
 * a newer event takes that slot over. An EventTimer built with the serial reads the performance
 * counter and, on Stop, passes milliseconds to the log that Services() supplies. One critical
 * section guards the ring, the count and the next serial, so several threads can share the log.
 */
#include "library/core/ManagerEvent.h"

#include <utility>

#include "library/core/DateTime.h"
#include "library/core/ProgramServices.h"

namespace QEL {

namespace {

// Serials wrap around after 2^32 events; as 2^32 is a multiple of the ring size, the slot
// of a serial stays its remainder taken without sign.
std::int32_t SlotOf(std::int64_t serial) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(serial) % ManagerEvent::kCapacity);
}

// A getter's return value is built before the destructor leaves the section, so the data is copied
// while still protected.
class Lock {
 public:
  explicit Lock(CRITICAL_SECTION& section) : section(section) { EnterCriticalSection(&section); }
  ~Lock() { LeaveCriticalSection(&section); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION& section;
};

String TimeOfDayNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  DateTime time;
  time.hour = now.wHour;
  time.minute = now.wMinute;
  time.second = now.wSecond;
  time.millisecond = now.wMilliseconds;
  String text = StringFromDateTime(time, false);
  time.ClearKeys();
  return text;
}

}  // namespace

ManagerEvent::ManagerEvent() { InitializeCriticalSection(&lock); }

ManagerEvent::~ManagerEvent() { DeleteCriticalSection(&lock); }

String ManagerEvent::GetClassName() const { return u"ManagerEvent"; }

std::int32_t ManagerEvent::AddEvent(std::int32_t type, std::int32_t id, String source, String description,
                                    String data) {
  // Formatted before the lock is taken, so other threads do not wait for it.
  String timeOfDay = TimeOfDayNow();
  Lock hold(lock);
  std::int32_t serial = nextSerial;
  // Unsigned arithmetic, because the step past 2147483647 would be undefined as a signed addition.
  nextSerial = static_cast<std::int32_t>(static_cast<std::uint32_t>(nextSerial) + 1);
  EventRecord& record = records[SlotOf(serial)];
  record.serial = serial;
  record.id = id;
  record.type = type;
  record.timeOfDay = std::move(timeOfDay);
  // Drops the duration of the event that held this slot 1024 serials earlier.
  record.duration = String();
  record.source = std::move(source);
  record.description = std::move(description);
  record.data = std::move(data);
  if (count < INT32_MAX) ++count;
  return serial;
}

void ManagerEvent::SetEventDuration(std::int32_t serial, double milliseconds) {
  String text = String::FromDouble(milliseconds, 1, 3);
  Lock hold(lock);
  // A slot taken over by a newer event keeps that event's duration.
  EventRecord& record = records[SlotOf(serial)];
  if (record.serial == serial) record.duration = std::move(text);
}

String ManagerEvent::GetTypeName(std::int32_t type) {
  switch (type) {
    case EventMessage:
      return u"Message";
    case EventCommand:
      return u"Command";
    case EventRedraw:
      return u"Redraw";
    case EventInput:
      return u"Input";
    case EventGenerator:
      return u"Generator";
    case EventModifier:
      return u"Modifier";
    case EventError:
      return u"Error";
    default:
      return u"Unknown";
  }
}

std::int32_t ManagerEvent::GetCount() const {
  Lock hold(lock);
  return count;
}

std::int32_t ManagerEvent::GetNextSerial() const {
  Lock hold(lock);
  return nextSerial;
}

std::int32_t ManagerEvent::GetListedCount() const {
  Lock hold(lock);
  return count < kCapacity ? count : kCapacity;
}

EventRecord ManagerEvent::GetListedEvent(std::int32_t index) const {
  Lock hold(lock);
  std::int32_t listed = count < kCapacity ? count : kCapacity;
  if (index < 0 || index >= listed) return EventRecord();
  // With 1500 events added, index 0 is serial 0 + 1500 - 1024 = 476. An event added between two
  // calls to a full ring shifts every index by one.
  return records[SlotOf(static_cast<std::int64_t>(index) + nextSerial - listed)];
}

void ManagerEvent::ClearStored() {
  Lock hold(lock);
  count = 0;
}

EventTimer::EventTimer(std::int32_t serial) : serial(serial) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  start = now.QuadPart;
}

void EventTimer::Stop() {
  LARGE_INTEGER now;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  stop = now.QuadPart;
  // The span runs from construction, so a second Stop would count the first span again. 25,000
  // ticks at 10,000,000 per second give 2.5 ms.
  elapsed += stop - start;
  double milliseconds = static_cast<double>(elapsed) / static_cast<double>(frequency.QuadPart) * 1000.0;
  ManagerEvent* log = Services().GetEventLog();
  if (log) log->SetEventDuration(serial, milliseconds);
}

}  // namespace QEL
