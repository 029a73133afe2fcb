/*
 * Turns the flat, depth-marked rows of a table into a tree of groups and hands the finished tree
 * to the shortcut store. BuildTree makes the top group from row 0 and passes the other rows to
 * AddRow, which uses the array of open groups to find each row's parent. BuildTable calls
 * CollectShortcuts only after every row has succeeded. Until that call the records belong to the
 * code here, which must delete them itself when a row fails.
 */
#include "application/ShortcutTables.h"

#include <cstdint>

#include "application/ProgramGlobals.h"
#include "application/Shortcut.h"
#include "application/ShortcutTableRows.h"

namespace QEL {

namespace {

// Size of the array of open groups, so rows may have depths 0 to 7.
constexpr std::int32_t kMaxDepth = 8;

// Groups never own their records; those of a tree that never reached the store belong to
// nobody else.
void DeleteRecords(const ShortcutGroup& group) {
  const ArrayPtr<ShortcutEntry>& entries = group.GetEntries();
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    if (entries[i]->subGroup) {
      DeleteRecords(*entries[i]->subGroup);
    } else {
      delete entries[i]->record;
    }
  }
}

// Appends the row to the group open one level above it and keeps the groups open that
// the next row may belong to; false when it cannot be made or breaks the walk's order.
bool AddRow(const ShortcutTable& table, const ShortcutRow& row, ShortcutGroup* (&open)[kMaxDepth],
            std::int32_t& openCount) {
  // Depth 0 would be a second top group, a depth above openCount would skip a level, and kMaxDepth
  // would index past the array.
  if (row.depth < 1 || row.depth > openCount || row.depth >= kMaxDepth) return false;
  ShortcutGroup* parent = open[row.depth - 1];
  if (!row.group) {
    Shortcut* record = Shortcut::Create(table.context, row.id, row.keys, row.iconId);
    // A null record is refused too, so a failed Create and a failed append share this path;
    // deleting null does nothing.
    if (!parent->AddRecord(record)) {
      delete record;
      return false;
    }
    // Closes any deeper groups: after a record at depth 2 the next row may be at depth 1 or 2.
    openCount = row.depth;
    return true;
  }
  ShortcutGroup* group = ShortcutGroup::Create(table.context, row.id);
  if (!parent->AddSubGroup(group)) {
    delete group;
    return false;
  }
  open[row.depth] = group;
  // The new group can now be a parent: after a group at depth 2 the next row may be at depth 1 to
  // 3.
  openCount = row.depth + 1;
  return true;
}

ShortcutGroup* BuildTree(const ShortcutTable& table) {
  if (table.rowCount == 0 || !table.rows[0].group || table.rows[0].depth != 0) return nullptr;
  ShortcutGroup* top = ShortcutGroup::Create(table.context, table.rows[0].id);
  if (!top) return nullptr;
  ShortcutGroup* open[kMaxDepth] = {top};
  std::int32_t openCount = 1;
  for (std::int32_t i = 1; i < table.rowCount; ++i) {
    if (!AddRow(table, table.rows[i], open, openCount)) {
      // Must come before the tree is deleted, because the records can only be reached through its
      // entries.
      DeleteRecords(*top);
      delete top;
      return nullptr;
    }
  }
  return top;
}

bool BuildTable(const ShortcutTable& table) {
  ShortcutGroup* top = BuildTree(table);
  if (!top) return false;
  CollectShortcuts(top, true);
  return true;
}

}  // namespace

bool CreateMainShortcuts() { return BuildTable(kMainShortcuts); }
bool CreateCreationShortcuts() { return BuildTable(kCreationShortcuts); }
bool CreateToolShortcuts() { return BuildTable(kToolShortcuts); }
bool CreateViewShortcuts() { return BuildTable(kViewShortcuts); }
bool CreateTimelineShortcuts() { return BuildTable(kTimelineShortcuts); }
bool CreateModelingShortcuts() { return BuildTable(kModelingShortcuts); }
bool CreateObjectsShortcuts() { return BuildTable(kObjectsShortcuts); }
bool CreateAttributesShortcuts() { return BuildTable(kAttributesShortcuts); }
bool CreateMaterialsShortcuts() { return BuildTable(kMaterialsShortcuts); }
bool CreateTexturesShortcuts() { return BuildTable(kTexturesShortcuts); }
bool CreateAnimationShortcuts() { return BuildTable(kAnimationShortcuts); }
bool CreateRenderShortcuts() { return BuildTable(kRenderShortcuts); }
bool CreateEditShortcuts() { return BuildTable(kEditShortcuts); }
bool CreateWindowShortcuts() { return BuildTable(kWindowShortcuts); }

bool BuildDefaultShortcutTables() {
  bool built = true;
  for (bool (*create)() :
       {CreateMainShortcuts, CreateCreationShortcuts, CreateToolShortcuts, CreateViewShortcuts,
        CreateTimelineShortcuts, CreateModelingShortcuts, CreateObjectsShortcuts, CreateAttributesShortcuts,
        CreateMaterialsShortcuts, CreateTexturesShortcuts, CreateAnimationShortcuts, CreateRenderShortcuts,
        CreateEditShortcuts, CreateWindowShortcuts}) {
    // create() stands on the left so that it still runs after an earlier table has failed.
    built = create() && built;
  }
  return built;
}

void DeleteShortcutTables() {
  DataContainerStore& store = GetShortcutStore();
  // Until the next call the groups' entries point at deleted records, which the group destructor
  // does not follow.
  store.ClearContainers();
  store.ClearShortcutGroups();
}

}  // namespace QEL
