#include <gtest/gtest.h>

#include "../files/RunningLibrary.h"
#include "application/windows/WindowManagerNodes.h"
#include "library/core/Messages.h"
#include "library/gui/DragSource.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"
#include "library/gui/WindowTimer.h"
#include "library/view/ControlTreeNode.h"

namespace QEL::test {
namespace {

using ObjectsTreeLifetime = RunningLibrary;

// A click and a drop broadcast a change that rebuilds the tree while the tree's action still
// points into its rows: the old rows stay whole until the message has returned.
TEST_F(ObjectsTreeLifetime, AClickAndADropOutliveTheRebuildTheyCause) {
  Start();
  AddGroup(*Current(), u"First");
  AddGroup(*Current(), u"Second");
  static WindowManagerNodes* window = nullptr;
  window = new WindowManagerNodes(nullptr);
  window->OnMessage(MESSAGE_UI_MANAGER_NODES_REBUILD, 0);
  static WindowTimer timer;
  for (const std::int32_t kind : {TreeSelection::kClickEnded, TreeSelection::kDragDrop}) {
    static std::int32_t running = 0;
    running = kind;
    window->AddTimer(&timer, 0, 10, [](Window*, WindowTimer*, std::int32_t) {
      TreeItem* root = window->GetTree()->GetRoot();
      ASSERT_GE(root->GetChildCount(), 2);
      TreeItem* target = root->GetChild(root->GetChildCount() - 1);
      TreeItem* dragged = root->GetChild(root->GetChildCount() - 2);
      TreeSelection selection(running);
      DragSource source;
      source.objects.Add(dragged->GetObject());
      selection.items.Add(target);
      selection.dragList = &source;
      window->ControlNotifyAction(window->GetTree(), selection);
      EXPECT_NE(window->GetTree()->GetRoot()->GetChildCount(), 0);
      // What the tree reads of its action after it was handled.
      EXPECT_FALSE(target->GetText().IsEmpty());
      EXPECT_FALSE(dragged->IsSelected() && target->IsSelected());
    });
    VirtualScreen::AdvanceClock(20);
    VirtualScreen::Pump();
    window->KillTimer(&timer);
  }
  delete window;
}

}  // namespace
}  // namespace QEL::test
