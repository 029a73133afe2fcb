/*
 * Checks the keyboard shortcut tables, the lookups over them and the list of open windows. The
 * fixture fills one program-wide store before a test and empties it afterwards; its tests read the
 * flat record list, the group tree and the lookups by key or by command from that store. The tests
 * without the fixture build their own records, groups and windows, and leave the shared store and
 * window list empty again, because the exact counts checked here hold only from an empty start.
 */
#include "application/Shortcut.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "application/KeyboardManager.h"
#include "application/ProgramGlobals.h"
#include "application/ShortcutTables.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

// Letter codes run without gaps from A, so W is 28 + 22 = 50 and Z is 28 + 25 = 53.
constexpr std::int32_t kA = 28;
constexpr std::int32_t kW = 50;
constexpr std::int32_t kZ = 53;
constexpr std::int32_t kDelete = 17;

// n counts from 1: F1 is 69 and F5 is 73.
std::int32_t KeyF(std::int32_t n) { return 68 + n; }

const ArrayPtr<Shortcut>& Records() { return GetShortcutStore().shortcutList; }

// The program's store filled with the default tables for each test.
class DefaultTables : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BuildDefaultShortcutTables()); }
  void TearDown() override { DeleteShortcutTables(); }
};

// Counts the group itself plus all nested ones, so a group with one empty subgroup gives 2. On the
// way it checks that an entry holds either a record or a subgroup, not both or neither, and that a
// subgroup keeps its parent's context.
std::int32_t CountGroups(const ShortcutGroup& group) {
  std::int32_t count = 1;
  for (std::int32_t i = 0; i < group.GetEntries().GetCount(); ++i) {
    const ShortcutEntry& entry = *group.GetEntries()[i];
    EXPECT_NE(entry.record == nullptr, entry.subGroup == nullptr);
    if (entry.subGroup) {
      EXPECT_EQ(entry.subGroup->GetContext(), group.GetContext());
      count += CountGroups(*entry.subGroup);
    }
  }
  return count;
}

TEST_F(DefaultTables, HoldEveryRecordAndGroupInTableOrder) {
  const ArrayPtr<Shortcut>& records = Records();
  // A wrong count ends the test here, because the fixed index 414 below could otherwise reach past
  // the list.
  ASSERT_EQ(records.GetCount(), 415);
  std::int32_t keyed = 0;
  std::int32_t withIcon = 0;
  for (std::int32_t i = 0; i < records.GetCount(); ++i) {
    if (records[i]->GetKeyCode() != 0) ++keyed;
    if (records[i]->GetIconId() != -1) ++withIcon;
  }
  EXPECT_EQ(keyed, 146);
  EXPECT_EQ(withIcon, 242);
  EXPECT_EQ(records[0]->GetCommand(), 0x1000);
  EXPECT_EQ(records[0]->GetText(), String(u"Ctrl+N"));
  EXPECT_EQ(records[414]->GetCommand(), 0xF011);

  const ArrayPtr<ShortcutGroup>& groups = GetShortcutStore().shortcutGroups;
  ASSERT_EQ(groups.GetCount(), 14);
  std::int32_t groupCount = 0;
  for (std::int32_t i = 0; i < groups.GetCount(); ++i) groupCount += CountGroups(*groups[i]);
  // The 14 top groups are part of the 61, which leaves 47 nested ones.
  EXPECT_EQ(groupCount, 61);
  EXPECT_EQ(groups[0]->GetGroupId(), 0x100);
  EXPECT_EQ(groups[10]->GetGroupId(), 0xEFF);
}

TEST_F(DefaultTables, EachContextHasItsRecordsAndKeysInBuildingOrder) {
  // The rows add up to the totals of the test above: 415 records, 146 of them with a key. A
  // default table that gains or loses a record needs both places changed.
  const struct {
    std::int32_t context;
    std::int32_t records;
    std::int32_t keyed;
  } tables[] = {{16, 57, 16}, {49, 52, 0}, {48, 38, 12}, {17, 64, 37}, {52, 12, 11}, {50, 35, 0}, {32, 46, 12},
                {33, 15, 13}, {34, 10, 8},  {35, 27, 9},  {18, 46, 25}, {19, 4, 0},   {25, 3, 3},   {31, 6, 0}};
  // The index runs on across the rows and is not reset. A table out of its place gives 0 records
  // for its row and blocks the index, so the check after the loop fails as well.
  std::int32_t index = 0;
  for (const auto& table : tables) {
    std::int32_t records = 0;
    std::int32_t keyed = 0;
    // The records of a table stand together, tables in building order.
    while (index < Records().GetCount() && Records()[index]->GetContext() == table.context) {
      ++records;
      if (Records()[index]->GetKeyCode() != 0) ++keyed;
      ++index;
    }
    EXPECT_EQ(records, table.records) << table.context;
    EXPECT_EQ(keyed, table.keyed) << table.context;
  }
  EXPECT_EQ(index, Records().GetCount());
}

