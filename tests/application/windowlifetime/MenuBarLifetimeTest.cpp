#include <gtest/gtest.h>

#include "../files/RunningLibrary.h"
#include "application/windows/WindowToolBarMenu.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/WindowTimer.h"

namespace QEL::test {
namespace {

using MenuBarLifetime = RunningLibrary;

// A menu command whose broadcast rebuilds the menu bar replaces the bar while the bar's own
// command still runs: the old bar stays whole until the message has returned.
TEST_F(MenuBarLifetime, ANewDocumentChosenFromTheMenuOutlivesTheRebuildOfTheBar) {
  Start();
  static WindowToolBarMenu* menu = nullptr;
  menu = new WindowToolBarMenu(nullptr);
  static WindowTimer timer;
  menu->AddTimer(&timer, 0, 10, [](Window*, WindowTimer*, std::int32_t) {
    ControlMenu* bar = menu->GetMenuControl();
    ASSERT_NE(bar, nullptr);
    bar->OnMenuCommand(0x1000);
    EXPECT_NE(menu->GetMenuControl(), bar);
    EXPECT_EQ(bar->GetWindow(), menu);
  });
  VirtualScreen::AdvanceClock(20);
  VirtualScreen::Pump();
  menu->KillTimer(&timer);
  EXPECT_EQ(DocumentCount(), 2);
  delete menu;
}

}  // namespace
}  // namespace QEL::test
