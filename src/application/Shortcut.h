#pragma once
// The command vocabulary: one record per command id of a window context, with its key
// combination and icon, kept for the whole run in table order; the lookups by key and by
// command that key routing, menus and tool bars make; and the list of open toolkit windows
// through which a found command reaches the window of its context.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/List.h"
#include "library/core/String.h"
#include "library/data/DataContainer.h"

namespace QEL {

class Window;

class Shortcut {
 public:
  static constexpr std::int32_t kContextId = 0x1000;
  static constexpr std::int32_t kCommandId = 0x1010;
  static constexpr std::int32_t kIconId = 0x1020;
  static constexpr std::int32_t kKeyCodeId = 0x1030;
  static constexpr std::int32_t kCtrlId = 0x1040;
  static constexpr std::int32_t kAltId = 0x1050;
  static constexpr std::int32_t kShiftId = 0x1060;

  // Key combination: the own key code in the low 16 bits with these modifier bits; 0 is
  // no key.
  static constexpr std::int32_t kCtrl = 1 << 16;
  static constexpr std::int32_t kAlt = 1 << 17;
  static constexpr std::int32_t kShift = 1 << 18;

  // Null when it cannot be made. The icon id is -1 for none.
  static Shortcut* Create(std::int32_t context, std::int32_t commandId, std::int32_t keys, std::int32_t iconId);

  std::int32_t GetContext() const { return attributes.GetInt32(kContextId); }
  std::int32_t GetCommand() const { return attributes.GetInt32(kCommandId); }
  std::int32_t GetIconId() const { return attributes.GetInt32(kIconId); }
  // 0 when the command has no key.
  std::int32_t GetKeyCode() const { return attributes.GetInt32(kKeyCodeId); }
  bool NeedsCtrl() const { return attributes.GetBool(kCtrlId); }
  bool NeedsAlt() const { return attributes.GetBool(kAltId); }
  bool NeedsShift() const { return attributes.GetBool(kShiftId); }
  // "Ctrl+", "Alt+", "Shift+" in that order and the key's name; "" without a key.
  String GetText() const;

  const DataContainer& GetAttributes() const { return attributes; }

 private:
  Shortcut() = default;

  DataContainer attributes{String(), -1};
};

class ShortcutGroup;

// Exactly one of the two is set.
struct ShortcutEntry {
  Shortcut* record = nullptr;
  ShortcutGroup* subGroup = nullptr;
};

// A node of a default table. It owns its entries and sub-groups, never the records.
class ShortcutGroup {
 public:
  static constexpr std::int32_t kContextId = 0x1100;
  static constexpr std::int32_t kGroupId = 0x1110;

  // Null when it cannot be made.
  static ShortcutGroup* Create(std::int32_t context, std::int32_t groupId);
  ShortcutGroup(const ShortcutGroup&) = delete;
  ShortcutGroup& operator=(const ShortcutGroup&) = delete;
  ~ShortcutGroup();

  std::int32_t GetContext() const { return attributes.GetInt32(kContextId); }
  std::int32_t GetGroupId() const { return attributes.GetInt32(kGroupId); }
  const ArrayPtr<ShortcutEntry>& GetEntries() const { return entries; }

  // Appended at the end; false, with the record or group left to the caller, when the
  // entry cannot be stored.
  bool AddRecord(Shortcut* record);
  bool AddSubGroup(ShortcutGroup* group);

 private:
  ShortcutGroup() = default;
  bool Append(ShortcutEntry entry);

  DataContainer attributes{String(), -1};
  ArrayPtr<ShortcutEntry> entries;
};

// The default tables for the whole run: every record in table order (a depth-first walk
// of each table in entry order, table after table; all lookups walk it from the start)
// and the top group of each table. Both own their items.
class DataContainerStore {
 public:
  DataContainerStore() = default;
  DataContainerStore(const DataContainerStore&) = delete;
  DataContainerStore& operator=(const DataContainerStore&) = delete;

  // Deletes every record and frees the array.
  void ClearContainers() { shortcutList.DeleteAll(); }
  // Deletes every group with its entries and sub-groups and frees the array.
  void ClearShortcutGroups() { shortcutGroups.DeleteAll(); }

  ArrayPtr<Shortcut> shortcutList;
  ArrayPtr<ShortcutGroup> shortcutGroups;
};

// With addGroup the group joins the top groups; then the records of its entries join the
// records, sub-groups walked where they stand. A record that cannot be stored is deleted
// and dropped from its entry, so that nothing is owned twice or by nobody.
void CollectShortcuts(ShortcutGroup* group, bool addGroup);

// A key code of 0 finds nothing. The records of the context come first (context -1 skips
// them), then those of the global contexts 16 and 48-52; the modifiers compare exactly.
const Shortcut* FindShortcut(std::int32_t context, std::int32_t keyCode, bool ctrl, bool alt, bool shift);
// The first record of the command; null when none.
const Shortcut* FindShortcutByCommand(std::int32_t commandId);
// "" for -1 and for a command without a record or without a key.
String GetShortcutTextForCommand(std::int32_t commandId);

// The windows register themselves when they are made and unregister when they are
// destroyed; the list never deletes them while the program runs.
void RegisterOpenWindow(Window* window);
// False for null, an empty list or a window that is not listed; the window is not deleted.
bool UnregisterOpenWindow(Window* window);
// Empties the list without deleting any window.
void ClearOpenWindows();
// The first listed window of that shortcut context; null when none.
Window* FindOpenWindowByContext(std::int32_t context);

}  // namespace QEL