TEST_F(DefaultTables, CommandsAreUniqueAndKeysBoundOncePerContextAndAcrossTheGlobalOnes) {
  std::set<std::int32_t> commands;
  std::set<std::pair<std::int32_t, std::int32_t>> bindings;
  const std::set<std::int32_t> global = {16, 48, 49, 50, 51, 52};
  for (std::int32_t i = 0; i < Records().GetCount(); ++i) {
    const Shortcut& record = *Records()[i];
    EXPECT_TRUE(commands.insert(record.GetCommand()).second) << std::hex << record.GetCommand();
    if (record.GetKeyCode() == 0) continue;
    // Packs key and modifiers into one number in the form Shortcut::Create takes, with the key in
    // the low 16 bits and the flags above them.
    const std::int32_t keys = record.GetKeyCode() | (record.NeedsCtrl() ? Shortcut::kCtrl : 0) |
                              (record.NeedsAlt() ? Shortcut::kAlt : 0) | (record.NeedsShift() ? Shortcut::kShift : 0);
    // The global contexts share scope 16, so the same key bound in 48 and in 52 gives the same
    // pair twice and fails. Other contexts keep their own scope, which lets 32 bind A although a
    // global context binds it too.
    const std::int32_t scope = global.count(record.GetContext()) ? 16 : record.GetContext();
    EXPECT_TRUE(bindings.insert({scope, keys}).second) << std::hex << record.GetCommand();
    // Compares addresses: the lookup has to return this very record, not one with equal keys from
    // another context.
    EXPECT_EQ(FindShortcut(record.GetContext(), record.GetKeyCode(), record.NeedsCtrl(), record.NeedsAlt(),
                           record.NeedsShift()),
              &record)
        << std::hex << record.GetCommand();
  }
}

TEST_F(DefaultTables, RecordsCarryTheirKeysAndIcons) {
  // An icon of -1 means none, and an empty text means that no key is bound. In "Shift++" the first
  // plus is the separator and the second is the key.
  const struct {
    std::int32_t command;
    std::int32_t context;
    std::int32_t icon;
    const char16_t* text;
  } rows[] = {
      {0x1001, 16, 641, u"Ctrl+O"},       {0x1002, 16, -1, u""},       {0x1021, 16, -1, u"Ctrl+A"},
      {0x1140, 16, 358, u"Shift+F1"},     {0x1801, 16, -1, u"F1"},     {0x1211, 49, 18, u""},
      {0x2933, 48, 515, u""},             {0x3400, 17, -1, u"Shift++"}, {0x3401, 17, -1, u"Shift+-"},
      {0x3700, 17, 304, u"Shift+Space"},  {0xD000, 52, 528, u","},     {0xD001, 52, 529, u";"},
      {0xD002, 52, 530, u"["},            {0xD011, 52, 533, u"]"},     {0xD012, 52, 534, u"'"},
      {0xD013, 52, 535, u"."},            {0xD0F0, 52, -1, u"Delete"}, {0x1555, 50, 250, u""},
      {0x4120, 32, 1, u"N"},              {0x5112, 33, -1, u"]"},      {0x6203, 34, -1, u"3"},
      {0x7210, 35, -1, u"P"},             {0xE223, 18, -1, u"9"},      {0xE322, 18, 185, u"T"},
      {0xA030, 19, -1, u""},              {0xB002, 25, 340, u"Ctrl+V"}, {0xF000, 31, -1, u""},
  };
  for (const auto& row : rows) {
    const Shortcut* record = FindShortcutByCommand(row.command);
    ASSERT_NE(record, nullptr) << std::hex << row.command;
    EXPECT_EQ(record->GetContext(), row.context) << std::hex << row.command;
    EXPECT_EQ(record->GetIconId(), row.icon) << std::hex << row.command;
    EXPECT_EQ(record->GetText(), String(row.text)) << std::hex << row.command;
    EXPECT_EQ(GetShortcutTextForCommand(row.command), String(row.text)) << std::hex << row.command;
  }
  EXPECT_EQ(GetShortcutTextForCommand(-1), String());
  EXPECT_EQ(GetShortcutTextForCommand(0x9999), String());
  EXPECT_EQ(FindShortcutByCommand(0x9999), nullptr);
}

