/*
 * Checks how a MessageDispatcher names messages, passes them to its listeners, logs them and
 * disposes of listeners at the end. Send walks the listeners by position while they may add,
 * remove or send again, and the tests fix the resulting order through a call list that the
 * listeners share. The fixture installs the dispatcher and an event log as services, which is how
 * objects that send by themselves reach them. Listeners on the stack have to be removed before a
 * test ends, because the dispatcher deletes those still registered.
 */
#include "library/core/MessageDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "library/core/CoreClass.h"
#include "library/core/ManagerEvent.h"
#include "library/core/Messages.h"
#include "TestServices.h"
#include "platform/win32/Kernel.h"

namespace QEL {
namespace {

struct Call {
  std::string listener;
  std::int32_t id;
  std::int64_t parameter;
  bool operator==(const Call&) const = default;
};

// Writes its name and the message into a list shared with the other listeners, so one vector shows
// the order across all of them. The call is recorded before the optional hook runs; a message sent
// from inside the hook therefore appears after the one that caused it.
class Listener : public CoreClass {
 public:
  Listener(std::string name, std::vector<Call>& calls) : name(std::move(name)), calls(calls) {}
  String GetClassName() const override { return u"Listener"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override {
    calls.push_back({name, id, parameter});
    if (onMessage) onMessage(id, parameter);
  }

  std::string name;
  std::vector<Call>& calls;
  std::function<void(std::int32_t, std::int64_t)> onMessage;
};

// A dispatcher and an event log installed as the program's own for one test.
class Dispatching : public ::testing::Test {
 protected:
  void SetUp() override {
    services.events = &log;
    services.messages = &dispatcher;
  }
  // Runs before the fixture's members are destroyed, so the services do not keep pointers to a
  // dead dispatcher or log.
  void TearDown() override {
    services.messages = nullptr;
    services.events = nullptr;
  }
  // Listeners on the stack must leave before the dispatcher deletes what is left.
  void Forget(Listener& listener) {
    // A listener can be registered more than once and each call takes out one registration, so
    // this repeats until none is found.
    while (dispatcher.RemoveListener(&listener)) {
    }
  }

  TestServices services;
  ManagerEvent log;
  MessageDispatcher dispatcher;
  std::vector<Call> calls;
};

TEST(MessageDispatcherNames, RegistersTheNamedIdsOnce) {
  MessageDispatcher dispatcher;
  std::set<std::int32_t> ids;
  for (const MessageName& message : MESSAGE_NAMES) {
    ids.insert(message.id);
    const MessageInfo* info = dispatcher.FindMessage(message.id);
    ASSERT_NE(info, nullptr) << message.id;
    EXPECT_EQ(info->first, String(message.name));
    EXPECT_EQ(info->second, String(message.label));
    EXPECT_EQ(info->value, 0);
  }
  // The set drops duplicates, so this counts distinct ids.
  EXPECT_EQ(ids.size(), 53u);

  EXPECT_EQ(dispatcher.GetMessageName(0x300), String(u"MESSAGE_DOCUMENT_CHANGED"));
  // An unregistered id is shown in decimal: 0x1352 is 4946.
  EXPECT_EQ(dispatcher.GetMessageName(0x1352), String(u"UNKNOWN ID4946"));
  EXPECT_EQ(dispatcher.GetMessageName(-5), String(u"UNKNOWN ID-5"));
  // Two ids may share a label while their names differ, so a label does not identify a message.
  EXPECT_EQ(dispatcher.FindMessage(0x1322)->second, dispatcher.FindMessage(0x1323)->second);
  EXPECT_NE(dispatcher.GetMessageName(0x1322), dispatcher.GetMessageName(0x1323));

  // The first registration of an id wins; a later one is ignored. The id 0x1352 was still free, so
  // its registration takes effect.
  dispatcher.RegisterMessage(0x300, u"OTHER", u"Other");
  EXPECT_EQ(dispatcher.GetMessageName(0x300), String(u"MESSAGE_DOCUMENT_CHANGED"));
  dispatcher.RegisterMessage(0x1352, u"MESSAGE_STATUS", u"Status");
  EXPECT_EQ(dispatcher.GetMessageName(0x1352), String(u"MESSAGE_STATUS"));
}

TEST_F(Dispatching, CallsListenersByPositionInRegistrationOrder) {
  Listener a("A", calls), b("B", calls), c("C", calls), late("D", calls);
  dispatcher.AddListener(&a);
  // A null listener is not stored: the count is still 4 after the four real additions.
  dispatcher.AddListener(nullptr);
  dispatcher.AddListener(&b);
  dispatcher.AddListener(&c);
  dispatcher.AddListener(&b);
  dispatcher.Send(u"Test", MESSAGE_UI_UPDATE, 7);
  EXPECT_EQ(calls, (std::vector<Call>{{"A", 0x1101, 7}, {"B", 0x1101, 7}, {"C", 0x1101, 7}, {"B", 0x1101, 7}}));

  // Added during the broadcast: called in it, after everyone registered before.
  calls.clear();
  a.onMessage = [&](std::int32_t, std::int64_t) {
    // The check on 4 makes the hook add the late listener once; without it, a later broadcast
    // would add another.
    if (dispatcher.GetListenerCount() == 4) dispatcher.AddListener(&late);
  };
  dispatcher.Send(u"Test", MESSAGE_UI_REBUILD, 0);
  EXPECT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls.back().listener, "D");

