#include <gtest/gtest.h>

#include <vector>

#include "../MenuTesting.h"
#include "../WindowFixture.h"
#include "library/data/Data.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowCombo.h"
#include "library/gui/WindowMenu.h"

namespace QEL {
namespace {

// Menus and lists delete windows inside their own handlers on every choice; run in the
// sanitizer build too, which sees any use of a freed window.
class MenuLifetime : public WindowFixture {};

// The window deletes itself inside its own handlers; the deletion waits for them to return.
TEST_F(MenuLifetime, ACommandThatClosesTheWindowFromItsMenuBarDeletesItAfterTheHandlers) {
  int deleted = 0;
  auto* window = new BarWindow(&deleted);
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 400, 200, true));
  MenuData* root = MenuData::CreateRoot();
  MenuData* entry = MenuData::AddSubMenu(root, u"Window");
  MenuData::AddItem(entry, 0, Window::kCommandClose, u"Close", 0);
  window->SetMenuData(root, 9, true);
  ControlMenu* bar = window->GetMenuBar();
  const RectInt screen = bar->GetScreenRect();
  const PointInt onEntry{screen.left + EntryCentre(bar->GetItems(), 0).x, screen.top + 8};
  ClickAt(onEntry);
  VirtualScreen::Pump();
  ASSERT_NE(bar->GetPopup(), nullptr);
  const RectInt popup = bar->GetPopup()->GetWindowRect();
  ClickAt(PointInt{popup.left + 30, popup.top + 14});
  VirtualScreen::Pump();
  EXPECT_EQ(deleted, 1);
  VirtualScreen::Pump();
}

TEST_F(MenuLifetime, TheWindowMenuRunsItsCommandAndCloseDeletesTheWindowOnce) {
  int deleted = 0;
  auto* window = new BarWindow(&deleted);
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 400, 200));
  // The menu opens at the release point: title band 26, three items, separator, one item,
  // separator, then Close.
  const PointInt release = window->ClientToScreen(PointInt{200, 120});
  ClickAt(release);
  ClickAt(PointInt{release.x + 30, release.y + 26 + 60 + 6 + 20 + 6 + 10});
  VirtualScreen::Pump();
  EXPECT_EQ(deleted, 1);

  auto* kept = new BarWindow(&deleted);
  ASSERT_TRUE(CreateFloating(*kept, 100, 100, 400, 200));
  const PointInt again = kept->ClientToScreen(PointInt{200, 120});
  // The title-bar toggle is disabled for a floating window: nothing runs.
  ClickAt(again);
  ClickAt(PointInt{again.x + 30, again.y + 26 + 60 + 6 + 10});
  VirtualScreen::Pump();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(kept->commands.empty());
  delete kept;
}

// A window whose combo closes the window when a choice is made.
struct ClosingPanel : Window {
  explicit ClosingPanel(int* deleted) : deleted(deleted) {}
  ~ClosingPanel() override { ++*deleted; }
  void ControlNotifyChange(Control*) override { OnWindowCommand(kCommandClose); }
  bool GetListColumns(Control* control) override {
    auto* combo = static_cast<ControlCombo*>(control);
    combo->AddItem(u"Zero", 0, -1);
    combo->AddItem(u"One", 1, -1);
    return true;
  }
  int* deleted;
};

TEST_F(MenuLifetime, ComboChoicesAndFocusLossDeleteTheListInItsOwnHandlers) {
  int deleted = 0;
  auto* window = new ClosingPanel(&deleted);
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 300, 120));
  auto* combo = new ControlCombo(window);
  combo->Create(10, 40, 120, 18, 0);
  window->AddControl(combo);
  Data bound(std::int32_t{0});
  combo->SetData(0, &bound);

  // Focus loss: the list never holds the focus; the combo losing it deletes the list.
  Window other;
  ASSERT_TRUE(CreateFloating(other, 900, 100, 100, 100));
  SetFocus(Handle(*window));
  VirtualScreen::Pump();
  combo->OnMouseLButtonDown(1, PointInt{5, 5});
  ASSERT_NE(combo->GetPopup(), nullptr);
  MoveFocus(Handle(*window), Handle(other));
  EXPECT_EQ(combo->GetPopup(), nullptr);
  EXPECT_EQ(deleted, 0);

  // A choice: the list is deleted, and the change closes the combo's own window.
  combo->OnMouseLButtonDown(1, PointInt{5, 5});
  WindowCombo* list = combo->GetPopup();
  ASSERT_NE(list, nullptr);
  const RectInt rect = combo->GetItem(1)->rect;
  const PointInt onOne = list->ClientToScreen(PointInt{rect.left + 10, rect.top + 5});
  VirtualScreen::MouseMove(onOne.x, onOne.y);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  EXPECT_EQ(bound.GetInt32(), 1);
  EXPECT_EQ(deleted, 1);
  VirtualScreen::Pump();
}