TEST_F(DefaultTables, KeysFindTheirRecordsByContextThenTheGlobalContexts) {
  // An expected command of 0 stands for no match at all.
  const struct {
    std::int32_t context;
    std::int32_t key;
    bool ctrl;
    bool shift;
    std::int32_t command;
  } cases[] = {
      {0, kW, false, false, 0x2810},
      {17, kW, false, true, 0x3600},
      // No table of context 0: the timeline's Delete is the first global one.
      {0, kDelete, false, false, 0xD0F0},
      {-1, kDelete, false, false, 0xD0F0},
      {17, kDelete, false, false, 0x3310},
      {32, kDelete, false, false, 0x4001},
      // The focused context wins over the global A of the timeline.
      {32, kA, false, false, 0x4010},
      {0, kA, false, false, 0xD040},
      {0, KeyF(1), false, false, 0x1801},
      {0, KeyF(5), false, false, 0x2800},
      {0, KeyF(8), false, false, 0x2803},
      {0, KeyF(1), false, true, 0x1140},
      {0, KeyF(6), false, true, 0x1145},
      {33, kZ, true, false, 0x1100},
      // Modifiers compare exactly.
      {0, kZ, true, true, 0},
      {0, kZ, false, false, 0},
      {0, kW, false, true, 0},
      // A view key outside a view window finds nothing.
      {32, kW, false, true, 0},
      {17, 0, false, false, 0},
  };
  // The last row asks for key 0 in context 17, where 27 of the 64 records have no key. The lookup
  // must not take one of those for a match.
  for (const auto& row : cases) {
    const Shortcut* found = FindShortcut(row.context, row.key, row.ctrl, false, row.shift);
    EXPECT_EQ(found ? found->GetCommand() : 0, row.command) << row.context << " " << row.key;
  }
  // Alt is passed as false in the loop above, so it is tried here: Ctrl+Z finds 0x1100, but
  // Ctrl+Alt+Z finds nothing.
  EXPECT_EQ(FindShortcut(0, kZ, true, true, false), nullptr);
}

TEST(ShortcutRecord, TextJoinsTheModifiersInTheirFixedOrder) {
  const struct {
    std::int32_t keys;
    const char16_t* text;
  } rows[] = {
      {Shortcut::kShift | Shortcut::kCtrl | kZ, u"Ctrl+Shift+Z"},
      {Shortcut::kShift | Shortcut::kAlt | Shortcut::kCtrl | 87, u"Ctrl+Alt+Shift+`"},
      {Shortcut::kAlt | 89, u"Alt+\\"},
      // Flags without a key give no text.
      {Shortcut::kCtrl | Shortcut::kShift, u""},
      {0, u""},
  };
  for (const auto& row : rows) {
    // The record joins no group and no store, so the test deletes it itself.
    Shortcut* record = Shortcut::Create(5, 0x42, row.keys, 7);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetText(), String(row.text)) << row.keys;
    EXPECT_EQ(record->GetKeyCode(), row.keys & 0xFFFF);
    EXPECT_EQ(record->GetContext(), 5);
    EXPECT_EQ(record->GetCommand(), 0x42);
    EXPECT_EQ(record->GetIconId(), 7);
    EXPECT_EQ(record->GetAttributes().GetClassId(), -1);
    delete record;
  }
}

