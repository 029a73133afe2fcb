/*
 * Tests a bounded event log whose serial numbers keep growing while old records drop out. AddEvent
 * returns the serial, and a duration is attached to it later, directly or through an EventTimer.
 * Listed index 0 is the oldest record still stored, so a serial and a list index differ once the
 * log has overflowed or been cleared.
 */
#include "library/core/ManagerEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <thread>

#include "TestServices.h"

namespace QEL {
namespace {

// Writes the loop index into both the id and the data text, so that in a fresh log each of them
// can be checked against the serial.
std::unique_ptr<ManagerEvent> LogWith(std::int32_t events) {
  auto log = std::make_unique<ManagerEvent>();
  for (std::int32_t i = 0; i < events; ++i) {
    log->AddEvent(EventInput, i, u"Window::OnMouseLButtonDown", u"Mouse Left Down", String::FromIntDefault(i));
  }
  return log;
}

TEST(ManagerEvent, ListsTheNewestEventsOldestFirst) {
  struct Case {
    std::int32_t added;
    std::int32_t firstListed;
    std::int32_t listed;
  };
  // After 1500 additions the newest 1024 remain, so the list starts at serial 1500 - 1024 = 476.
  // GetCount still reports 1500, as it includes the dropped events.
  const Case cases[] = {{0, 0, 0}, {3, 0, 3}, {1024, 0, 1024}, {1025, 1, 1024}, {1500, 476, 1024}};
  for (const Case& c : cases) {
    auto log = LogWith(c.added);
    EXPECT_EQ(log->GetCount(), c.added);
    EXPECT_EQ(log->GetNextSerial(), c.added);
    ASSERT_EQ(log->GetListedCount(), c.listed) << c.added;
    for (std::int32_t i = 0; i < c.listed; ++i) {
      EventRecord record = log->GetListedEvent(i);
      ASSERT_EQ(record.serial, c.firstListed + i) << c.added;
      EXPECT_EQ(record.id, record.serial);
      EXPECT_EQ(record.data, String::FromIntDefault(record.serial));
    }
  }
}

TEST(ManagerEvent, ClearingForgetsTheStoredEventsAndKeepsTheNumbering) {
  auto log = LogWith(1500);
  log->ClearStored();
  EXPECT_EQ(log->GetListedCount(), 0);
  EXPECT_EQ(log->GetListedEvent(0).serial, 0) << "an empty record past the stored ones";
  EXPECT_EQ(log->GetNextSerial(), 1500);
  // The first event after clearing takes serial 1500 but list index 0.
  EXPECT_EQ(log->AddEvent(EventCommand, 7, u"Source", u"After", u""), 1500);
  ASSERT_EQ(log->GetListedCount(), 1);
  EXPECT_EQ(log->GetListedEvent(0).serial, 1500);
  EXPECT_EQ(log->GetListedEvent(0).description, String(u"After"));
}

TEST(ManagerEvent, KeepsTheTextsAndTheTimeOfAnEvent) {
  ManagerEvent log;
  String source = u"NodeModifierBend";
  EXPECT_EQ(log.AddEvent(EventModifier, 0x1810, source, u"Modifier NodeModifierBend", u""), 0);
  // Changing the caller's string afterwards must not reach the stored record.
  source = u"changed";
  EventRecord record = log.GetListedEvent(0);
  EXPECT_EQ(record.type, EventModifier);
  EXPECT_EQ(record.source, String(u"NodeModifierBend"));
  EXPECT_EQ(record.description, String(u"Modifier NodeModifierBend"));
  // The hour has no leading zero: 9:05:07 matches, 09:05:07 does not.
  EXPECT_TRUE(std::regex_match(record.timeOfDay.ToUtf8(), std::regex("([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")))
      << record.timeOfDay.ToUtf8();
  EXPECT_TRUE(record.duration.IsEmpty());
}

TEST(ManagerEvent, DurationsAreTruncatedToThreeDecimals) {
  ManagerEvent log;
  std::int32_t serial = log.AddEvent(EventRedraw, 0, u"ControlView3D::OnPaint", u"Paint", u"");
  // Rounding would give 12.346, so this value tells truncation apart.
  log.SetEventDuration(serial, 12.34567);
  EXPECT_EQ(log.GetListedEvent(0).duration, String(u"12.345"));
  log.SetEventDuration(serial, 0.125);
  EXPECT_EQ(log.GetListedEvent(0).duration, String(u"0.125"));

  // A new event in the same slot starts untimed again.
  for (std::int32_t i = 0; i < ManagerEvent::kCapacity; ++i) log.AddEvent(EventRedraw, 0, u"", u"", u"");
  // One event plus kCapacity more have been added, so serial 0 has dropped out and the last list
  // index holds serial kCapacity.
  EXPECT_EQ(log.GetListedEvent(ManagerEvent::kCapacity - 1).serial, ManagerEvent::kCapacity);
  EXPECT_TRUE(log.GetListedEvent(ManagerEvent::kCapacity - 1).duration.IsEmpty());
  // A late duration of the event the slot held before lands on no other event.
  log.SetEventDuration(serial, 7.5);
  EXPECT_TRUE(log.GetListedEvent(ManagerEvent::kCapacity - 1).duration.IsEmpty());
}

TEST(ManagerEvent, TimerWritesIntoTheProgramLog) {
  ManagerEvent log;
  TestServices services;
  services.events = &log;
  std::int32_t serial = log.AddEvent(EventGenerator, 0x1521, u"NodeSurfacePolyCube", u"Generator", u"");
  // The timer is given a serial and no log, so it finds the log through services.events, which is
  // set before and cleared after its use.
  EventTimer timer(serial);
  timer.Stop();
  services.events = nullptr;
  EXPECT_FALSE(log.GetListedEvent(0).duration.IsEmpty());
}

// Objects evaluated on background threads log as well.
TEST(ManagerEvent, AdditionsFromSeveralThreadsGetDistinctSerials) {
  ManagerEvent log;
  auto add = [&log] {
    for (std::int32_t i = 0; i < 3000; ++i) {
      std::int32_t serial = log.AddEvent(EventGenerator, i, u"NodeSurfacePolyTorus", u"Generator", u"threaded");
      log.SetEventDuration(serial, 1.5);
    }
  };
  std::thread first(add);
  std::thread second(add);
  first.join();
  second.join();
  EXPECT_EQ(log.GetCount(), 6000);
  ASSERT_EQ(log.GetListedCount(), ManagerEvent::kCapacity);
  for (std::int32_t i = 0; i < ManagerEvent::kCapacity; ++i) {
    EventRecord record = log.GetListedEvent(i);
    // Two threads add 6000 events in total. An unbroken run of serials up to 5999 shows that none
    // was handed out twice or skipped among the listed ones.
    ASSERT_EQ(record.serial, 6000 - ManagerEvent::kCapacity + i);
    EXPECT_EQ(record.data, String(u"threaded"));
  }
}

TEST(ManagerEvent, NamesTheEventTypes) {
  const char16_t* names[] = {u"Message", u"Command", u"Redraw", u"Input", u"Generator", u"Modifier", u"Error"};
  for (std::int32_t type = 0; type < 7; ++type) EXPECT_EQ(ManagerEvent::GetTypeName(type), String(names[type]));
  // Numbers past either end of the name table must give the fallback name.
  EXPECT_EQ(ManagerEvent::GetTypeName(9), String(u"Unknown"));
  EXPECT_EQ(ManagerEvent::GetTypeName(-1), String(u"Unknown"));
  EXPECT_EQ(ManagerEvent().GetClassName(), String(u"ManagerEvent"));
}

}  // namespace
}  // namespace QEL