TEST_F(MenuLifetime, ASubmenuChoiceDeletesTheWholeChainOfTheMenuBar) {
  int deleted = 0;
  auto* window = new BarWindow(&deleted);
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 400, 200, true));
  MenuData* root = MenuData::CreateRoot();
  MenuData* entry = MenuData::AddSubMenu(root, u"Window");
  MenuData* more = MenuData::AddSubMenu(entry, u"More");
  MenuData::AddItem(more, 0, Window::kCommandClose, u"Close", 0);
  window->SetMenuData(root, 9, true);
  ControlMenu* bar = window->GetMenuBar();
  const RectInt screen = bar->GetScreenRect();
  ClickAt(PointInt{screen.left + EntryCentre(bar->GetItems(), 0).x, screen.top + 8});
  VirtualScreen::Pump();
  WindowMenu* popup = bar->GetPopup();
  ASSERT_NE(popup, nullptr);
  // A click on the submenu item opens it on the next hover tick.
  const PointInt onMore{popup->GetWindowRect().left + 30, popup->GetWindowRect().top + 14};
  ClickAt(onMore);
  VirtualScreen::Pump();
  VirtualScreen::AdvanceClock(10);
  VirtualScreen::Pump();
  ASSERT_NE(popup->GetChild(), nullptr);
  const RectInt inner = popup->GetChild()->GetWindowRect();
  ClickAt(PointInt{inner.left + 30, inner.top + 14});
  VirtualScreen::Pump();
  EXPECT_EQ(deleted, 1);
  VirtualScreen::AdvanceClock(2000);
  VirtualScreen::Pump();
}

// Every tree handed to a window is deleted exactly once, whoever holds it at the end: the
// window when it has no menu bar or kept the tree without showing it, else the menu bar.
// The sanitizer build sees a tree that leaks or is deleted twice.
TEST_F(MenuLifetime, EveryHandedTreeIsDeletedOnceWhoeverHoldsIt) {
  struct Case {
    const char* name;
    bool createdFirst;
    bool withMenuBar;
    std::vector<bool> updates;
  };
  const Case cases[] = {
      {"no bar, one tree", true, false, {true}},
      {"no bar, trees replaced", true, false, {true, false, true}},
      {"bar, tree kept without showing it", true, true, {true, false}},
      {"bar, kept tree replaced before it is shown", true, true, {false, false, true}},
      {"tree given before the bar exists", false, true, {false}},
      {"tree given before a window without bar", false, false, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int deleted = 0;
    auto* window = new BarWindow(&deleted);
    if (c.createdFirst) {
      ASSERT_TRUE(CreateFloating(*window, 100, 100, 400, 200, c.withMenuBar));
    }
    for (bool update : c.updates) {
      MenuData* root = MenuData::CreateRoot();
      MenuData::AddItem(MenuData::AddSubMenu(root, u"Window"), 0, Window::kCommandClose, u"Close", 0);
      window->SetMenuData(root, 9, update);
    }
    if (!c.createdFirst) {
      ASSERT_TRUE(CreateFloating(*window, 100, 100, 400, 200, c.withMenuBar));
      if (c.withMenuBar) {
        EXPECT_EQ(window->GetMenuBar()->GetMenuData(), window->GetMenuData());
      }
    }
    delete window;
    EXPECT_EQ(deleted, 1);
  }
}

// Giving the window the tree its menu bar already shows keeps the one tree alive.
TEST_F(MenuLifetime, TheTreeTheBarShowsCanBeGivenAgain) {
  auto* window = new BarWindow;
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 400, 200, true));
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddSubMenu(root, u"Window");
  window->SetMenuData(root, 9, true);
  window->SetMenuData(root, 9, false);
  window->SetMenuData(root, 10, true);
  ASSERT_EQ(window->GetMenuBar()->GetMenuData(), root);
  ASSERT_EQ(window->GetMenuBar()->GetItems().GetCount(), 1);
  EXPECT_EQ(window->GetMenuBar()->GetItems().GetHead()->item->text.ToUtf8(), "Window");
  delete window;
}

}  // namespace
}  // namespace QEL
