#include <gtest/gtest.h>

#include "../files/RunningLibrary.h"
#include "application/windows/WindowToolBarTools.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/WindowTimer.h"

namespace QEL::test {
namespace {

using ToolBarLifetime = RunningLibrary;

// A tool chosen on the tools bar rebuilds the bar before the command runs: the pressed button
// goes with the rebuild while its notification is still running.
TEST_F(ToolBarLifetime, AToolChosenFromTheToolsBarOutlivesItsOwnRebuild) {
  Start();
  static WindowToolBarTools* bar = nullptr;
  bar = new WindowToolBarTools(nullptr, WindowToolBar::kHorizontal);
  static WindowTimer timer;
  for (const std::int32_t choice : {-1, 0x2062, 0x2087}) {
    static std::int32_t chosen = 0;
    chosen = choice;
    bar->AddTimer(&timer, 0, 10, [](Window*, WindowTimer*, std::int32_t) {
      ControlCollection* collection = bar->GetCollection();
      Control* pressed = collection->GetItem(collection->GetItemCount() - 1)->control;
      bar->ControlNotifyCommand(pressed, chosen);
      // What a button does after its notification: it asks for its own redraw.
      pressed->Redraw();
      EXPECT_NE(bar->GetCollection(), collection);
    });
    VirtualScreen::AdvanceClock(20);
    VirtualScreen::Pump();
    bar->KillTimer(&timer);
  }
  EXPECT_EQ(bar->GetGroupCommand(3), 0x2087);
  EXPECT_EQ(bar->GetGroupCommand(2), 0x2062);
  delete bar;
}

}  // namespace
}  // namespace QEL::test