  Forget(a);
  Forget(b);
  Forget(c);
  Forget(late);
}

TEST_F(Dispatching, RemovalDuringABroadcastSkipsTheListenerThatMovesUp) {
  Listener a("A", calls), b("B", calls), c("C", calls);
  dispatcher.AddListener(&a);
  dispatcher.AddListener(&b);
  dispatcher.AddListener(&c);
  // A leaves position 0, B moves up into it, and the walk goes on at position 1 with C. B misses
  // this one message and gets the next.
  a.onMessage = [&](std::int32_t, std::int64_t) { dispatcher.RemoveListener(&a); };
  dispatcher.Send(u"Test", MESSAGE_UI_UPDATE, 0);
  EXPECT_EQ(calls, (std::vector<Call>{{"A", 0x1101, 0}, {"C", 0x1101, 0}}));

  calls.clear();
  dispatcher.Send(u"Test", MESSAGE_UI_UPDATE, 0);
  EXPECT_EQ(calls, (std::vector<Call>{{"B", 0x1101, 0}, {"C", 0x1101, 0}}));
  Forget(b);
  Forget(c);
}

TEST_F(Dispatching, NestedBroadcastEndsBeforeTheOuterOneGoesOn) {
  Listener a("A", calls), b("B", calls);
  dispatcher.AddListener(&a);
  dispatcher.AddListener(&b);
  a.onMessage = [&](std::int32_t id, std::int64_t) {
    // The inner message comes back to A as well, so without this check on the id A would send
    // without end.
    if (id == MESSAGE_UI_UPDATE) dispatcher.Send(u"Inner", MESSAGE_UI_VIEW_UPDATE, 1);
  };
  dispatcher.Send(u"Outer", MESSAGE_UI_UPDATE, 0);
  EXPECT_EQ(calls, (std::vector<Call>{{"A", 0x1101, 0}, {"A", 0x1110, 1}, {"B", 0x1110, 1}, {"B", 0x1101, 0}}));
  Forget(a);
  Forget(b);
}

TEST_F(Dispatching, LogsEveryMessageButIdleTimedOverTheWholeBroadcast) {
  Listener slow("slow", calls);
  slow.onMessage = [](std::int32_t, std::int64_t) { Sleep(5); };
  dispatcher.AddListener(&slow);

  // Idle messages still reach the listeners but leave no record and use up no serial number: the
  // first record below has serial 0.
  dispatcher.Send(u"Idle", MESSAGE_IDLE, 0);
  EXPECT_EQ(log.GetCount(), 0);
  EXPECT_EQ(calls.size(), 1u);

  // The log keeps only the low 32 bits of the parameter as a signed number, so 0x1FFFFFFFF is
  // listed as -1.
  dispatcher.Send(u"Document", MESSAGE_UI_UPDATE, 0x1FFFFFFFFll);
  dispatcher.Send(u"Document", 0x1999, 42);
  ASSERT_EQ(log.GetCount(), 2);
  EventRecord first = log.GetListedEvent(0);
  EXPECT_EQ(first.serial, 0);
  EXPECT_EQ(first.type, EventMessage);
  EXPECT_EQ(first.id, MESSAGE_UI_UPDATE);
  EXPECT_EQ(first.source, String(u"Document"));
  EXPECT_EQ(first.description, String(u"MESSAGE_UI_UPDATE"));
  EXPECT_EQ(first.data, String(u"-1"));
  // The listener sleeps for 5 ms, so the logged duration is in milliseconds and includes the time
  // spent in listeners.
  EXPECT_GE(std::stod(first.duration.ToUtf8()), 5.0);
  EventRecord second = log.GetListedEvent(1);
  EXPECT_EQ(second.description, String(u"UNKNOWN ID6553"));
  EXPECT_EQ(second.data, String(u"42"));
  Forget(slow);
}

class Sender : public CoreClass {
 public:
  String GetClassName() const override { return u"Sender"; }
};

TEST_F(Dispatching, ObjectsSendUnderTheirClassName) {
  Listener a("A", calls);
  std::vector<std::string> texts;
  std::vector<std::int32_t> values;
  a.onMessage = [&](std::int32_t id, std::int64_t parameter) {
    // Text and value travel as pointers inside the 64-bit parameter. The hook copies what they
    // point to at once, so the test does not rely on them after the call.
    if (id == STATUS_TEXT_MESSAGE) texts.push_back(reinterpret_cast<const String*>(parameter)->ToUtf8());
    if (id == STATUS_VALUE_MESSAGE) values.push_back(*reinterpret_cast<const std::int32_t*>(parameter));
  };
  dispatcher.AddListener(&a);
  Sender sender;
  sender.SendMessage(MESSAGE_DOCUMENT_CHANGED, 3);
  // One call sends two messages, first the text and then the value, which makes three calls and
  // three log records in all.
  sender.SendTextMessage(u"Please select a curve span.", 12);

  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].id, STATUS_TEXT_MESSAGE);
  EXPECT_EQ(calls[2].id, STATUS_VALUE_MESSAGE);
  EXPECT_EQ(texts, std::vector<std::string>{"Please select a curve span."});
  EXPECT_EQ(values, std::vector<std::int32_t>{12});
  ASSERT_EQ(log.GetCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(log.GetListedEvent(i).source, String(u"Sender"));
  Forget(a);
}

TEST(MessageDispatcherLifetime, DeletesTheListenersStillRegistered) {
  struct Counted : CoreClass {
    explicit Counted(int& deleted) : deleted(deleted) {}
    ~Counted() override { ++deleted; }
    String GetClassName() const override { return u"Counted"; }
    int& deleted;
  };
  int deleted = 0;
  {
    MessageDispatcher dispatcher;
    // Allocated with new because the dispatcher deletes what is still registered when it is
    // destroyed.
    dispatcher.AddListener(new Counted(deleted));
    Counted* leaving = new Counted(deleted);
    dispatcher.AddListener(leaving);
    // Removal hands the object back to the caller, who then has to delete it; the dispatcher's end
    // adds only the other one, from 1 to 2.
    EXPECT_TRUE(dispatcher.RemoveListener(leaving));
    delete leaving;
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 2);
}

}  // namespace
}  // namespace QEL
