/*
 * Shows recording hosts in an attribute manager and checks when each gains and loses the manager's
 * window. The hosts log their own notifications, while the manager keeps a list of bindings across
 * hosts, so order can be checked both within one host and between two.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/core/Messages.h"
#include "library/data/WindowHost.h"
#include "support/AttributeManager.h"

namespace QEL {
namespace {

// Records when it is bound and unbound, with the window it had at that moment.
class RecordingHost : public WindowHost {
 public:
  String GetClassName() const override { return u"RecordingHost"; }
  // Codes are 1 for attached and 2 for detached, negated if the host has no window at that moment.
  void OnWindowAttached(Window*) override { events.push_back(GetWindow() ? 1 : -1); }
  void OnWindowDetached(Window*) override { events.push_back(GetWindow() ? 2 : -2); }
  std::vector<int> events;
};

TEST(AttributeManagerTest, ShowingAnotherObjectUnbindsTheFirstBeforeBindingTheSecond) {
  RecordingHost a;
  RecordingHost b;
  AttributeManager manager;
  manager.Show(&a);
  EXPECT_EQ(a.GetWindow(), &manager.GetWindow());
  manager.Show(&b);
  EXPECT_EQ(a.GetWindow(), nullptr);
  EXPECT_EQ(b.GetWindow(), &manager.GetWindow());
  // Each is told while it still holds the window.
  EXPECT_EQ(a.events, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.events, (std::vector<int>{1}));
  const auto& bindings = manager.GetBindings();
  ASSERT_EQ(bindings.GetCount(), 3);
  EXPECT_TRUE(bindings[0].bound && bindings[0].host == &a);
  EXPECT_TRUE(!bindings[1].bound && bindings[1].host == &a);
  EXPECT_TRUE(bindings[2].bound && bindings[2].host == &b);
}

TEST(AttributeManagerTest, TheRebuildMessageRebindsTheShownObjectAndOthersDoNot) {
  RecordingHost host;
  AttributeManager manager;
  // With no object shown, a rebuild has nothing to bind.
  manager.OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  EXPECT_EQ(manager.GetBindings().GetCount(), 0);
  manager.Show(&host);
  manager.OnMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  EXPECT_EQ(host.events, (std::vector<int>{1}));
  // A rebuild detaches and attaches the same host, adding 2 and then 1, and the host stays the
  // shown one.
  manager.OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1);
  EXPECT_EQ(host.events, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(manager.GetShown(), &host);
  manager.Show(nullptr);
  EXPECT_EQ(host.events, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(manager.GetShown(), nullptr);
}

TEST(AttributeManagerTest, DestroyingTheManagerUnbindsItsObject) {
  // The host is declared outside the block so that it outlives the manager and can be inspected
  // afterwards.
  RecordingHost host;
  {
    AttributeManager manager;
    manager.Show(&host);
  }
  EXPECT_EQ(host.events, (std::vector<int>{1, 2}));
  EXPECT_EQ(host.GetWindow(), nullptr);
}

}  // namespace
}  // namespace QEL
