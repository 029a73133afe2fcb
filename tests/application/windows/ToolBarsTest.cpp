/*
 * Runs the tool bars and the main menu against a started library and reads the results back from
 * their controls, rectangles and menu trees. A typical test builds a bar, sizes it or sends it a
 * message, command or simulated input, then looks its controls up again by id. The helpers turn
 * collections, rectangles and menus into plain values, so one comparison covers a whole layout.
 * Preferences, shortcut records, the debug flag and the focus window belong to the shared library:
 * they have to be set before the bar or menu that depends on them is built, and tests that change
 * the records or the focus put them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../files/RunningLibrary.h"
#include "application/CommandHandler.h"
#include "application/KeyboardManager.h"
#include "application/PreferencesGeneral.h"
#include "application/ProgramGlobals.h"
#include "application/Shortcut.h"
#include "application/windows/WindowToolBarCommand.h"
#include "application/windows/WindowToolBarMenu.h"
#include "application/windows/WindowToolBarModeling.h"
#include "application/windows/WindowToolBarTools.h"
#include "library/core/Messages.h"
#include "library/data/Data.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlImage.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/ControlTab.h"
#include "library/gui/MenuData.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

// Adds reading and dragging helpers to the running library. The helpers hand out plain pointers
// into collections and menu trees, so a result must not be used after its bar is rebuilt or its
// tree is deleted.
class ToolBars : public RunningLibrary {
 protected:
  // The base set-up has to come first, as Start works on what it prepares; test bodies then begin
  // with the library already started.
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
  }

  // Writes the shared preference rather than a property of one bar, so call it before constructing
  // the bar that is to be measured.
  void SetSmallMode(bool small) const {
    library->general->GetAttributes()->SetBool(PreferencesGeneral::kCompactToolBarsId, small);
  }

  // A vector lets one EXPECT_EQ compare all four edges and print them on failure, in the order
  // left, top, right, bottom.
  static std::vector<std::int32_t> Sides(const RectInt& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

  // Asks the window system for the position, in screen coordinates, so a move is measured by where
  // the window really is and also shows for a window docked in a frame.
  static RECT NativeRect(const Window& window) {
    RECT rect{};
    GetWindowRect(window.GetHostWindow()->m_hWnd, &rect);
    return rect;
  }
  // The user presses at the client point of the window, drags by (120, 70) and releases; how
  // far the window went.
  static POINT DragFrom(const Window& window, POINT client) {
    const RECT before = NativeRect(window);
    // Overwrites the by-value parameter, so from here on client holds screen coordinates and the
    // caller's point stays as it was. Converting on each call keeps the press at the same spot of
    // a window that an earlier drag has moved.
    ClientToScreen(window.GetHostWindow()->m_hWnd, &client);
    VirtualScreen::MouseMove(client.x, client.y);
    VirtualScreen::MouseButton(0, true);
    VirtualScreen::MouseMove(client.x + 120, client.y + 70);
    VirtualScreen::MouseButton(0, false);
    // Input still waiting has to be handled before the second rectangle is read, or the difference
    // could miss the move.
    VirtualScreen::Pump();
    const RECT after = NativeRect(window);
    return POINT{after.left - before.left, after.top - before.top};
  }

  static std::vector<Control*> Items(const ControlCollection& collection) {
    std::vector<Control*> items;
    for (std::int32_t i = 0; i < collection.GetItemCount(); ++i) items.push_back(collection.GetItem(i)->control);
    return items;
  }
  static std::int32_t CountOfType(const ControlCollection& collection, std::int32_t type) {
    std::int32_t count = 0;
    // The comparison yields 0 or 1, so the sum is the number of matching controls.
    for (Control* control : Items(collection)) count += control->GetControlType() == type;
    return count;
  }
  // Returns the first control with the id, or null if there is none; tests use the null result to
  // prove that a button is absent.
  static Control* ItemById(const ControlCollection& collection, std::int32_t id) {
    for (Control* control : Items(collection)) {
      if (control->GetId() == id) return control;
    }
    return nullptr;
  }

  // The submenu of the tree with that title's string id, found by its position in the root.
  static MenuData* TopMenu(MenuData& root, std::int32_t position) {
    // Every child of the root advances the index, whatever its kind. A position past the end gives
    // null, and the callers dereference the result directly, so they must pass a position that
    // exists.
    std::int32_t index = 0;
    for (auto* node = root.children.GetHead(); node; node = node->next, ++index) {
      if (index == position) return node->item;
    }
    return nullptr;
  }
  static std::vector<MenuData*> Children(const MenuData& menu) {
    std::vector<MenuData*> children;
    for (auto* node = menu.children.GetHead(); node; node = node->next) children.push_back(node->item);
    return children;
  }
  // Separators appear as -1, so comparing the list checks where the dividers stand as well as
  // which commands there are.
  static std::vector<std::int32_t> CommandIds(const MenuData& menu) {
    std::vector<std::int32_t> ids;
    for (MenuData* child : Children(menu)) ids.push_back(child->kind == MenuData::kSeparator ? -1 : child->commandId);
    return ids;
  }
  // The position is zero-based and counts children of the given kind alone: kSubMenu with position
  // 1 is the second submenu, however many entries or separators precede it.
  static MenuData* Nth(const MenuData& menu, std::int32_t kind, std::int32_t position) {
    std::int32_t seen = 0;
    for (MenuData* child : Children(menu)) {
      // The counter moves only when the kind matches, because the right side of && is skipped
      // otherwise.
      if (child->kind == kind && seen++ == position) return child;
    }
    return nullptr;
  }
};

TEST_F(ToolBars, TheCommandBarPlacesItsCombosAfterThirteenButtonsAndFourSeparatorsInBothModes) {
  struct Row {
    bool small;
    std::int32_t comboX, comboY, height;
  };
  // A new bar is built for each mode after the preference is set. The two modes differ in height
  // (34 against 28) and in where the first combo starts (428 against 342), while the combo's width
  // stays 110.
  for (const Row& row : {Row{false, 428, 3, 34}, Row{true, 342, 1, 28}}) {
    SetSmallMode(row.small);
    WindowToolBarCommand bar(nullptr);
    EXPECT_EQ(bar.GetMinHeight(), row.height);
    EXPECT_EQ(bar.GetMaxHeight(), row.height);
    EXPECT_EQ(bar.GetMinWidth(), 800);
    EXPECT_FALSE(bar.IsFocusEnabled());
    // The layout is read after a size is given. The width of 1000 exceeds the minimum of 800, and
    // the height sets the lower end of the drag strip: 34 gives 33, 28 gives 27.
    bar.OnSize(1000, row.height);
    ASSERT_NE(bar.GetCollection(), nullptr);
    const ControlCollection& collection = *bar.GetCollection();
    EXPECT_EQ(CountOfType(collection, Control::kTypeButton), 18) << row.small;
    EXPECT_EQ(CountOfType(collection, Control::kTypeCombo), 4);
    const Control* combo = ItemById(collection, 0x2900);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetX(), row.comboX) << row.small;
    EXPECT_EQ(combo->GetY(), row.comboY) << row.small;
    EXPECT_EQ(combo->GetWidth(), 110);
    EXPECT_EQ(Sides(bar.GetDragRect()), (std::vector<std::int32_t>{1, 1, 11, row.height - 1}));
    // The button's strings are those of its shortcut record's context.
    const Control* undo = ItemById(collection, 0x1100);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->GetStringClassId(), 0x10);
    EXPECT_EQ(undo->GetToolTip(PointInt{}), String(u"Undoes the last action (Ctrl+Z)"));
  }
}

// Measures a complete bar first and compares a second one with it, so the expectations are
// differences and not fixed totals.
TEST_F(ToolBars, ACommandWithoutAShortcutRecordMakesTheBarOneButtonShorter) {
  WindowToolBarCommand full(nullptr);
  full.OnSize(1000, 34);
  const std::int32_t fullButtons = CountOfType(*full.GetCollection(), Control::kTypeButton);
  const std::int32_t fullCombo = ItemById(*full.GetCollection(), 0x2900)->GetX();
  ArrayPtr<Shortcut>& records = GetShortcutStore().shortcutList;
  Shortcut* removed = nullptr;
  // The loop ends as soon as a record is found, since removing it shifts the later ones and the
  // index would no longer fit.
  for (std::int32_t i = 0; i < records.GetCount() && !removed; ++i) {
    if (records[i]->GetCommand() != 0x2801) continue;
    removed = records[i];
    // Emptying the slot before removing it keeps the record out of reach of whatever RemoveAt does
    // with the pointer it finds; the record is needed again below.
    records[i] = nullptr;
    records.RemoveAt(i);
  }
  ASSERT_NE(removed, nullptr);
  WindowToolBarCommand shorter(nullptr);
  shorter.OnSize(1000, 34);
  // The record goes back before any check runs, so a failed expectation cannot leave the shared
  // store without it. It returns at the end of the list, not at its old place.
  records.Add(removed);
  EXPECT_EQ(CountOfType(*shorter.GetCollection(), Control::kTypeButton), fullButtons - 1);
  EXPECT_EQ(ItemById(*shorter.GetCollection(), 0x2801), nullptr);
  // One button takes 30 pixels here, so a combo that stood at 428 moves to 398.
  EXPECT_EQ(ItemById(*shorter.GetCollection(), 0x2900)->GetX(), fullCombo - 30);
}

TEST_F(ToolBars, TheGripperSpacesItsDotPairsFourPixelsApartAroundTheMiddle) {
  struct Row {
    std::int32_t length, pairs, first;
  };
  // The rows fit length / 4 pairs, with the remainder split around them. For 26 there are 6 pairs
  // spanning 5 * 4 = 20 pixels, so the first is at (26 - 20) / 2 = 3 and the last at 23. A length
  // of 3 has room for none.
  for (const Row& row : {Row{26, 6, 3}, Row{32, 8, 2}, Row{3, 0, 0}, Row{4, 1, 2}}) {
    // Starting from -1 shows that the output is written even when no pair fits, where 0 is
    // expected.
    std::int32_t first = -1;
    EXPECT_EQ(WindowToolBar::GetGripperDots(row.length, first), row.pairs) << row.length;
    EXPECT_EQ(first, row.first) << row.length;
  }
}

TEST_F(ToolBars, TheToolsBarGivesTheSideBarTheRoomAbove380PixelsUpTo256) {
  WindowToolBarTools bar(nullptr, WindowToolBar::kVertical);
  EXPECT_EQ(bar.GetMinWidth(), 42);
  EXPECT_EQ(bar.GetMaxWidth(), 42);
  EXPECT_EQ(bar.GetMinHeight(), 340);
  struct Row {
    std::int32_t height, band;
  };
  // The band is the height less 380, held between 0 and 256: 500 gives 120, 700 would give 320 and
  // is cut to 256, and 300 would be negative and gives 0. One bar takes all the sizes in turn, so
  // shrinking is covered too.
  for (const Row& row : {Row{380, 0}, Row{300, 0}, Row{500, 120}, Row{700, 256}, Row{1000, 256}}) {
    bar.OnSize(42, row.height);
    ASSERT_NE(bar.GetSideBar(), nullptr);
    // Four pixels stay free below the band: at 500 the side bar starts at 500 - 120 - 4 = 376.
    EXPECT_EQ(bar.GetSideBar()->GetY(), row.height - row.band - 4) << row.height;
  }
  // In a vertical bar the strip lies across the top, 10 pixels high, instead of down the left
  // side.
  EXPECT_EQ(Sides(bar.GetDragRect()), (std::vector<std::int32_t>{1, 1, 41, 11}));
}

TEST_F(ToolBars, AFloatingBarMovesByAPressInItsGripperStripOnly) {
  WindowToolBarCommand bar(nullptr);
  VirtualScreen::Pump();
  // A bar made without a parent floats, which is the state in which its gripper moves it.
  ASSERT_TRUE(bar.IsFloating());
  struct Row {
    POINT press;
    bool moves;
  };
  // The strip's right edge, 11, is outside it; 12 lies between the strip and the buttons.
  for (const Row& row : {Row{{5, 10}, true}, Row{{10, 1}, true}, Row{{11, 10}, false}, Row{{12, 10}, false}}) {
    const POINT moved = DragFrom(bar, row.press);
    EXPECT_EQ(moved.x, row.moves ? 120 : 0) << row.press.x << ", " << row.press.y;
    EXPECT_EQ(moved.y, row.moves ? 70 : 0) << row.press.x << ", " << row.press.y;
    // The move must have ended with the release in every row, including those where none should
    // have begun.
    EXPECT_FALSE(bar.IsInSizeMove());
  }
  // Repeats the press that moved the bar in the first row, so the switch is the one thing that
  // differs.
  bar.SetDraggable(false);
  EXPECT_EQ(DragFrom(bar, POINT{5, 10}).x, 0) << "dragging switched off";
}

TEST_F(ToolBars, NeitherTheMenuBarNorADockedBarIsMovedByItsGripper) {
  WindowToolBarMenu menu(nullptr);
  VirtualScreen::Pump();
  EXPECT_EQ(DragFrom(menu, POINT{5, 8}).x, 0);

  // Declared before the docked bar, so the bar is destroyed first and does not outlive its parent.
  Window frame;
  ASSERT_TRUE(frame.CreateTopLevel(Window::kPlaceAsGiven, u"Frame", RectInt{200, 200, 1400, 500}, 0, false, false));
  WindowToolBarCommand docked(&frame);
  VirtualScreen::Pump();
  ASSERT_TRUE(docked.IsDocked());
  // A drag might be passed on to the parent, so the frame's own position is compared as well.
  const RECT frameBefore = NativeRect(frame);
  EXPECT_EQ(DragFrom(docked, POINT{5, 10}).x, 0);
  EXPECT_EQ(NativeRect(frame).left, frameBefore.left) << "nor does the frame it is docked in";
}

TEST_F(ToolBars, AFlyoutRemembersTheToolChosenFromItButNotOneRunByMenuOrKey) {
  WindowToolBarTools bar(nullptr, WindowToolBar::kVertical);
  Control* flyoutC = ItemById(*bar.GetCollection(), 0x2060);
  ASSERT_NE(flyoutC, nullptr);
  // The second argument is the command picked from the flyout; a press on the button itself passes
  // -1, as further down.
  bar.ControlNotifyCommand(flyoutC, 0x2062);
  EXPECT_EQ(bar.GetGroupCommand(2), 0x2062);
  // The group's button now carries the chosen command's id, so a search for the old id finds
  // nothing.
  EXPECT_NE(ItemById(*bar.GetCollection(), 0x2062), nullptr);
  EXPECT_EQ(ItemById(*bar.GetCollection(), 0x2060), nullptr);
  // Runs another tool of the same group without going through the bar, as a menu or key would. The
  // rebuild that follows makes the bar create its buttons anew, and they must still come from the
  // remembered choice.
  CommandHandler::ExecuteCommand(0x2061);
  bar.OnMessage(MESSAGE_UI_TOOLBAR_TOOLS_REBUILD, 0);
  EXPECT_EQ(bar.GetGroupCommand(2), 0x2062);
  EXPECT_NE(ItemById(*bar.GetCollection(), 0x2062), nullptr);
  // A plain button remembers nothing.
  bar.ControlNotifyCommand(ItemById(*bar.GetCollection(), 0x2030), -1);
  // Group 0 still stands at 0x2020 after the press on 0x2030.
  EXPECT_EQ(bar.GetGroupCommand(0), 0x2020);
}

TEST_F(ToolBars, TheModelingBarKeepsItsPageAndShowsTheValuesOfItsMessages) {
  WindowToolBarModeling bar(nullptr);
  ASSERT_NE(bar.GetTab(), nullptr);
  EXPECT_EQ(bar.GetTab()->GetItemCount(), 7);
  EXPECT_EQ(bar.GetTab()->GetSelectedId(), 0x141);
  // Selects a page other than the one the bar opened on, so that a rebuild falling back to the
  // first page would be noticed.
  bar.GetTab()->SelectTab(0x160);
  bar.OnMessage(MESSAGE_UI_REBUILD, 0);
  EXPECT_EQ(bar.GetTab()->GetSelectedId(), 0x160);
  bar.OnMessage(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT, 12);
  bar.OnMessage(MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SUBDIVISION, 3);
  // The message's parameter arrives as the field's value. Field 0x210 received no message and
  // therefore still reads 0.
  EXPECT_EQ(bar.GetFieldValue(0x200)->GetInt32(), 12);
  EXPECT_EQ(bar.GetFieldValue(0x410)->GetInt32(), 3);
  EXPECT_EQ(bar.GetFieldValue(0x210)->GetInt32(), 0);
  bar.GetTab()->SelectTab(0x141);
  WindowToolBarModeling fresh(nullptr);
  EXPECT_EQ(fresh.GetTab()->GetSelectedId(), 0x141);
}

TEST_F(ToolBars, TheModelingBarCreatesItsObjectFromTheButton) {
  WindowToolBarModeling bar(nullptr);
  const std::int32_t before = Current()->GetClassLibrary()->GetObjectCount();
  Control* cube = nullptr;
  for (std::int32_t i = 0; i < bar.GetControlCount(); ++i) {
    // Both id and control type have to match, so a control of another type with the same id is not
    // pressed by mistake.
    if (bar.GetControl(i)->GetId() == 0x1211 && bar.GetControl(i)->GetControlType() == Control::kTypeButton) {
      cube = bar.GetControl(i);
    }
  }
  ASSERT_NE(cube, nullptr);
  bar.ControlNotifyCommand(cube, -1);
  // The object count need only rise, but the whole creation has to be a single undo step.
  EXPECT_GT(Current()->GetClassLibrary()->GetObjectCount(), before);
  EXPECT_EQ(Current()->GetHistory()->GetUndoCount(), 1);
}

TEST_F(ToolBars, TheMainMenuHoldsTheDebugEntriesOnlyInDebugMode) {
  for (const bool debug : {false, true}) {
    // The flag is set before the menu is built, since the entries are chosen during the build.
    library->debugMode = debug;
    MenuData* root = BuildMainMenu();
    ASSERT_NE(root, nullptr);
    // The number of top menus is the same in both modes, which is what lets the Help menu be
    // addressed as position 8 in either.
    EXPECT_EQ(root->children.GetCount(), 9);
    MenuData* exports = Nth(*TopMenu(*root, 0), MenuData::kSubMenu, 1);
    ASSERT_NE(exports, nullptr);
    const std::vector<std::int32_t> exportIds = CommandIds(*exports);
    const std::vector<std::int32_t> plain{0x10B0, 0x10B1, -1, 0x10B3};
    const std::vector<std::int32_t> withDebug{0x10B0, 0x10B1, -1, 0x10B3, -1, 0x10B2};
    EXPECT_EQ(exportIds, debug ? withDebug : plain);
    const std::vector<std::int32_t> help = CommandIds(*TopMenu(*root, 8));
    if (debug) {
      const std::vector<std::int32_t> expected{0x1800, 0x1802, -1,     0x1803, -1,     0x1816, -1,     0x1810, 0x1811,
                                               0x1812, 0x1813, 0x1814, 0x1815, 0x1180, 0x1817, -1,     0x1820,
                                               0x1821};
      EXPECT_EQ(help, expected);
    } else {
      EXPECT_EQ(help, (std::vector<std::int32_t>{0x1800, 0x1802}));
    }
    // The tree belongs to the caller, so each pass frees the one it built.
    MenuData::Delete(root);
  }
}

TEST_F(ToolBars, TheRecentFilesListAtMostTwelveEntriesWhateverTheStoredCount) {
  DataContainer* general = library->general->GetAttributes();
  struct Row {
    std::int32_t paths, shown, listed;
  };
  // Three cases: fewer paths than the stored count lists them all, a stored count of 16 is cut to
  // 12, and no paths gives an empty submenu that still exists.
  for (const Row& row : {Row{3, 8, 3}, Row{16, 16, 12}, Row{0, 8, 0}}) {
    // Clears what the previous row added; the array may not exist yet, hence the null check.
    if (ArrayPtr<Data>* list = general->GetArray(PreferencesGeneral::kRecentFilesId)) list->DeleteAll();
    // Added from the highest number down, so file0 is the latest and comes first in the menu.
    for (std::int32_t i = row.paths - 1; i >= 0; --i) {
      library->general->AddRecentFile(String(u"/scenes/file") + String::FromIntDefault(i) + u".vnt");
    }
    general->SetInt32(0x1030, row.shown);
    MenuData* root = BuildMainMenu();
    ASSERT_NE(root, nullptr);
    MenuData* recent = Nth(*TopMenu(*root, 0), MenuData::kSubMenu, 2);
    ASSERT_NE(recent, nullptr);
    const std::vector<MenuData*> entries = Children(*recent);
    ASSERT_EQ(static_cast<std::int32_t>(entries.size()), row.listed) << row.paths;
    for (std::int32_t i = 0; i < row.listed; ++i) {
      EXPECT_EQ(entries[i]->commandId, 0x1031 + i);
      EXPECT_EQ(entries[i]->flags, 0x20u);
      EXPECT_EQ(entries[i]->iconId, 656);
      // The label counts from 1 while the paths count from 0: the first entry reads "1 -
      // /scenes/file0.vnt".
      EXPECT_EQ(entries[i]->text, String::FromIntDefault(i + 1) + u" - /scenes/file" + String::FromIntDefault(i) + u".vnt");
      // Ids run from 0x1031, so twelve entries end at 0x103C; a sixteenth would land on 0x1040.
      EXPECT_NE(entries[i]->commandId, 0x1040);
    }
    MenuData::Delete(root);
  }
}

TEST_F(ToolBars, TheWindowMenuEndsWithOneEntryPerOpenDocument) {
  CommandHandler::ExecuteCommand(0x1000);
  ASSERT_EQ(DocumentCount(), 2);
  MenuData* root = BuildMainMenu();
  ASSERT_NE(root, nullptr);
  const std::vector<MenuData*> entries = Children(*TopMenu(*root, 7));
  // Four entries and a separator come first, then one entry for each of the two documents, at
  // positions 5 and 6.
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0]->flags, 0x50u);
  EXPECT_EQ(entries[4]->kind, MenuData::kSeparator);
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(entries[5 + i]->commandId, 0x1A01 + i);
    EXPECT_EQ(entries[5 + i]->flags, 0x110u);
    // The command id counts documents from 0x1A01, while dataIndex is the plain zero-based
    // position.
    EXPECT_EQ(entries[5 + i]->dataIndex, i);
  }
  MenuData::Delete(root);
}

TEST_F(ToolBars, TheMenuBarIsTheGlobalShortcutsWindowAndCannotBeDragged) {
  WindowToolBarMenu menu(nullptr);
  EXPECT_EQ(menu.GetMinHeight(), 17);
  EXPECT_EQ(menu.GetMaxHeight(), 17);
  EXPECT_EQ(FindOpenWindowByContext(0x10), &menu);
  menu.OnSize(900, 17);
  // A rectangle of -1 on all sides contains no client point, so no press can start a drag.
  EXPECT_EQ(Sides(menu.GetDragRect()), (std::vector<std::int32_t>{-1, -1, -1, -1}));
  ASSERT_NE(menu.GetMenuControl(), nullptr);
  EXPECT_EQ(menu.GetMenuControl()->GetX(), 14);
  // Ctrl+Z with the focus in another window reaches the undo command through the menu bar.
  WindowToolBarTools focused(nullptr, WindowToolBar::kVertical);
  library->keyboard->SetFocusWindow(&focused);
  Current()->GetHistory()->PushUndo(new HistoryCommand(u"Edit"));
  ASSERT_EQ(Current()->GetHistory()->GetUndoCount(), 1);
  // OnKeyDown is handed the Z key alone; Ctrl has to be found held down in the simulated key
  // state, so it is pressed and pumped first.
  VirtualScreen::Key(VK_LCONTROL, true);
  VirtualScreen::Pump();
  library->keyboard->OnKeyDown(KeyCodeOf('Z'), -1, false);
  VirtualScreen::Key(VK_LCONTROL, false);
  VirtualScreen::Pump();
  EXPECT_EQ(Current()->GetHistory()->GetUndoCount(), 0);
  // The step must have moved to the redo side, which tells an undo from a history that was merely
  // cleared.
  EXPECT_EQ(Current()->GetHistory()->GetRedoCount(), 1);
  // The focused bar dies with this test, so the keyboard must not be left pointing at it.
  library->keyboard->SetFocusWindow(nullptr);
}

TEST_F(ToolBars, NoToolBarTakesTheKeyboardFocusWhenItIsMadeOrRebuilt) {
  WindowToolBarMenu focused(nullptr);
  // The focus is given away before the other bars are made, so any of them that grabbed it in its
  // constructor would show up in the check below.
  library->keyboard->SetFocusWindow(&focused);
  WindowToolBarCommand command(nullptr);
  WindowToolBarModeling modeling(nullptr);
  WindowToolBarTools tools(nullptr, WindowToolBar::kVertical);
  tools.OnMessage(MESSAGE_UI_REBUILD, 0);
  EXPECT_EQ(library->keyboard->GetFocusWindow(), &focused);
  for (const Window* bar : std::initializer_list<const Window*>{&command, &modeling, &tools}) {
    EXPECT_FALSE(bar->IsFocusEnabled());
    EXPECT_FALSE(bar->HasFocus());
  }
  library->keyboard->SetFocusWindow(nullptr);
}

}  // namespace
}  // namespace QEL::test
