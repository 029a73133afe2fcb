/*
 * Drives a window's menu bar through its whole cycle: laying out the entries, opening and closing
 * the pop-up of an entry, and sending the chosen command on. Some tests call the bar's mouse
 * handlers directly with points relative to the bar, others queue clicks on a virtual screen and
 * pump them through the window's routing. The fixture puts a message dispatcher with a logging
 * listener behind the program services, so the order of messages around a command can be compared.
 * The recorded commands of the window show whether closing a pop-up chose something.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MenuTesting.h"
#include "WindowFixture.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/DrawContext.h"
#include "library/gui/MenuData.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/WindowMenu.h"

namespace QEL {

namespace {

struct MessageLog : CoreClass {
  String GetClassName() const override { return u"MessageLog"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override {
    // State messages are left out of the log, so the expected lists below hold just the commands
    // and the messages about the document.
    if (id == MESSAGE_UI_MENU_STATE) return;
    ids.push_back(id);
    if (id == MESSAGE_UI_MENU_COMMAND) {
      // The parameter carries the address of a record that starts with the menu id and then the
      // command id. Both numbers are copied here, so the log does not depend on how long the
      // sender keeps the record.
      const auto* record = reinterpret_cast<const std::int32_t*>(parameter);
      commandRecords.push_back({record[0], record[1]});
    }
  }
  std::vector<std::int32_t> ids;
  std::vector<std::vector<std::int32_t>> commandRecords;
};

class MenuBar : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The dispatcher goes into the services before these are attached, and the log is added last.
    // TearDown undoes the steps in reverse order and puts back the services that were attached
    // before.
    program.dispatcher = &dispatcher;
    previous = AttachServices(&program);
    dispatcher.AddListener(&log);
  }
  void TearDown() override {
    dispatcher.RemoveListener(&log);
    AttachServices(previous);
    WindowFixture::TearDown();
  }
  // Two entries, each with two commands; the second entry disabled by its flag.
  static MenuData* Tree() {
    MenuData* root = MenuData::CreateRoot();
    MenuData* file = MenuData::AddSubMenu(root, u"File");
    MenuData::AddItem(file, 0, 0x501, u"Open", 0);
    MenuData::AddItem(file, 0, 0x502, u"Save", 0);
    MenuData* edit = MenuData::AddSubMenu(root, u"Edit");
    edit->flags = MenuData::kDisabled;
    MenuData::AddItem(edit, 0, 0x601, u"Undo", 0);
    return root;
  }

  MessageDispatcher dispatcher;
  WithDispatcher program;
  const ProgramServices* previous = nullptr;
  MessageLog log;
};

TEST_F(MenuBar, EntriesLieSideBySideTenPixelsWiderThanTheirTexts) {
  BarWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  ControlMenu* bar = window.GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetControlType(), 0x1F00);
  EXPECT_EQ(bar->GetHeight(), 18);
  window.SetMenuData(Tree(), 9, true);
  DrawContext* context = window.GetDrawContext();
  // The texts are measured in the font the entry widths are expected to follow; with another font
  // selected the sums below would not match.
  context->SetFont(0x2620);
  const std::int32_t file = context->GetTextExtent(u"File").cx;
  const std::int32_t edit = context->GetTextExtent(u"Edit").cx;
  // GetDrawContext hands the context to its caller, who has to delete it.
  delete context;
  ASSERT_EQ(bar->GetItems().GetCount(), 2);
  const RectInt first = bar->GetItems().GetHead()->item->rect;
  const RectInt second = bar->GetItems().GetTail()->item->rect;
  EXPECT_EQ(first.left, 0);
  // An entry is its text plus 10 pixels, and the next one starts where it ends. With texts of 20
  // and 22 pixels the first entry would span 0 to 30 and the second 30 to 62.
  EXPECT_EQ(first.right, file + 10);
  EXPECT_EQ(first.bottom, 16);
  EXPECT_EQ(second.left, file + 10);
  EXPECT_EQ(second.right, file + 10 + edit + 10);
  EXPECT_EQ(bar->GetMenuId(), 9);
  // The hover timer runs once until the pointer moves.
  EXPECT_GT(bar->GetTimer().timerId, 0);
  EXPECT_NE(bar->GetTimer().mode, WindowTimer::kRepeating);
  // A different tree replaces the old one, which goes with it.
  window.SetMenuData(Tree(), 10, true);
  EXPECT_EQ(bar->GetItems().GetCount(), 2);
}

TEST_F(MenuBar, ADisabledEntryOpensOnlyWhenSlidOntoFromAnOpenOne) {
  BarWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.SetMenuData(Tree(), 9, true);
  ControlMenu* bar = window.GetMenuBar();
  const PointInt file = EntryCentre(bar->GetItems(), 0);
  const PointInt edit = EntryCentre(bar->GetItems(), 1);

  // With no pop-up open, the disabled entry does not react to a press.
  bar->OnMouseMove(0, edit);
  bar->OnMouseLButtonDown(1, edit);
  EXPECT_EQ(bar->GetPopup(), nullptr);

  bar->OnMouseMove(0, file);
  bar->OnMouseLButtonDown(1, file);
  ASSERT_NE(bar->GetPopup(), nullptr);
  EXPECT_EQ(bar->GetPopup()->GetMenu(), bar->GetMenuData()->children.GetHead()->item);
  // Below the entry.
  const RectInt screen = bar->GetScreenRect();
  EXPECT_EQ(bar->GetPopup()->GetWindowRect().top, screen.top + 16);
  // The window holds the mouse capture for as long as the pop-up is open, which is how the bar
  // hears of clicks made elsewhere.
  EXPECT_TRUE(window.IsMouseCaptured());
  // Releasing over the bar keeps it open.
  bar->OnMouseLButtonUp(0, file);
  ASSERT_NE(bar->GetPopup(), nullptr);

  // Sliding with the button held replaces the pop-up of File by that of Edit, although a press
  // could not open Edit above.
  bar->OnMouseMove(1, edit);
  ASSERT_NE(bar->GetPopup(), nullptr);
  EXPECT_EQ(bar->GetPopup()->GetMenu(), bar->GetMenuData()->children.GetTail()->item);
  EXPECT_EQ(bar->GetHovered(), bar->GetMenuData()->children.GetTail()->item);

  // Pressing the open entry closes it, and nothing was chosen.
  bar->OnMouseMove(0, file);
  bar->OnMouseLButtonDown(1, file);
  EXPECT_EQ(bar->GetPopup(), nullptr);
  EXPECT_FALSE(window.IsMouseCaptured());
  EXPECT_TRUE(window.commands.empty());
}

TEST_F(MenuBar, LosingTheFocusOrReleasingOffTheBarClosesThePopup) {
  BarWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.SetMenuData(Tree(), 9, true);
  ControlMenu* bar = window.GetMenuBar();
  const PointInt file = EntryCentre(bar->GetItems(), 0);
  bar->OnMouseMove(0, file);
  bar->OnMouseLButtonDown(1, file);
  ASSERT_NE(bar->GetPopup(), nullptr);
  // The pop-up closes inside the handler itself, with no message pumped in between.
  bar->OnKillFocus(nullptr);
  EXPECT_EQ(bar->GetPopup(), nullptr);

  bar->OnMouseLButtonDown(1, file);
  ASSERT_NE(bar->GetPopup(), nullptr);
  // The point is relative to the bar, which is 18 pixels high, so y = 150 lies well below it. Such
  // a release ends the menu without a command.
  bar->OnMouseLButtonUp(0, PointInt{300, 150});
  EXPECT_EQ(bar->GetPopup(), nullptr);
  EXPECT_TRUE(window.commands.empty());
}

TEST_F(MenuBar, AnotherWindowTakingTheMouseClosesThePopup) {
  BarWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.SetMenuData(Tree(), 9, true);
  ControlMenu* bar = window.GetMenuBar();
  const PointInt file = EntryCentre(bar->GetItems(), 0);
  bar->OnMouseMove(0, file);
  bar->OnMouseLButtonDown(1, file);
  ASSERT_NE(bar->GetPopup(), nullptr);
  ASSERT_TRUE(window.IsMouseCaptured());
  Window other;
  // The other window lies apart from the first one and exists only to take the capture away.
  // Windows tells the window losing the capture at once, so no pump is needed before the check.
  ASSERT_TRUE(CreateFloating(other, 600, 100, 100, 100));
  ::SetCapture(Handle(other));
  EXPECT_EQ(bar->GetPopup(), nullptr) << "its clicks would go elsewhere";
  EXPECT_TRUE(window.commands.empty());
  ::ReleaseCapture();
}

TEST_F(MenuBar, ANewTreeClosesThePopupOpenOnTheOldOne) {
  BarWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.SetMenuData(Tree(), 9, true);
  ControlMenu* bar = window.GetMenuBar();
  const PointInt file = EntryCentre(bar->GetItems(), 0);
  bar->OnMouseMove(0, file);
  bar->OnMouseLButtonDown(1, file);
  ASSERT_NE(bar->GetPopup(), nullptr);
  ASSERT_TRUE(window.IsMouseCaptured());
  // The menu id is again 9 but the tree is a new object. The bar has to tell trees apart by their
  // address, because the old nodes are deleted while the pop-up still refers to them.
  window.SetMenuData(Tree(), 9, true);
  EXPECT_EQ(bar->GetPopup(), nullptr) << "it would show and choose from the deleted tree";
  EXPECT_FALSE(window.IsMouseCaptured());
  // The same tree given again keeps its pop-up.
  bar->OnMouseMove(0, file);
  bar->OnMouseLButtonDown(1, file);
  ASSERT_NE(bar->GetPopup(), nullptr);
  // Here the address is the same, so nothing is deleted and the pop-up stays usable.
  bar->SetMenuData(bar->GetMenuData(), 9);
  EXPECT_NE(bar->GetPopup(), nullptr);
  EXPECT_TRUE(window.commands.empty());
}

TEST_F(MenuBar, AChosenCommandMarksTheDocumentThenReachesTheWindow) {
  BarWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.SetMenuData(Tree(), 9, true);
  ControlMenu* bar = window.GetMenuBar();
  // Neither 0 nor -1 is a command; -1 is what a menu reports when it closes without a choice. Both
  // must end here, before a message is sent or the window is called.
  bar->OnMenuCommand(0);
  bar->OnMenuCommand(-1);
  EXPECT_TRUE(window.commands.empty());
  EXPECT_TRUE(log.ids.empty());

  // Without a document only the command goes out.
  bar->OnMenuCommand(0x501);
  EXPECT_EQ(log.ids, std::vector<std::int32_t>{MESSAGE_UI_MENU_COMMAND});
  log.ids.clear();

  services.hasDocument = true;
  // The first command finds the document unchanged, so the title bar is updated before the change
  // is announced. The second finds it already marked and sends no further title bar update, which
  // makes three messages for 0x502 and two for 0x601.
  bar->OnMenuCommand(0x502);
  // 0x601 sits under the disabled Edit entry and still runs: OnMenuCommand does not look at the
  // entry's state, so that decision has to be made before it is called.
  bar->OnMenuCommand(0x601);
  const std::vector<std::int32_t> expected{MESSAGE_UI_TITLEBAR_UPDATE, MESSAGE_DOCUMENT_CHANGED,
                                           MESSAGE_UI_MENU_COMMAND,    MESSAGE_DOCUMENT_CHANGED,
                                           MESSAGE_UI_MENU_COMMAND};
  EXPECT_EQ(log.ids, expected);
  // The record holds the id given to SetMenuData, here 9, followed by the command.
  EXPECT_EQ(log.commandRecords.back(), (std::vector<std::int32_t>{9, 0x601}));
  EXPECT_EQ(window.commands, (std::vector<std::int32_t>{0x501, 0x502, 0x601}));
  // Commands the window does not handle reach the command handler.
  EXPECT_EQ(services.executed, (std::vector<std::int32_t>{0x501, 0x502, 0x601}));

  // A command that cannot change the document by itself leaves its mark alone.
  services.documentChanged = false;
  services.unchanging = {0x503};
  log.ids.clear();
  bar->OnMenuCommand(0x503);
  EXPECT_EQ(log.ids, std::vector<std::int32_t>{MESSAGE_UI_MENU_COMMAND});
  EXPECT_FALSE(services.documentChanged);
  EXPECT_EQ(services.executed.back(), 0x503);
}

// The window's own input routing: the bar holds the capture while its pop-up is open.
TEST_F(MenuBar, AClickOnAnEntryAndOneOnItsItemRunTheCommandThroughTheWindowsRouting) {
  struct CommandWindow : Window {
    void OnWindowCommand(std::int32_t commandId) override { commands.push_back(commandId); }
    std::vector<std::int32_t> commands;
  };
  CommandWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.Show(true);
  window.SetMenuData(Tree(), 9, true);
  ControlMenu* bar = window.GetMenuBar();
  const RectInt screen = bar->GetScreenRect();
  // Entries are 16 pixels high, so 8 below the bar's top is their middle. ClickAt works in screen
  // coordinates, hence the bar's screen position is added to the entry's centre.
  ClickAt(PointInt{screen.left + EntryCentre(bar->GetItems(), 0).x, screen.top + 8});
  // The click only waits in the queue until it is pumped; the pop-up does not exist before that.
  VirtualScreen::Pump();
  ASSERT_NE(bar->GetPopup(), nullptr);
  const RectInt popup = bar->GetPopup()->GetWindowRect();
  // The second item, Save.
  ClickAt(PointInt{popup.left + 30, popup.top + 4 + 20 + 10});
  VirtualScreen::Pump();
  EXPECT_EQ(window.commands, std::vector<std::int32_t>{0x502});
  EXPECT_EQ(bar->GetPopup(), nullptr);
  EXPECT_FALSE(window.IsMouseCaptured());
}

// Escape goes to the keyboard routing, which closes the open pop-up whoever has the focus
// (a tool bar's menu bar takes none); the next click on an entry opens that entry.
TEST_F(MenuBar, EscapeClosesThePopupAndTheNextClickOnAnEntryOpensIt) {
  struct CommandWindow : Window {
    void OnWindowCommand(std::int32_t commandId) override { commands.push_back(commandId); }
    std::vector<std::int32_t> commands;
  };
  CommandWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.Show(true);
  // A window that takes no focus stands in for the tool bar case, where the pop-up cannot rely on
  // its window receiving the key.
  window.SetFocusEnabled(false);
  // Both entries are enabled here, unlike those of Tree(), because a plain click has to open the
  // second one as well.
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddItem(MenuData::AddSubMenu(root, u"File"), 0, 0x501, u"Open", 0);
  MenuData::AddItem(MenuData::AddSubMenu(root, u"View"), 0, 0x701, u"Grid", 0);
  window.SetMenuData(root, 9, true);
  ControlMenu* bar = window.GetMenuBar();
  const RectInt screen = bar->GetScreenRect();
  auto entry = [&](std::int32_t index) {
    return PointInt{screen.left + EntryCentre(bar->GetItems(), index).x, screen.top + 8};
  };
  // The first round clicks the entry that was just closed, the second round the other one. A bar
  // that still believed its pop-up open would take the first click as closing it.
  for (std::int32_t next : {0, 1}) {
    ClickAt(entry(0));
    VirtualScreen::Pump();
    ASSERT_NE(bar->GetPopup(), nullptr);
    EXPECT_TRUE(CloseOpenPopup());
    EXPECT_EQ(bar->GetPopup(), nullptr);
    // The record of the open pop-up is cleared by the first call, so a second one has nothing to
    // close and says so.
    EXPECT_FALSE(CloseOpenPopup()) << "nothing is open any more";
    EXPECT_FALSE(window.IsMouseCaptured());
    ClickAt(entry(next));
    VirtualScreen::Pump();
    ASSERT_NE(bar->GetPopup(), nullptr) << "one click opens entry " << next;
    // The hovered node must follow the click too, as it names the entry whose pop-up is shown.
    EXPECT_EQ(bar->GetHovered(), next == 0 ? bar->GetItems().GetHead()->item->data
                                           : bar->GetItems().GetHead()->next->item->data);
    // The round ends with everything closed, so the next one starts from the same state.
    CloseOpenPopup();
    ASSERT_EQ(bar->GetPopup(), nullptr);
  }
  EXPECT_TRUE(window.commands.empty());

  // A press that lands on the other entry with no move before it opens that entry.
  ClickAt(entry(0));
  VirtualScreen::Pump();
  ASSERT_NE(bar->GetPopup(), nullptr);
  const PointInt view = EntryCentre(bar->GetItems(), 1);
  // The handler is called directly, so the bar gets no move and has to find the entry from the
  // press itself. The release on the bar then leaves the new pop-up open.
  bar->OnMouseLButtonDown(1, view);
  bar->OnMouseLButtonUp(0, view);
  ASSERT_NE(bar->GetPopup(), nullptr);
  EXPECT_EQ(bar->GetHovered(), bar->GetItems().GetHead()->next->item->data);
  // On the entry whose pop-up is open, a press closes it.
  bar->OnMouseLButtonDown(1, view);
  EXPECT_EQ(bar->GetPopup(), nullptr);
}

// The command of a chosen item runs while the click is still being handled, so the menu's
// window is deleted only afterwards; a modal box the command opens must not find the menu
// still on the screen.
TEST_F(MenuBar, AChosenCommandRunsWithTheMenuAlreadyOffTheScreen) {
  struct CommandWindow : Window {
    void OnWindowCommand(std::int32_t commandId) override {
      commands.push_back(commandId);
      // IsWindowVisible is false both for a hidden window and for a handle that no longer exists,
      // so the check holds whether the menu was hidden or already destroyed.
      menuShown = shownMenu && IsWindowVisible(shownMenu);
    }
    std::vector<std::int32_t> commands;
    HWND shownMenu = nullptr;
    // Starts as true, so the test cannot pass just because the command never ran.
    bool menuShown = true;
  };
  CommandWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  window.Show(true);
  window.SetMenuData(Tree(), 9, true);
  ControlMenu* bar = window.GetMenuBar();
  const RectInt screen = bar->GetScreenRect();
  ClickAt(PointInt{screen.left + EntryCentre(bar->GetItems(), 0).x, screen.top + 8});
  VirtualScreen::Pump();
  ASSERT_NE(bar->GetPopup(), nullptr);
  // The handle is kept in the window because the bar may no longer have a pop-up to ask when the
  // command arrives.
  window.shownMenu = Handle(*bar->GetPopup());
  ASSERT_TRUE(IsWindowVisible(window.shownMenu));
  const RectInt popup = bar->GetPopup()->GetWindowRect();
  ClickAt(PointInt{popup.left + 30, popup.top + 4 + 20 + 10});
  VirtualScreen::Pump();
  ASSERT_EQ(window.commands, std::vector<std::int32_t>{0x502});
  EXPECT_FALSE(window.menuShown);
}

TEST_F(MenuBar, ItemStatesComeFromThePanelControlElseTheWindow) {
  // Each answer differs from the default passed in, so a result shows whether the panel was asked.
  struct Panel : Control {
    Panel() : Control(nullptr) {}
    bool IsCommandEnabled(std::int32_t, bool) override { return false; }
    bool IsCommandChecked(std::int32_t, bool) override { return true; }
    String GetCommandText(std::int32_t, String) override { return u"Panel"; }
  };
  BarWindow window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200, true));
  ControlMenu* bar = window.GetMenuBar();
  EXPECT_FALSE(bar->IsCommandEnabled(TestWindowServices::kDisabledCommand, true));
  // The default is false and the answer true: the window decides, and the default is not simply
  // handed back.
  EXPECT_TRUE(bar->IsCommandEnabled(0x700, false));
  EXPECT_TRUE(bar->IsCommandChecked(TestWindowServices::kCheckedCommand, false));
  EXPECT_TRUE(bar->IsCommandVisible(0x700, true));
  EXPECT_EQ(bar->GetCommandText(0x700, u"Kept"), String(u"Kept"));
  Panel panel;
  // From here on the panel answers in place of the window: 0x700, enabled above, is now disabled
  // and checked.
  bar->SetParent(&panel);
  EXPECT_FALSE(bar->IsCommandEnabled(0x700, true));
  EXPECT_TRUE(bar->IsCommandChecked(0x700, false));
  EXPECT_EQ(bar->GetCommandText(0x700, u"Kept"), String(u"Panel"));
  // The panel is destroyed before the window that holds the bar, so the bar must let go of it
  // first.
  bar->SetParent(nullptr);
  // With neither a panel nor a window to ask, the defaults come back.
  ControlMenu loose(nullptr);
  EXPECT_TRUE(loose.IsCommandEnabled(0x700, true));
  EXPECT_FALSE(loose.IsCommandChecked(0x700, false));
}

}  // namespace

}  // namespace QEL