TEST(ShortcutRecord, CollectingWalksSubGroupsWhereTheyStandAndAddsOnlyTheTopGroup) {
  // The tree becomes top(10, inner(11, deepest(12), 13), 14). Records 13 and 14 follow a subgroup,
  // so a walk that took records first and subgroups later would give 10, 14, 11, 13, 12 instead of
  // 10 to 14.
  ShortcutGroup* top = ShortcutGroup::Create(60, 1);
  ShortcutGroup* inner = ShortcutGroup::Create(60, 2);
  ShortcutGroup* deepest = ShortcutGroup::Create(60, 3);
  ASSERT_TRUE(top && inner && deepest);
  ASSERT_TRUE(top->AddRecord(Shortcut::Create(60, 10, 0, -1)));
  ASSERT_TRUE(top->AddSubGroup(inner));
  ASSERT_TRUE(inner->AddRecord(Shortcut::Create(60, 11, 0, -1)));
  ASSERT_TRUE(inner->AddSubGroup(deepest));
  ASSERT_TRUE(deepest->AddRecord(Shortcut::Create(60, 12, 0, -1)));
  ASSERT_TRUE(inner->AddRecord(Shortcut::Create(60, 13, 0, -1)));
  ASSERT_TRUE(top->AddRecord(Shortcut::Create(60, 14, 0, -1)));
  EXPECT_FALSE(top->AddRecord(nullptr));

  // From here the groups and records are reached through the store, and DeleteShortcutTables
  // clears them; the test must not delete them too.
  CollectShortcuts(top, true);
  ASSERT_EQ(GetShortcutStore().shortcutGroups.GetCount(), 1);
  ASSERT_EQ(Records().GetCount(), 5);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(Records()[i]->GetCommand(), 10 + i);
  DeleteShortcutTables();
  EXPECT_EQ(Records().GetCount(), 0);
  EXPECT_EQ(GetShortcutStore().shortcutGroups.GetCount(), 0);
}

// The window id serves as the context that FindOpenWindowByContext compares, so setting it is all
// a test window needs.
struct ContextWindow : Window {
  explicit ContextWindow(std::int32_t context) { SetWindowId(context); }
};

TEST(OpenWindows, ListedInOrderFoundByContextAndUnlinkedWithoutDeleting) {
  // These windows live on the stack while the list outlasts the test, so they have to be unlinked
  // before the end or the list would keep dangling pointers.
  ContextWindow first(52);
  ContextWindow second(48);
  ContextWindow third(52);
  ListPtr<Window>& windows = GetOpenWindows();
  EXPECT_FALSE(UnregisterOpenWindow(&first));
  for (Window* window : {static_cast<Window*>(&first), static_cast<Window*>(&second), static_cast<Window*>(&third)}) {
    RegisterOpenWindow(window);
  }
  EXPECT_EQ(FindOpenWindowByContext(52), &first);
  EXPECT_EQ(FindOpenWindowByContext(48), &second);
  EXPECT_EQ(FindOpenWindowByContext(17), nullptr);

  EXPECT_FALSE(UnregisterOpenWindow(nullptr));
  ContextWindow stranger(52);
  // Removal goes by address: a window with the listed context 52 that was not registered itself is
  // refused.
  EXPECT_FALSE(UnregisterOpenWindow(&stranger));
  EXPECT_EQ(windows.GetCount(), 3);

  // Takes out the head. The lookup for 52 then moves on from first to third, the next window with
  // that context.
  EXPECT_TRUE(UnregisterOpenWindow(&first));
  EXPECT_EQ(windows.GetHead()->item, &second);
  EXPECT_EQ(FindOpenWindowByContext(52), &third);
  // Takes out the tail, so the tail must step back to second, which is now both ends of the list.
  EXPECT_TRUE(UnregisterOpenWindow(&third));
  EXPECT_EQ(windows.GetTail()->item, &second);
  EXPECT_EQ(windows.GetHead(), windows.GetTail());
  EXPECT_FALSE(UnregisterOpenWindow(&third));
  EXPECT_TRUE(UnregisterOpenWindow(&second));
  EXPECT_EQ(windows.GetHead(), nullptr);
  EXPECT_EQ(windows.GetTail(), nullptr);
  EXPECT_EQ(windows.GetCount(), 0);

  RegisterOpenWindow(&first);
  RegisterOpenWindow(&second);
  ClearOpenWindows();
  EXPECT_EQ(windows.GetCount(), 0);
  // Reading the id after the clearing shows that the window itself was left alone.
  EXPECT_EQ(first.GetWindowId(), 52);
}

}  // namespace
}  // namespace QEL
