/*
 * Clicks through a view's menu with simulated mouse input and checks that the command acts while
 * the main frame stays active. The fixture creates and shows the frame, then pumps messages so
 * that its windows are ready. The test finds a view through the window registry, opens a pop-up
 * from its menu bar and clicks an item inside it.
 */
#include <gtest/gtest.h>

#include "WindowsFixture.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/WindowMenu.h"
#include "library/gui/WindowServices.h"
#include "library/gui/WindowView.h"
#include "platform/mfc/Wnd.h"

namespace QEL::test {
namespace {

class ViewMenuBar : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
    library.mainFrame->ShowWindow(SW_SHOW);
    VirtualScreen::Pump();
  }
  void TearDown() override {
    // The frame is null if its creation failed in SetUp.
    if (library.mainFrame) library.mainFrame->DestroyWindow();
    WindowsFixture::TearDown();
  }

  static WindowView* FirstView() {
    ManagerWindow* registry = GetWindowServices().GetWindowRegistry();
    for (std::int32_t i = 0; registry && i < registry->GetWindowCount(); ++i) {
      if (auto* view = dynamic_cast<WindowView*>(registry->GetWindow(i))) return view;
    }
    return nullptr;
  }

  // Messages are pumped after each step, so the move, press and release are handled one at a time.
  static void ClickAt(const PointInt& screen) {
    VirtualScreen::MouseMove(screen.x, screen.y);
    VirtualScreen::Pump();
    VirtualScreen::MouseButton(0, true);
    VirtualScreen::Pump();
    VirtualScreen::MouseButton(0, false);
    VirtualScreen::Pump();
  }
};

// The Display menu of a view runs in a pop-up window of its own, which leaves the activation
// with the main frame: the views keep their menu bars and the click toggles the item.
TEST_F(ViewMenuBar, AClickOnAnItemOfAViewsMenuActsAndTheViewsKeepTheirMenuBars) {
  WindowView* view = FirstView();
  ASSERT_NE(view, nullptr);
  ControlMenu* bar = view->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  // Kept only for comparison: the same address after the clicks means the bar's tree was not
  // replaced.
  MenuData* tree = bar->GetMenuData();
  MenuItem* display = nullptr;
  for (auto* node = bar->GetItems().GetHead(); node; node = node->next) {
    if (node->item->text == String(u"Display")) display = node->item;
  }
  ASSERT_NE(display, nullptr);
  const RectInt screen = bar->GetScreenRect();
  // Item rectangles are relative to the bar, so its screen origin is added. Edges at 40 and 100
  // give a click 70 pixels from the bar's left.
  ClickAt(PointInt{screen.left + (display->rect.left + display->rect.right) / 2, screen.top + 8});
  WindowMenu* popup = bar->GetPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenu(), display->data);
  ASSERT_EQ(GetActiveWindow(), library.mainFrame->m_hWnd);
  const MenuItem* last = popup->GetItems().GetTail()->item;
  ASSERT_EQ(last->text, String(u"Extra Overlay"));
  // Read before the click, since the item toggles and its starting state is not fixed.
  const bool before = view->IsCommandChecked(0x3444);
  const RectInt inside = popup->GetWindowRect();
  ClickAt(PointInt{inside.left + (last->rect.left + last->rect.right) / 2, inside.top + (last->rect.top + last->rect.bottom) / 2});
  EXPECT_EQ(bar->GetPopup(), nullptr);
  EXPECT_EQ(GetActiveWindow(), library.mainFrame->m_hWnd);
  EXPECT_EQ(bar->GetMenuData(), tree) << "activation back from the menu rebuilt the views' menu bars";
  EXPECT_NE(view->IsCommandChecked(0x3444), before) << "the click on the item was lost";
  EXPECT_TRUE(IsWindow(library.mainFrame->m_hWnd));
}

}  // namespace
}  // namespace QEL::test
