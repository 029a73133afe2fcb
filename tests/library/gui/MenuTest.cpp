/*
 * Exercises the menu tree and the pop-up window that shows it: size, placement on the monitors,
 * scrolling, hover, submenus, painting and the modal run. A menu reads its items from a tree it
 * does not own, asks a host for their states and reports a release of the button to that host as a
 * command or -1. Time and input come from a virtual screen, so delays are counted in exact 10
 * millisecond ticks and clicks can be queued before a modal loop starts. The modal tests rely on
 * this: a timer or click that is already due is what ends a run that would otherwise wait forever.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "MenuTesting.h"
#include "WindowFixture.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/DrawContext.h"
#include "library/gui/MenuData.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/WindowMenu.h"

namespace QEL {

namespace {

// Answers from sets and records every choice.
struct Owner : MenuHost {
  bool IsCommandEnabled(std::int32_t commandId, bool defaultValue) override {
    if (onQuery) onQuery();
    // A set only ever overrides the default in one direction. A command that is not listed keeps
    // the default, which lets a state stored in the item itself show through.
    return disabled.count(commandId) ? false : defaultValue;
  }
  bool IsCommandVisible(std::int32_t commandId, bool defaultValue) override {
    return hidden.count(commandId) ? false : defaultValue;
  }
  bool IsCommandChecked(std::int32_t commandId, bool defaultValue) override {
    return checked.count(commandId) ? true : defaultValue;
  }
  String GetCommandText(std::int32_t, String text) override { return text; }
  void OnMenuCommand(std::int32_t commandId) override { chosen.push_back(commandId); }

  std::set<std::int32_t> disabled;
  std::set<std::int32_t> hidden;
  std::set<std::int32_t> checked;
  std::vector<std::int32_t> chosen;
  std::function<void()> onQuery;
};

// Rewrites the state of one command as a listener of MESSAGE_UI_MENU_STATE would.
struct StateListener : CoreClass {
  String GetClassName() const override { return u"StateListener"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override {
    if (id != MESSAGE_UI_MENU_STATE) return;
    // The parameter is the address of the state itself, so what is written here is what the sender
    // reads once the message returns.
    auto* state = reinterpret_cast<MenuItemState*>(parameter);
    // Counted before the command is compared, so it covers the queries for other items too.
    ++asked;
    lastMenuId = state->menuId;
    if (state->commandId != commandId) return;
    state->text = u"Rewritten";
    state->disabled = true;
  }
  std::int32_t commandId = 0;
  std::int32_t asked = 0;
  std::int32_t lastMenuId = 0;
};

class Menus : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    program.dispatcher = &dispatcher;
    previous = AttachServices(&program);
  }
  void TearDown() override {
    AttachServices(previous);
    WindowFixture::TearDown();
  }

  // Measures a text in the menu's font through a small window of its own. Expected sizes are built
  // from it, so the tests do not depend on the pixel widths of a particular font.
  static std::int32_t TextWidth(String text) {
    Window measure;
    measure.CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, 10, 10}, 0);
    DrawContext* context = measure.GetDrawContext();
    context->SetFont(0x2620);
    const std::int32_t width = context->GetTextExtent(text).cx;
    delete context;
    return width;
  }
  // A root with the given number of literal command items 1, 2, ...
  static MenuData* Commands(std::int32_t count) {
    // The caller owns the tree and has to delete it after use. Numbering starts at 1, which keeps
    // 0 and -1 free, the two ids the menu bar does not treat as commands.
    MenuData* root = MenuData::CreateRoot();
    for (std::int32_t i = 1; i <= count; ++i) MenuData::AddItem(root, 0, i, u"Item", 0);
    return root;
  }
  // Lets the given number of 10 millisecond steps pass. The queue is pumped after every step
  // because Windows merges timer messages that pile up: one jump of 400 milliseconds would not
  // give a timer its 40 calls.
  static void Tick(std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
      VirtualScreen::AdvanceClock(10);
      VirtualScreen::Pump();
    }
  }

  MessageDispatcher dispatcher;
  WithDispatcher program;
  const ProgramServices* previous = nullptr;
  Owner owner;
};

TEST_F(Menus, BuildersSetKindTextIdsFlagsAndTheShortcutIcon) {
  // One command has icon 7, the next has icon 0, and 0x503 has none. The rows below expect -1 only
  // for the last, so 0 is kept apart from having no icon.
  services.commandIcons[0x501] = 7;
  services.commandIcons[0x502] = 0;
  MenuData* root = MenuData::CreateRoot();
  MenuData* sub = MenuData::AddSubMenu(root, u"Sub");
  MenuData* byId = MenuData::AddSubMenuById(root, 0x30, 0x40, 9);
  MenuData* item = MenuData::AddItem(sub, 0x31, 0x501, u"Text", 0x14);
  MenuData* plain = MenuData::AddItem(sub, 0x31, 0x502, u"Plain", 0);
  MenuData* bare = MenuData::AddItemById(root, 0x1F, 0x503, 0x40);
  MenuData* separator = MenuData::AddSeparator(root);
  struct Row {
    MenuData* node;
    std::int32_t kind;
    const char16_t* text;
    std::int32_t stringClassId;
    std::int32_t iconId;
    std::int32_t commandId;
    std::uint32_t flags;
    MenuData* parent;
  };
  // Kind 1 is the root or a submenu, 2 a command and 3 a separator. An id that does not apply to a
  // node stays -1, as does the data index of every node here.
  const Row rows[] = {
      {root, 1, u"", -1, -1, -1, 0, nullptr},         {sub, 1, u"Sub", -1, -1, -1, 0, root},
      {byId, 1, u"", -1, 9, -1, 0, root},             {item, 2, u"Text", 0x31, 7, 0x501, 0x14, sub},
      {plain, 2, u"Plain", 0x31, 0, 0x502, 0, sub},   {bare, 2, u"", 0x1F, -1, 0x503, 0x40, root},
      {separator, 3, u"", -1, -1, -1, 0, root},
  };
  for (const Row& row : rows) {
    ASSERT_NE(row.node, nullptr);
    EXPECT_EQ(row.node->kind, row.kind) << row.commandId;
    EXPECT_EQ(GetItemText(*row.node), String(row.text)) << row.commandId;
    EXPECT_EQ(row.node->stringClassId, row.stringClassId) << row.commandId;
    EXPECT_EQ(row.node->iconId, row.iconId) << row.commandId;
    EXPECT_EQ(row.node->commandId, row.commandId);
    EXPECT_EQ(row.node->flags, row.flags) << row.commandId;
    EXPECT_EQ(row.node->parent, row.parent) << row.commandId;
    EXPECT_EQ(row.node->dataIndex, -1);
  }
  // The root has sub, byId, bare and the separator; item and plain belong to sub and go with it
  // when it is deleted.
  EXPECT_EQ(root->children.GetCount(), 4);
  // Without a parent nothing is built, and the answer is null.
  EXPECT_EQ(MenuData::AddItem(nullptr, 0, 1, u"x", 0), nullptr);
  // A subtree deleted alone leaves its parent's list.
  MenuData::Delete(sub);
  EXPECT_EQ(root->children.GetCount(), 3);
  MenuData::Delete(root);
}

TEST_F(Menus, AMenuOfInvisibleItemsIsFortyEightWideAndEightOrThirtyHigh) {
  MenuData* root = Commands(3);
  // Hidden items get no entry at all, so they take no height and their texts do not count for the
  // width.
  owner.hidden = {1, 2, 3};
  WindowMenu bare(&owner, root, PointInt{200, 200}, 1);
  EXPECT_EQ(bare.GetItems().GetCount(), 0);
  // An item is its text plus 40 pixels wide, and the border adds 4 on each side. With no text left
  // that makes 48, and the two borders alone make the height of 8.
  EXPECT_EQ(bare.GetWindowRect().right - bare.GetWindowRect().left, 48);
  EXPECT_EQ(bare.GetWindowRect().bottom - bare.GetWindowRect().top, 8);

  // The title adds 22 pixels to the height, 8 + 22 = 30, and its text counts for the width like
  // that of an item.
  WindowMenu titled(&owner, root, RectInt{200, 200, 200, 200}, u"Objects", nullptr, 1, 1);
  EXPECT_EQ(titled.GetWindowRect().right - titled.GetWindowRect().left, 48 + TextWidth(u"Objects"));
  EXPECT_EQ(titled.GetWindowRect().bottom - titled.GetWindowRect().top, 30);
  // Both menus only borrow the tree, so the test deletes it once.
  MenuData::Delete(root);
}

TEST_F(Menus, ItemsAreTwentyHighSeparatorsSixAndTheWidthFollowsTheWidestTextWithItsShortcut) {
  // Shortcut texts are looked up by command id, so this one belongs to Save.
  services.shortcutTexts[2] = u"Ctrl+S";
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddItem(root, 0, 1, u"Open", 0);
  MenuData::AddSeparator(root);
  MenuData::AddItem(root, 0, 2, u"Save", 0);
  WindowMenu menu(&owner, root, PointInt{100, 100}, 1);
  // A shortcut counts together with its own item's text, not as a column of its own. With Open at
  // 30, Save at 28 and Ctrl+S at 40 pixels the widest is 68, items end at 112 and the window is
  // 116 wide.
  const std::int32_t maxWidth = std::max(TextWidth(u"Open"), TextWidth(u"Save") + TextWidth(u"Ctrl+S"));
  // The separator takes the 6 pixels from 24 to 30, but its own rectangle covers only 26 to 29,
  // leaving a gap above and below the line.
  const RectInt expected[] = {{4, 4, maxWidth + 44, 24}, {4, 26, maxWidth + 44, 29}, {4, 30, maxWidth + 44, 50}};
  std::int32_t i = 0;
  for (auto* node = menu.GetItems().GetHead(); node; node = node->next, ++i) {
    const RectInt& rect = node->item->rect;
    EXPECT_EQ(rect.left, expected[i].left) << i;
    EXPECT_EQ(rect.top, expected[i].top) << i;
    EXPECT_EQ(rect.right, expected[i].right) << i;
    EXPECT_EQ(rect.bottom, expected[i].bottom) << i;
  }
  EXPECT_EQ(menu.GetWindowRect().left, 100);
  EXPECT_EQ(menu.GetWindowRect().top, 100);
  EXPECT_EQ(menu.GetWindowRect().right, 100 + maxWidth + 48);
  EXPECT_EQ(menu.GetWindowRect().bottom, 100 + 50 + 4);
  EXPECT_FALSE(menu.IsScrolling());
  MenuData::Delete(root);
}

TEST_F(Menus, PlacementKeepsTheMenuOnTheMonitorOfItsPoint) {
  MenuData* root = Commands(5);
  const std::int32_t ww = TextWidth(u"Item") + 48;
  // Five items of 20 pixels and two borders of 4 give 108, so the menu placed above y = 1050
  // starts at 1050 - 108 - 16 = 926.
  const std::int32_t hh = 5 * 20 + 4 + 4;
  struct Row {
    bool anchored;
    RectInt at;
    std::int32_t left;
    std::int32_t top;
  };
  // The expected numbers assume two monitors side by side, each 1920 wide and 1080 high. The
  // anchored menu at 1800 to 1900 would start at 1900 and run over the edge at 1920, so it ends at
  // 1800 instead.
  const Row rows[] = {
      // Below and right of the point, near the bottom above it, 16 pixels clear.
      {false, {300, 300, 300, 300}, 300, 300},
      {false, {300, 1050, 300, 1050}, 300, 1050 - hh - 16},
      // The primary's right edge: a point ends there, an anchor flips to its left.
      {false, {1900, 300, 1900, 300}, 1920 - ww, 300},
      {true, {1800, 300, 1900, 320}, 1800 - ww, 300},
      // The second monitor: beside the anchor, and against its own right edge.
      {true, {2000, 300, 2100, 320}, 2100, 300},
      {false, {3830, 300, 3830, 300}, 3840 - ww, 300},
      // An anchor near the bottom ends at its top.
      {true, {300, 1000, 400, 1020}, 400, 1000 - hh},
  };
  for (const Row& row : rows) {
    // The rectangle and the point choose different constructors, and with them different rules: a
    // menu avoids covering its anchor, while a point may lie under it.
    if (row.anchored) {
      WindowMenu menu(&owner, root, row.at, 1);
      EXPECT_EQ(menu.GetWindowRect().left, row.left) << row.at.left << "," << row.at.top;
      EXPECT_EQ(menu.GetWindowRect().top, row.top) << row.at.left << "," << row.at.top;
      EXPECT_FALSE(menu.IsScrolling());
    } else {
      WindowMenu menu(&owner, root, PointInt{row.at.left, row.at.top}, 1);
      EXPECT_EQ(menu.GetWindowRect().left, row.left) << row.at.left << "," << row.at.top;
      EXPECT_EQ(menu.GetWindowRect().top, row.top) << row.at.left << "," << row.at.top;
      EXPECT_FALSE(menu.IsScrolling());
    }
  }
  MenuData::Delete(root);
}

TEST_F(Menus, AMenuScrollsOnlyWhenItFitsNeitherBelowNorAbove) {
  MenuData* tall = Commands(40);  // 804 pixels: above a point low on the screen it fits.
  // Its height is 40 * 20 + 8 = 808 pixels. Ending 16 above the point, at 984, it starts at 176
  // and is still on the monitor.
  WindowMenu upward(&owner, tall, PointInt{300, 1000}, 1);
  EXPECT_FALSE(upward.IsScrolling());
  EXPECT_EQ(upward.GetWindowRect().bottom, 1000 - 16);

  MenuData* huge = Commands(60);  // 1204 pixels: nowhere.
  WindowMenu scrolled(&owner, huge, PointInt{300, 200}, 1);
  ASSERT_TRUE(scrolled.IsScrolling());
  EXPECT_EQ(scrolled.GetWindowRect().top, 200);
  EXPECT_EQ(scrolled.GetWindowRect().bottom, 1080 - 4);
  // The menu stays at its point and is cut 4 pixels above the monitor's bottom, which leaves 876
  // pixels.
  const std::int32_t visible = 1080 - 4 - 200;
  // Each scroll button is 16 pixels high, with a gap of 2 between it and the items.
  EXPECT_EQ(scrolled.GetItemsRect().top, 18);
  EXPECT_EQ(scrolled.GetItemsRect().bottom, visible - 18);
  EXPECT_EQ(scrolled.GetUpButton().bottom, 16);
  EXPECT_EQ(scrolled.GetDownButton().top, visible - 16);
  // This gives 1200 + 4 + 32 - 876 = 360. It agrees with the item area, which runs from 18 to 858:
  // at full scroll the last item ends at 18 + 1200 - 360 = 858.
  EXPECT_EQ(scrolled.GetMaxScroll(), 60 * 20 + 4 + 32 - visible);
  EXPECT_EQ(scrolled.GetItems().GetHead()->item->rect.top, 18);
  // The wheel scrolls by its negated delta, clamped at both ends.
  scrolled.OnMouseWheel(0, PointInt{}, -120);
  EXPECT_EQ(scrolled.GetScrollOffset(), 120);
  scrolled.OnMouseWheel(0, PointInt{}, 10000);
  EXPECT_EQ(scrolled.GetScrollOffset(), 0);
  scrolled.ScrollBy(100000);
  EXPECT_EQ(scrolled.GetScrollOffset(), scrolled.GetMaxScroll());
  MenuData::Delete(tall);
  MenuData::Delete(huge);
}

TEST_F(Menus, AScrollButtonRepeatsAfterTwoHundredFiftyThenEveryFortyMilliseconds) {
  MenuData* huge = Commands(60);
  WindowMenu menu(&owner, huge, PointInt{300, 200}, 1);
  ASSERT_TRUE(menu.IsScrolling());
  const RectInt down = menu.GetDownButton();
  // The press scrolls by one item of 20 pixels at once; only the repeats wait for the timer.
  menu.OnMouseLButtonDown(1, PointInt{down.left + 5, down.top + 3});
  EXPECT_EQ(menu.GetScrollOffset(), 20);
  // At 240 milliseconds the first repeat is not due yet; the 10 that follow reach the 250.
  VirtualScreen::AdvanceClock(240);
  VirtualScreen::Pump();
  EXPECT_EQ(menu.GetScrollOffset(), 20);
  VirtualScreen::AdvanceClock(10);
  VirtualScreen::Pump();
  EXPECT_EQ(menu.GetScrollOffset(), 40);
  VirtualScreen::AdvanceClock(40);
  VirtualScreen::Pump();
  EXPECT_EQ(menu.GetScrollOffset(), 60);
  // The release has to stop the repeat timer: the 400 milliseconds that follow would be enough for
  // several more steps.
  menu.OnMouseLButtonUp(0, PointInt{down.left + 5, down.top + 3});
  VirtualScreen::AdvanceClock(400);
  VirtualScreen::Pump();
  EXPECT_EQ(menu.GetScrollOffset(), 60);
  // Released on a scroll button: nothing chosen.
  EXPECT_TRUE(owner.chosen.empty());
  MenuData::Delete(huge);
}

TEST_F(Menus, ClicksDeliverTheCommandOrMinusOneForDisabledItemsAndEmptySpace) {
  MenuData* root = Commands(3);
  owner.disabled = {2};
  WindowMenu menu(&owner, root, PointInt{100, 100}, 1);
  const PointInt first = EntryCentre(menu.GetItems(), 0);
  // The move comes first because a release chooses the hovered item.
  menu.OnMouseMove(0, first);
  menu.OnMouseLButtonUp(0, first);
  const PointInt second = EntryCentre(menu.GetItems(), 1);
  menu.OnMouseMove(0, second);
  menu.OnMouseLButtonUp(0, second);
  // Outside every item: nothing hovered.
  menu.OnMouseMove(0, PointInt{2, 2});
  menu.OnMouseLButtonUp(0, PointInt{2, 2});
  EXPECT_EQ(owner.chosen, (std::vector<std::int32_t>{1, -1, -1}));
  MenuData::Delete(root);
}

// A run's menu holds the focus; the submenu it opens shows without taking the activation, so
// the menu keeps the focus and its run goes on.
TEST_F(Menus, ASubmenuLeavesTheFocusWithTheMenuOfTheRun) {
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddItem(root, 0, 1, u"Item", 0);
  MenuData* sub = MenuData::AddSubMenu(root, u"More");
  MenuData::AddItem(sub, 0, 2, u"Inner", 0);
  auto* menu = new WindowMenu(&owner, root, RectInt{100, 100, 100, 100}, String(), nullptr, 5, 0);
  ASSERT_NE(menu->GetHostWindow(), nullptr);
  HWND handle = menu->GetHostWindow()->m_hWnd;
  ::SetFocus(handle);
  ASSERT_EQ(GetFocus(), handle);
  const PointInt onSub = menu->ClientToScreen(EntryCentre(menu->GetItems(), 1));
  // The pointer really rests on the item here, since the hover timer checks where the cursor is
  // while it counts its ticks.
  VirtualScreen::MouseMove(onSub.x, onSub.y);
  VirtualScreen::Pump();
  Tick(40);
  ASSERT_NE(menu->GetChild(), nullptr);
  EXPECT_EQ(GetActiveWindow(), handle);
  EXPECT_EQ(GetFocus(), handle);
  // Two more ticks give the menu's timer the chance to notice a lost focus, which would end the
  // run and take the submenu with it.
  Tick(2);
  EXPECT_NE(menu->GetChild(), nullptr) << "the run's menu took the submenu for the focus going elsewhere";
  delete menu;
  MenuData::Delete(root);
}

TEST_F(Menus, ASubmenuOpensFortyHoverTicksAfterRestingOrOnTheTickAfterAClick) {
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddItem(root, 0, 1, u"Item", 0);
  MenuData* sub = MenuData::AddSubMenu(root, u"More");
  MenuData::AddItem(sub, 0, 2, u"Inner", 0);
  // A submenu without children, used below to show that there is nothing to open for it.
  MenuData::AddSubMenu(root, u"Empty");
  WindowMenu menu(&owner, root, PointInt{100, 100}, 5);
  const PointInt onSub = menu.ClientToScreen(EntryCentre(menu.GetItems(), 1));
  VirtualScreen::MouseMove(onSub.x, onSub.y);
  VirtualScreen::Pump();
  ASSERT_EQ(menu.GetHovered(), sub);
  // 39 ticks are 390 milliseconds; the submenu opens on the fortieth, and not before.
  Tick(39);
  EXPECT_EQ(menu.GetChild(), nullptr);
  Tick(1);
  ASSERT_NE(menu.GetChild(), nullptr);
  EXPECT_EQ(menu.GetChild()->GetMenu(), sub);
  // The submenu is one level deeper and carries the menu id of its parent, so a listener sees the
  // same id at both levels.
  EXPECT_EQ(menu.GetChild()->GetDepth(), 1);
  EXPECT_EQ(menu.GetChild()->GetMenuId(), 5);
  // Beside the item, at its top.
  EXPECT_EQ(menu.GetChild()->GetWindowRect().top, onSub.y - 10);
  // The point on the submenu's right edge lies outside the parent; the menu answers for its open
  // submenus too.
  EXPECT_TRUE(menu.IsPointInMenuChain(PointInt{menu.GetChild()->GetWindowRect().right, onSub.y}));

  // A click on the item with no children never opens anything and chooses nothing.
  const PointInt onEmpty = EntryCentre(menu.GetItems(), 2);
  menu.OnMouseMove(0, onEmpty);
  // The click also does away with the submenu of the other item: one tick later no child is left,
  // without the wait of forty ticks.
  menu.OnMouseLButtonUp(0, onEmpty);
  Tick(1);
  EXPECT_EQ(menu.GetChild(), nullptr);
  EXPECT_TRUE(owner.chosen.empty());

  // A click on the submenu item opens it on the next tick.
  const PointInt back = EntryCentre(menu.GetItems(), 1);
  menu.OnMouseMove(0, back);
  menu.OnMouseLButtonUp(0, back);
  EXPECT_EQ(menu.GetChild(), nullptr);
  // The handlers called above do not move the cursor. The tick looks at its real position, so it
  // has to be on the item or the hover would be dropped instead of opening the submenu.
  VirtualScreen::MouseMove(onSub.x, onSub.y);
  Tick(1);
  EXPECT_NE(menu.GetChild(), nullptr);
  EXPECT_TRUE(owner.chosen.empty());
  MenuData::Delete(root);
}

TEST_F(Menus, TheHoverLeavesAfterTheCursorWasAwayForOneTick) {
  MenuData* root = Commands(2);
  WindowMenu menu(&owner, root, PointInt{100, 100}, 1);
  const PointInt on = menu.ClientToScreen(EntryCentre(menu.GetItems(), 0));
  VirtualScreen::MouseMove(on.x, on.y);
  VirtualScreen::Pump();
  ASSERT_NE(menu.GetHovered(), nullptr);
  // The pointer left without a move reaching the menu.
  SetCursorPos(900, 900);
  Tick(1);
  EXPECT_EQ(menu.GetHovered(), nullptr);
  MenuData::Delete(root);
}

TEST_F(Menus, ListenersRewriteTextAndStateOfTheirItems) {
  StateListener listener;
  listener.commandId = 2;
  dispatcher.AddListener(&listener);
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddItem(root, 0, 1, u"Plain", 0);
  MenuData::AddItem(root, 0, 2, u"Asked", MenuData::kAskListeners);
  // The menu asks the listeners while it is being built, so the rewritten text is there before
  // anything is painted.
  WindowMenu menu(&owner, root, PointInt{100, 100}, 0x77);
  EXPECT_EQ(GetItemText(*menu.GetItems().GetHead()->next->item), String(u"Rewritten"));
  EXPECT_EQ(listener.lastMenuId, 0x77);
  EXPECT_TRUE(menu.IsItemDisabled(root->children.GetTail()->item));
  EXPECT_FALSE(menu.IsItemDisabled(root->children.GetHead()->item));
  // With no item there is nothing to choose, so null counts as disabled.
  EXPECT_TRUE(menu.IsItemDisabled(nullptr));
  // The count is taken just before the query. An item without the flag must not send the message,
  // so the count has to stay the same.
  const std::int32_t beforePlain = listener.asked;
  menu.IsItemDisabled(root->children.GetHead()->item);
  EXPECT_EQ(listener.asked, beforePlain);
  // Chosen, it delivers nothing.
  const PointInt asked = EntryCentre(menu.GetItems(), 1);
  menu.OnMouseMove(0, asked);
  menu.OnMouseLButtonUp(0, asked);
  EXPECT_EQ(owner.chosen, std::vector<std::int32_t>{-1});
  // The listener is a local variable while the dispatcher belongs to the fixture, so it must be
  // removed before the test ends.
  dispatcher.RemoveListener(&listener);
  MenuData::Delete(root);
}

TEST_F(Menus, ObjectAndDocumentItemsShowTheirNamesOrKeepTheStoredText) {
  services.objectNames[41] = u"Sphere";
  services.documentNames = {u"First.scene"};
  MenuData* root = MenuData::CreateRoot();
  struct Row {
    std::uint32_t flags;
    std::int32_t dataIndex;
    const char16_t* shown;
  };
  // Object 41 has a name and 42 has none. There is one document, so index 0 is found, while 1 and
  // -1 lie outside the list and fall back to the stored text.
  const Row rows[] = {
      {MenuData::kObjectName, 41, u"Sphere"},
      {MenuData::kObjectName, 42, u"Stored"},
      {MenuData::kDocumentName, 0, u"First.scene"},
      {MenuData::kDocumentName, 1, u"Stored"},
      {MenuData::kDocumentName, -1, u"Stored"},
  };
  for (const Row& row : rows) MenuData::AddItem(root, 0, 1, u"Stored", row.flags)->dataIndex = row.dataIndex;
  WindowMenu menu(&owner, root, PointInt{100, 100}, 1);
  // The entries come in the order in which the items were added, so the list and the rows can be
  // walked together.
  auto* node = menu.GetItems().GetHead();
  for (const Row& row : rows) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(GetItemText(*node->item), String(row.shown)) << row.dataIndex;
    node = node->next;
  }
  MenuData::Delete(root);
}

TEST_F(Menus, DeletingAMenuClosesItsSubmenusAndStopsItsTimers) {
  MenuData* root = MenuData::CreateRoot();
  MenuData* sub = MenuData::AddSubMenu(root, u"More");
  MenuData::AddItem(sub, 0, 2, u"Inner", 0);
  auto* menu = new WindowMenu(&owner, root, PointInt{100, 100}, 1);
  menu->OnMouseMove(0, EntryCentre(menu->GetItems(), 0));
  // A click opens the submenu on the next tick, which saves the forty ticks of resting on the
  // item.
  menu->OnMouseLButtonUp(0, EntryCentre(menu->GetItems(), 0));
  const PointInt on = menu->ClientToScreen(EntryCentre(menu->GetItems(), 0));
  SetCursorPos(on.x, on.y);
  Tick(1);
  ASSERT_NE(menu->GetChild(), nullptr);
  // The handles are read before the delete, as the objects cannot be asked afterwards.
  HWND child = Handle(*menu->GetChild());
  HWND parent = Handle(*menu);
  delete menu;
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(parent));
  // Two seconds pass with the menu gone. A timer that was still running would now call into the
  // deleted object.
  Tick(200);
  MenuData::Delete(root);
}

TEST_F(Menus, PaintShowsTheHoverTheDisabledFaceAndTheFramedIconOfACheckedItem) {
  struct Key {
    std::int32_t key;
    double red;
  };
  // Each key its own red level, read back from the pixels.
  const Key keys[] = {{0x1100, 0.1}, {0x1110, 0.2}, {0x1500, 0.3}, {0x1510, 0.4}};
  for (const Key& key : keys) services.schemeColors[key.key] = Color{key.red, 0.0, 0.0, 1.0};
  // Turns a red level into the value of a pixel, with red in the third byte: 0.4 * 255 + 0.5 is
  // cut to 102, which gives 0x660000.
  auto red = [](double value) { return static_cast<DWORD>(value * 255 + 0.5) << 16; };
  // Only a checked item with an icon gets the frame around the icon, so command 3 needs one.
  services.commandIcons[3] = 5;
  StateListener listener;
  listener.commandId = 2;
  dispatcher.AddListener(&listener);
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddItem(root, 0, 1, u"Plain", 0);
  MenuData::AddItem(root, 0, 2, u"Asked", MenuData::kAskListeners);
  MenuData::AddItem(root, 0, 3, u"Framed", MenuData::kChecked);
  WindowMenu menu(&owner, root, PointInt{100, 100}, 1);
  const HWND handle = Handle(menu);
  auto rectOf = [&](std::int32_t index) {
    auto* node = menu.GetItems().GetHead();
    for (std::int32_t i = 0; i < index; ++i) node = node->next;
    return node->item->rect;
  };
  const RectInt plain = rectOf(0);
  const RectInt asked = rectOf(1);
  const RectInt framed = rectOf(2);

  menu.OnMouseMove(0, EntryCentre(menu.GetItems(), 0));
  // The corner pixel belongs to the hover's frame, red 0.4, and the one further in to its face,
  // red 0.3. The item that is not hovered shows the face of the menu, red 0.1.
  EXPECT_EQ(VirtualScreen::Pixel(handle, plain.left, plain.top), red(0.4));
  EXPECT_EQ(VirtualScreen::Pixel(handle, plain.right - 2, plain.top + 2), red(0.3));
  EXPECT_EQ(VirtualScreen::Pixel(handle, asked.right - 2, asked.top + 2), red(0.1));
  // The rewritten, disabled item hovered: its face stays the menu's.
  menu.OnMouseMove(0, EntryCentre(menu.GetItems(), 1));
  // A disabled item still gets the frame of the hover, but no filled face.
  EXPECT_EQ(VirtualScreen::Pixel(handle, asked.left, asked.top), red(0.4));
  EXPECT_EQ(VirtualScreen::Pixel(handle, asked.right - 2, asked.top + 2), red(0.1));
  EXPECT_EQ(GetItemText(*menu.GetItems().GetHead()->next->item), String(u"Rewritten"));
  // Checked with an icon: a frame around the icon, on both sides of it.
  EXPECT_EQ(VirtualScreen::Pixel(handle, framed.left, framed.top + 10), red(0.2));
  EXPECT_EQ(VirtualScreen::Pixel(handle, framed.left + 19, framed.top + 10), red(0.2));
  dispatcher.RemoveListener(&listener);
  MenuData::Delete(root);
}

TEST_F(Menus, BackOnTheParentTheOldSubmenuClosesFortyTicksLater) {
  MenuData* root = MenuData::CreateRoot();
  MenuData* sub = MenuData::AddSubMenu(root, u"More");
  MenuData::AddItem(sub, 0, 2, u"Inner", 0);
  MenuData::AddItem(root, 0, 1, u"Item", 0);
  WindowMenu menu(&owner, root, PointInt{100, 100}, 1);
  const PointInt onSub = menu.ClientToScreen(EntryCentre(menu.GetItems(), 0));
  VirtualScreen::MouseMove(onSub.x, onSub.y);
  VirtualScreen::Pump();
  Tick(40);
  ASSERT_NE(menu.GetChild(), nullptr);
  // Into the submenu, which highlights its own item.
  const RectInt inner = menu.GetChild()->GetWindowRect();
  // 4 pixels of border and half an item of 20 put the pointer on the middle of the submenu's first
  // item.
  VirtualScreen::MouseMove(inner.left + 20, inner.top + 14);
  VirtualScreen::Pump();
  EXPECT_EQ(menu.GetChild()->GetHovered(), sub->children.GetHead()->item);
  // Back onto the parent's other item.
  const PointInt onItem = menu.ClientToScreen(EntryCentre(menu.GetItems(), 1));
  VirtualScreen::MouseMove(onItem.x, onItem.y);
  VirtualScreen::Pump();
  EXPECT_EQ(menu.GetHovered(), root->children.GetTail()->item);
  // Closing takes as long as opening: after 39 ticks on the other item the submenu is still there,
  // and the next tick removes it.
  Tick(39);
  EXPECT_NE(menu.GetChild(), nullptr);
  Tick(1);
  EXPECT_EQ(menu.GetChild(), nullptr);
  EXPECT_TRUE(owner.chosen.empty());
  MenuData::Delete(root);
}

// The modal run of a pop-up menu, answered by input queued before it starts.
TEST_F(Menus, CreatePopupMenuAnswersTheChosenCommand) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 500, 500, 200, 100));
  services.focus = &window;
  auto* bar = new ControlMenu(&window);
  // The window takes over the control, so the test does not delete it.
  window.AddControl(bar);
  MenuData* root = Commands(3);
  // Placed at the point; the second item is 20 pixels below the first.
  ClickAt(PointInt{330, 300 + 4 + 20 + 10});
  // The count before the run is what shows afterwards that the window was painted again.
  const std::int32_t paints = window.GetPaintCount();
  EXPECT_EQ(ControlMenu::CreatePopupMenu(bar, root, String(), PointInt{300, 300}, 7), 2);
  // The program's input is blocked once at the start of the run and released once at its end.
  EXPECT_EQ(services.inputBlockedChanges, (std::vector<bool>{true, false}));
  // The focused window is given the focus back and painted again.
  VirtualScreen::Pump();
  EXPECT_GT(window.GetPaintCount(), paints);
  EXPECT_EQ(::GetFocus(), Handle(window));
  // The main frame must be usable again after the run.
  EXPECT_TRUE(mainFrame->IsWindowEnabled());
  MenuData::Delete(root);
}

TEST_F(Menus, CreatePopupMenuAnswersMinusOneWithoutAChoice) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 500, 500, 200, 100));
  auto* bar = new ControlMenu(&window);
  window.AddControl(bar);
  MenuData* root = Commands(3);

  // A press outside every window of the program reaches the captured menu.
  ClickAt(PointInt{1500, 1000});
  EXPECT_EQ(ControlMenu::CreatePopupMenu(bar, root, u"Title", PointInt{300, 300}, 7), -1);

  // The focus went elsewhere during the run: the next hover tick ends it.
  struct FocusTaker : Window {
    void OnTimer(WindowTimer*, std::int32_t) override {
      // The timer repeats, so this guard lets it act once only; it would otherwise take the focus
      // again and move the clock on each time.
      if (taken) return;
      taken = true;
      SetNativeFocus();
      // Moving the clock on makes the menu's hover timer due, and that timer is what notices the
      // lost focus.
      VirtualScreen::AdvanceClock(1000);
    }
    bool taken = false;
  };
  FocusTaker other;
  ASSERT_TRUE(CreateFloating(other, 900, 100, 100, 100));
  WindowTimer once;
  other.SetTimer(&once, WindowTimer::kRepeating, 10);
  // The timer is made due before the run starts, so its message is handled inside the menu's own
  // loop.
  VirtualScreen::AdvanceClock(10);
  EXPECT_EQ(ControlMenu::CreatePopupMenu(bar, root, String(), PointInt{300, 300}, 7), -1);
  EXPECT_TRUE(other.taken);
  other.KillTimer(&once);

  // A run that cannot start chooses nothing, whatever the layer answers.
  mainFrame->EnableWindow(FALSE);
  EXPECT_EQ(ControlMenu::CreatePopupMenu(bar, root, String(), PointInt{300, 300}, 7), -1);
  mainFrame->EnableWindow(TRUE);

  EXPECT_EQ(ControlMenu::CreatePopupMenu(bar, nullptr, String(), PointInt{300, 300}, 7), -1);
  EXPECT_EQ(ControlMenu::CreatePopupMenu(nullptr, root, String(), PointInt{300, 300}, 7), -1);
  // None of these ways out may leave the program's input blocked.
  EXPECT_FALSE(services.inputBlocked);
  MenuData::Delete(root);
}

// Clicks the middle of three buttons of the box that is active once the timer fires; Escape
// follows, which the box takes only when the click did not reach it.
void ClickTheMiddleButton(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer set without a window keeps firing until it is killed by the id passed in, so this
  // comes first.
  KillTimer(nullptr, id);
  HWND box = GetActiveWindow();
  RECT client;
  GetClientRect(box, &client);
  // Three buttons of 80 pixels with gaps of 6 end 12 pixels from the right edge. In a client area
  // 300 wide they start at 36, and the middle of the second is at 36 + 86 + 40 = 162.
  const int left = client.right - 12 - 3 * 80 - 2 * 6;
  POINT middle{left + 86 + 40, client.bottom - 12 - 13};
  ClientToScreen(box, &middle);
  VirtualScreen::MouseMove(middle.x, middle.y);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseButton(0, false);
  // Escape answers the box with cancel, so a click that missed gives another result than the No
  // button instead of leaving the test waiting.
  VirtualScreen::Key(VK_ESCAPE, true);
  VirtualScreen::Key(VK_ESCAPE, false);
}

TEST_F(Menus, AQuestionAskedWhileAPopupMenuRunsEndsTheMenuAndTakesTheClick) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 500, 500, 200, 100));
  auto* bar = new ControlMenu(&window);
  window.AddControl(bar);
  MenuData* root = Commands(3);
  // What a close of the program does during the menu's run: it asks, in a loop of its own.
  struct Asker : Window {
    void OnTimer(WindowTimer*, std::int32_t) override {
      if (asked) return;
      asked = true;
      // Read before the box opens, to prove that the menu still had the mouse at the moment of the
      // question.
      menuHadTheMouse = ::GetCapture() != nullptr;
      ::SetTimer(nullptr, 0, 10, ClickTheMiddleButton);
      // The timer for the click falls due here but is handled only in the loop of the message box,
      // when the box is already active.
      VirtualScreen::AdvanceClock(10);
      answer = MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(u"Save changes?"), reinterpret_cast<LPCWSTR>(u"Vantor"),
                           MB_YESNOCANCEL);
    }
    bool asked = false;
    bool menuHadTheMouse = false;
    int answer = 0;
  };
  Asker asker;
  ASSERT_TRUE(CreateFloating(asker, 900, 100, 100, 100));
  WindowTimer once;
  asker.SetTimer(&once, WindowTimer::kRepeating, 10);
  VirtualScreen::AdvanceClock(10);
  // The question is asked from within this call, so the box's loop runs nested in the menu's; the
  // menu must end without a choice once the box is answered.
  EXPECT_EQ(ControlMenu::CreatePopupMenu(bar, root, String(), PointInt{300, 300}, 7), -1);
  asker.KillTimer(&once);
  ASSERT_TRUE(asker.asked);
  EXPECT_TRUE(asker.menuHadTheMouse);
  // No is the middle button, so this answer proves that the click reached the box and was not
  // taken by the menu.
  EXPECT_EQ(asker.answer, IDNO);
  EXPECT_EQ(::GetCapture(), nullptr);
  VirtualScreen::Pump();
  EXPECT_FALSE(services.inputBlocked);
  MenuData::Delete(root);
}

// No key reaches a window while a pop-up menu runs: Escape's routing ends the run through the
// record of the open pop-up.
TEST_F(Menus, ClosingTheOpenPopupEndsTheModalRunWithoutAChoice) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 500, 500, 200, 100));
  auto* bar = new ControlMenu(&window);
  window.AddControl(bar);
  MenuData* root = Commands(3);
  struct Escaper : Window {
    void OnTimer(WindowTimer*, std::int32_t) override {
      if (fired) return;
      fired = true;
      // Runs inside the menu's loop, where the modal menu is the recorded pop-up; the call reports
      // that it closed something.
      closed = CloseOpenPopup();
      // Were the run to go on, this click on the second item would end it.
      ClickAt(PointInt{330, 300 + 4 + 20 + 10});
    }
    bool fired = false;
    bool closed = false;
  };
  Escaper escaper;
  ASSERT_TRUE(CreateFloating(escaper, 900, 100, 100, 100));
  WindowTimer once;
  escaper.SetTimer(&once, WindowTimer::kRepeating, 10);
  // As before, the timer must be due before the run starts, for nothing else would end the run.
  VirtualScreen::AdvanceClock(10);
  // Had the run gone on after the close, the queued click would have made the answer 2 instead of
  // -1.
  EXPECT_EQ(ControlMenu::CreatePopupMenu(bar, root, String(), PointInt{300, 300}, 7), -1);
  escaper.KillTimer(&once);
  ASSERT_TRUE(escaper.fired);
  EXPECT_TRUE(escaper.closed);
  // The click on the second item may still be queued; it is handled here, before the last checks.
  VirtualScreen::Pump();
  EXPECT_FALSE(CloseOpenPopup()) << "nothing runs any more";
  EXPECT_FALSE(services.inputBlocked);
  MenuData::Delete(root);
}

}  // namespace

}  // namespace QEL
