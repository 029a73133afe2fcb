#include "library/gui/ManagerWindow.h"

#include <gtest/gtest.h>

#include "library/gui/Window.h"

namespace QEL {
namespace {

struct CountedWindow : Window {
  CountedWindow(std::int32_t classId, int* deleted) : classId(classId), deleted(deleted) {}
  ~CountedWindow() override { ++*deleted; }
  std::int32_t GetClassId() const override { return classId; }
  std::int32_t classId;
  int* deleted;
};

TEST(ManagerWindow, FindsByClassAndDeletesWhatIsStillOpen) {
  int deleted = 0;
  auto* view = new CountedWindow(0x800, &deleted);
  auto* history = new CountedWindow(0x350, &deleted);
  auto* kept = new CountedWindow(0x800, &deleted);
  {
    ManagerWindow windows;
    windows.AddWindow(view);
    windows.AddWindow(history);
    windows.AddWindow(kept);
    windows.AddWindow(nullptr);
    EXPECT_EQ(windows.GetWindowCount(), 3);
    EXPECT_EQ(windows.FindWindow(0x800), view);
    EXPECT_TRUE(windows.ActivateWindow(0x350));
    EXPECT_FALSE(windows.ActivateWindow(0x360));
    EXPECT_EQ(windows.FindWindow(0x360), nullptr);
    EXPECT_TRUE(windows.RemoveWindow(kept));
    EXPECT_FALSE(windows.RemoveWindow(kept));
  }
  EXPECT_EQ(deleted, 2);
  delete kept;
}

}  // namespace
}  // namespace QEL
