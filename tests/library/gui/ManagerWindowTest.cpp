/*
 * Checks how a window registry finds, activates and deletes the windows added to it. The tests add
 * heap-allocated windows whose destructor bumps a counter in the fixture, so a deletion shows up
 * as a number. The fixture attaches its own registry through the window services before a test,
 * and a dying window takes its entry out of whichever registry is attached.
 */
#include "library/gui/ManagerWindow.h"

#include <gtest/gtest.h>

#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

struct Registry final : WindowServices {
  ManagerWindow* GetWindowRegistry() const override { return windows; }
  ManagerWindow* windows = nullptr;
};

struct CountedWindow : Window {
  CountedWindow(std::int32_t classId, int* deleted) : classId(classId), deleted(deleted) {}
  ~CountedWindow() override { ++*deleted; }
  std::int32_t GetClassId() const override { return classId; }
  std::int32_t classId;
  int* deleted;
};

class ManagerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    services.windows = &windows;
    AttachWindowServices(&services);
  }
  void TearDown() override {
    // CloseAll comes before the services are detached, because a window being deleted looks up the
    // registry through them to remove its entry.
    windows.CloseAll();
    AttachWindowServices(nullptr);
  }

  ManagerWindow windows;
  Registry services;
  int deleted = 0;
};

TEST_F(ManagerWindowTest, FindAndActivateAddressTheFirstWindowOfAClass) {
  auto* first = new CountedWindow(0x350, &deleted);
  auto* second = new CountedWindow(0x350, &deleted);
  windows.AddWindow(first);
  windows.AddWindow(second);
  // A null window is ignored, so the count below stays at two.
  windows.AddWindow(nullptr);
  EXPECT_EQ(windows.GetWindowCount(), 2);
  EXPECT_EQ(windows.FindWindow(0x350), first);
  EXPECT_TRUE(windows.ActivateWindow(0x350));
  EXPECT_TRUE(windows.ActivateWindowSized(0x350, 166, 320));
  EXPECT_FALSE(windows.ActivateWindow(0x360));
  EXPECT_EQ(windows.FindWindow(0x360), nullptr);

  // A deleted window takes its own entry out; the next of its class is found.
  delete first;
  EXPECT_EQ(windows.GetWindowCount(), 1);
  EXPECT_EQ(windows.FindWindow(0x350), second);
  // With one window left, index 0 is the only valid one; 1 is just past the end and is refused
  // like -1.
  EXPECT_FALSE(windows.RemoveAt(1));
  EXPECT_FALSE(windows.RemoveAt(-1));
}

TEST_F(ManagerWindowTest, CloseAllDeletesEveryOpenWindowAndEndsEmpty) {
  for (std::int32_t classId : {0x800, 0x350, 0x800}) windows.AddWindow(new CountedWindow(classId, &deleted));
  windows.CloseAll();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(windows.GetWindowCount(), 0);
}

TEST_F(ManagerWindowTest, CloseAllEndsEvenWhenAWindowLeavesAnotherRegistry) {
  // The window's destructor removes its entry from the attached registry, not from this
  // one: the loop must still end, and the window is deleted once.
  ManagerWindow other;
  other.AddWindow(new CountedWindow(0x350, &deleted));
  other.CloseAll();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(other.GetWindowCount(), 0);
}

}  // namespace
}  // namespace QEL
