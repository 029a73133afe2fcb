/*
 * Opens the history, preferences, project settings, manager, colour and value windows, sends them
 * messages or simulated input, and reads back what they show. A rebuild may replace a window's
 * controls, so the tests fetch lists and panels again afterwards instead of keeping pointers. What
 * must outlast a rebuild is the user's state: the scroll position and the keyboard focus.
 * Listeners, open windows and the focus are shared through the library, so a test that removes a
 * listener or sets the focus restores or clears it before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "application/CommandHandler.h"
#include "application/Library.h"
#include "application/KeyboardManager.h"
#include "application/PreferencesGrid.h"
#include "application/windows/WindowColorSelect.h"
#include "application/windows/WindowHistory.h"
#include "application/windows/WindowManagerAttributes.h"
#include "application/windows/WindowManagerTools.h"
#include "application/windows/WindowPreferences.h"
#include "application/windows/WindowProjectSettings.h"
#include "application/windows/WindowValue.h"
#include "library/core/Color.h"
#include "library/core/StringTable.h"
#include "library/data/Data.h"
#include "library/core/Messages.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlTab.h"
#include "library/gui/ListRow.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/WindowView.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

using ToolWindows = WindowsFixture;

// Reads column 1, which holds the step's name; column 0 holds its sequence number. UTF-8 strings
// keep the comparisons and their failure output readable.
std::vector<std::string> Labels(const ControlList& list) {
  std::vector<std::string> labels;
  for (std::int32_t i = 0; i < list.GetRowCount(); ++i) labels.push_back(list.GetRow(i)->cells[1].text.ToUtf8());
  return labels;
}

TEST_F(ToolWindows, TheHistoryListsShowNewestFirstOnlyAfterARebuild) {
  ManagerHistory& history = *Scene().GetHistory();
  history.PushUndo(new HistoryCommand(u"First"));
  history.PushUndo(new HistoryCommand(u"Second"));
  // Made after two steps exist, so the first check covers the filling done on construction,
  // without any message.
  auto* window = new WindowHistory;
  ASSERT_NE(window->GetUndoList(), nullptr);
  ASSERT_NE(window->GetRedoList(), nullptr);
  EXPECT_EQ(window->GetUndoList()->GetColumnCount(), 2);
  EXPECT_EQ(Labels(*window->GetUndoList()), (std::vector<std::string>{"Second", "First"}));
  // Row 0 and GetUndo(0) both mean the newest step, so list and history count in the same
  // direction.
  EXPECT_EQ(window->GetUndoList()->GetRow(0)->cells[0].text,
            String::FromIntDefault(history.GetUndo(0)->GetSequenceNumber()));
  EXPECT_TRUE(Labels(*window->GetRedoList()).empty());

  // The history's own rebuild message is held back: only the update arrives first.
  library.messages->RemoveListener(window);
  history.PushUndo(new HistoryCommand(u"Third"));
  window->OnMessage(MESSAGE_UI_WINDOW_HISTORY_UPDATE, 0);
  // The update leaves the rows alone: still two, although the history now holds three steps.
  EXPECT_EQ(Labels(*window->GetUndoList()).size(), 2u);
  window->OnMessage(MESSAGE_UI_WINDOW_HISTORY_REBUILD, 0);
  EXPECT_EQ(Labels(*window->GetUndoList()), (std::vector<std::string>{"Third", "Second", "First"}));
  // Listening again, so that the Undo below reaches the lists through the history's own message
  // and not through a direct call.
  library.messages->AddListener(window);
  history.Undo();
  EXPECT_EQ(Labels(*window->GetRedoList()), (std::vector<std::string>{"Third"}));

  window->OnSize(300, 301);
  // The lists get 120 + 121 = 241 of the 301 pixels, the other 60 going to the rest of the window;
  // the odd pixel falls to the lower list.
  EXPECT_EQ(window->GetUndoList()->GetHeight(), 120);
  EXPECT_EQ(window->GetRedoList()->GetHeight(), 121);
  EXPECT_EQ(window->GetMaxWidth(), 640);
  delete window;
}

TEST_F(ToolWindows, ThePreferencesTabsAreInOrderAndClosingWritesTheConfiguration) {
  auto* window = new WindowPreferences(WindowPreferences::kGridPage);
  ControlTab* tabs = window->GetTabControl();
  ASSERT_NE(tabs, nullptr);
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < tabs->GetItemCount(); ++i) ids.push_back(tabs->GetItem(i)->id);
  // The order is that of display, not of the ids: 0x2040 stands before 0x2030.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{0x2000, 0x2010, 0x2020, 0x2040, 0x2030, 0x2060}));
  EXPECT_EQ(tabs->GetSelectedId(), WindowPreferences::kGridPage);
  // The cast brings both sides to the same pointer type, so the base-class addresses are compared.
  EXPECT_EQ(window->GetHost(), static_cast<WindowHost*>(library.grid));
  EXPECT_EQ(window->GetMaxWidth(), 640);
  EXPECT_FALSE(window->IsDraggable());

  // The paths are collected first and removed afterwards, because changing a directory during its
  // iteration leaves open what the iterator will still visit.
  std::vector<std::filesystem::path> configs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == "Vantor.config") configs.push_back(entry.path());
  }
  for (const auto& path : configs) std::filesystem::remove(path);
  // With every earlier configuration file gone, one found after this can only come from closing
  // the window.
  delete window;
  bool written = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == "Vantor.config") written = true;
  }
  EXPECT_TRUE(written) << "written without a change";
}

// What a user reads in a window: its title and every control's text and tool tip. A string
// id the table lacks shows as "Not found - Class: ... ID: ..."; each such text is listed.
std::string MissingTexts(const Window& window) {
  std::string missing;
  auto check = [&](const String& text, const char* what) {
    const std::string shown = text.ToUtf8();
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test; a text that merely contains the words later on is not reported.
    if (shown.rfind("Not found", 0) == 0) missing += window.GetClassName().ToUtf8() + " " + what + ": " + shown + "\n";
  };
  check(window.GetTitle(), "title");
  for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
    const Control* control = window.GetControl(i);
    check(control->GetText(), "text");
    check(control->GetToolTip(PointInt{0, 0}), "tool tip");
  }
  return missing;
}

TEST_F(ToolWindows, EveryTextAndToolTipOfTheToolWindowsIsInTheStringTable) {
  // Checked first, as a table that failed to load would make the lookups below fail for an
  // unrelated reason.
  ASSERT_EQ(library.GetStringTable()->GetLoadError(), 0);
  ManagerWindow& windows = *library.windows;
  std::string missing;
  for (const std::int32_t command : {0x1103, 0x1190, 0x11A0}) {
    const std::int32_t before = windows.GetWindowCount();
    CommandHandler::ExecuteCommand(command);
    // The count must rise by one, since the next line takes the last window of the manager to be
    // the one just opened.
    ASSERT_EQ(windows.GetWindowCount(), before + 1) << std::hex << command;
    missing += MissingTexts(*windows.GetWindow(windows.GetWindowCount() - 1));
  }
  {
    WindowColorSelect picker(Color{0.5, 0.5, 0.5, 1.0});
    missing += MissingTexts(picker);
  }
  {
    // Declared before the prompt, which is handed its address, so it outlives the prompt.
    Data text;
    text.SetString(u"New Preset");
    WindowValue prompt(u"Enter Preset Name", &text);
    missing += MissingTexts(prompt);
  }
  EXPECT_TRUE(missing.empty()) << missing;
}

// A tool tip shown when an error box opens does not stay over the box: it goes first.
TEST_F(ToolWindows, AnErrorBoxTakesDownTheToolTipsOfTheOpenWindows) {
  // A control that has a tip at every point, so the test depends on neither the string table nor a
  // real control's layout.
  struct Tipped : Control {
    explicit Tipped(Window* owner) : Control(owner) {}
    String GetToolTip(const PointInt&) const override { return u"Tip"; }
    bool HasToolTip(const PointInt&) const override { return true; }
  };
  auto* tipped = new Window;
  ASSERT_TRUE(tipped->CreateTopLevel(Window::kPlaceAsGiven, u"Tipped", RectInt{100, 100, 400, 300}, 7, false, false));
  tipped->Show(true);
  auto* control = new Tipped(tipped);
  control->Create(10, 10, 100, 30, 0);
  tipped->AddControl(control);
  auto* other = new Window;
  ASSERT_TRUE(other->CreateTopLevel(Window::kPlaceAsGiven, u"Other", RectInt{600, 100, 800, 300}, 8, false, false));
  other->Show(true);
  // The focus goes to the other window, so the tip belongs to a window that is open but not
  // focused when the box appears.
  SetFocus(other->GetNativeWindow()->m_hWnd);
  const RectInt screen = tipped->GetClientRectScreen();
  VirtualScreen::MouseMove(screen.left + 20, screen.top + 20);
  VirtualScreen::Pump();
  // The point (20, 20) lies within the control, which covers 10 to 110 across and 10 to 40 down.
  tipped->OnMouseMove(0, PointInt{20, 20});
  // Moves the simulated clock forward instead of waiting; the assertion below confirms that this
  // was enough for the tip to appear.
  VirtualScreen::AdvanceClock(500);
  VirtualScreen::Pump();
  ASSERT_NE(tipped->GetToolTip(), nullptr);
  // The box is answered as a user would.
  VirtualScreen::Key(VK_RETURN, true);
  VirtualScreen::Key(VK_RETURN, false);
  ShowErrorMessage(u"The scene file could not be written");
  EXPECT_EQ(tipped->GetToolTip(), nullptr);
  tipped->Delete();
  other->Delete();
  VirtualScreen::Pump();
}

TEST_F(ToolWindows, TheCommandsBringAnOpenWindowForwardInsteadOfAnother) {
  ManagerWindow& windows = *library.windows;
  for (const std::int32_t command : {0x1103, 0x1190, 0x11A0}) {
    const std::int32_t before = windows.GetWindowCount();
    CommandHandler::ExecuteCommand(command);
    // The second run must find the window opened by the first, so the pair adds one window and not
    // two.
    CommandHandler::ExecuteCommand(command);
    EXPECT_EQ(windows.GetWindowCount(), before + 1) << std::hex << command;
  }
  auto* settings = dynamic_cast<WindowProjectSettings*>(windows.FindWindow(WindowProjectSettings::kClassId));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetHost(), library.currentDocument);
  ASSERT_NE(settings->GetPanelGroup(), nullptr);
  // After a rebuild the panel must exist again and the window must still be tied to the current
  // document.
  settings->OnMessage(MESSAGE_UI_REBUILD, 0);
  EXPECT_NE(settings->GetPanelGroup(), nullptr);
  EXPECT_EQ(settings->GetHost(), library.currentDocument);
}

TEST_F(ToolWindows, TheProjectSettingsKeepTheirScrollPositionOverARebuild) {
  auto* settings = new WindowProjectSettings;
  // A small size makes the panel taller than the window; without an overflow there would be
  // nothing to scroll.
  settings->SetSize(320, 320);
  VirtualScreen::Pump();
  ControlGroup* panel = settings->GetPanelGroup();
  ASSERT_NE(panel, nullptr);
  panel->ScrollVertical(60, false);
  // Read back and not assumed to be 60, since the panel may limit how far it scrolls.
  const std::int32_t scrolled = panel->GetScrollY();
  ASSERT_GT(scrolled, 0) << "the panel is taller than the window";
  // A row only the old panel has tells the new panel from it; its address may be reused.
  const std::int32_t built = panel->GetRowCount();
  panel->AddRow(new GroupRow(nullptr, nullptr));
  settings->OnMessage(MESSAGE_UI_WINDOW_PROJECT_SETTINGS_REBUILD, 0);
  ASSERT_NE(settings->GetPanelGroup(), nullptr);
  // The old panel now has one row more than it was built with, so finding the original count
  // proves that it was replaced and the scroll position below was carried over.
  EXPECT_EQ(settings->GetPanelGroup()->GetRowCount(), built) << "the panel is built anew";
  EXPECT_EQ(settings->GetPanelGroup()->GetScrollY(), scrolled);
  delete settings;
}


// A panel is built anew on messages that any edit sends, often while the user presses or
// drags in a view: the panel becomes the window's focus control for later, but the view
// keeps the keyboard focus. A window that has the focus keeps it, on its new panel.
TEST_F(ToolWindows, APanelBuiltOrRebuiltLeavesTheKeyboardFocusWithTheWindowThatHasIt) {
  // Gives the panels a selected object to show.
  Select(AddGroup(u"Shown"));
  WindowView view(nullptr, 0, true);
  library.keyboard->SetFocusWindow(&view);
  WindowManagerAttributes attributes(nullptr);
  WindowManagerTools tools(nullptr, false);
  WindowHistory history;
  WindowPreferences preferences(WindowPreferences::kGridPage);
  WindowProjectSettings settings;
  struct Row {
    Window* window;
    const char* name;
  };
  const Row rows[] = {{&attributes, "attributes"}, {&tools, "tools"}, {&history, "history"},
                      {&preferences, "preferences"}, {&settings, "project settings"}};
  for (const Row& row : rows) {
    // All five windows exist before the first pass, so that pass already covers every constructor;
    // later passes also cover the rebuilds of the rows before them.
    EXPECT_EQ(library.keyboard->GetFocusWindow(), &view) << row.name << " made";
    row.window->OnMessage(MESSAGE_UI_REBUILD, 0);
    EXPECT_EQ(library.keyboard->GetFocusWindow(), &view) << row.name << " rebuilt";
    EXPECT_FALSE(row.window->HasFocus()) << row.name;
    // The window still notes which control would take the keys once it gets the focus.
    EXPECT_NE(row.window->GetFocusControl(), nullptr) << row.name;
  }
  // The opposite case: the rebuilt window itself holds the focus and must keep it, now directed at
  // its new panel.
  library.keyboard->SetFocusWindow(&attributes);
  attributes.OnMessage(MESSAGE_UI_REBUILD, 0);
  EXPECT_EQ(library.keyboard->GetFocusWindow(), &attributes);
  EXPECT_TRUE(attributes.HasFocus());
  ASSERT_NE(attributes.GetPanelGroup(), nullptr);
  EXPECT_EQ(attributes.GetFocusControl(), attributes.GetPanelGroup());
  // Cleared before the windows of this test are destroyed, so the keyboard keeps no pointer to one
  // of them.
  library.keyboard->SetFocusWindow(nullptr);
}

}  // namespace
}  // namespace QEL::test
