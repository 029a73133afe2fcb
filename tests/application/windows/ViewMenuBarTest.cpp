#include <gtest/gtest.h>

#include "WindowsFixture.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/DockedWindows.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/WindowMenu.h"
#include "library/gui/WindowServices.h"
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

  static void ClickAt(const PointInt& screen) {
    VirtualScreen::MouseMove(screen.x, screen.y);
    VirtualScreen::Pump();
    VirtualScreen::MouseButton(0, true);
    VirtualScreen::Pump();
    VirtualScreen::MouseButton(0, false);
    VirtualScreen::Pump();
  }
};

// The Display menu of a view runs in a pop-up window of its own, which takes the activation
// from the main frame; the click on one of its items gives it back, and the frame rebuilds
// every view's menu bar then.
TEST_F(ViewMenuBar, TheFramesActivationBackFromAnOpenMenuLeavesNoPopupOnTheDeletedTree) {
  WindowView* view = FirstView();
  ASSERT_NE(view, nullptr);
  ControlMenu* bar = view->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  MenuItem* display = nullptr;
  for (auto* node = bar->GetItems().GetHead(); node; node = node->next) {
    if (node->item->text == String(u"Display")) display = node->item;
  }
  ASSERT_NE(display, nullptr);
  const RectInt screen = bar->GetScreenRect();
  ClickAt(PointInt{screen.left + (display->rect.left + display->rect.right) / 2, screen.top + 8});
  WindowMenu* popup = bar->GetPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenu(), display->data);
  ASSERT_NE(GetActiveWindow(), library.mainFrame->m_hWnd);
  const RectInt inside = popup->GetWindowRect();
  const RectInt row = popup->GetItems().GetTail()->item->rect;
  VirtualScreen::MouseMove(inside.left + (row.left + row.right) / 2, inside.top + (row.top + row.bottom) / 2);
  VirtualScreen::Pump();
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  EXPECT_EQ(GetActiveWindow(), library.mainFrame->m_hWnd);
  if (WindowMenu* open = bar->GetPopup()) {
    bool shown = false;
    for (auto* node = bar->GetMenuData()->children.GetHead(); node; node = node->next) shown |= node->item == open->GetMenu();
    EXPECT_TRUE(shown) << "the open menu shows nodes of a tree the bar no longer holds";
  }
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  EXPECT_TRUE(IsWindow(library.mainFrame->m_hWnd));
}

}  // namespace
}  // namespace QEL::test
