#pragma once
// The rows of the 14 default shortcut tables. A table is the depth-first walk of its group
// tree in entry order, one row per group or record: the top group at depth 0, each entry
// one deeper than the group it belongs to.
#include <cstdint>

namespace QEL {

struct ShortcutRow {
  std::int32_t depth;
  bool group;
  // A group's id or a record's command id.
  std::int32_t id;
  // A record's key combination (Shortcut::Create) and icon id (-1 for none).
  std::int32_t keys;
  std::int32_t iconId;
};

struct ShortcutTable {
  std::int32_t context;
  const ShortcutRow* rows;
  std::int32_t rowCount;
};

extern const ShortcutTable kMainShortcuts;
extern const ShortcutTable kCreationShortcuts;
extern const ShortcutTable kToolShortcuts;
extern const ShortcutTable kViewShortcuts;
extern const ShortcutTable kTimelineShortcuts;
extern const ShortcutTable kModelingShortcuts;
extern const ShortcutTable kObjectsShortcuts;
extern const ShortcutTable kAttributesShortcuts;
extern const ShortcutTable kMaterialsShortcuts;
extern const ShortcutTable kTexturesShortcuts;
extern const ShortcutTable kAnimationShortcuts;
extern const ShortcutTable kRenderShortcuts;
extern const ShortcutTable kEditShortcuts;
extern const ShortcutTable kWindowShortcuts;

}  // namespace QEL
