/*
 * Makes shortcut records and the group trees that order them, flattens the trees into the store's
 * record list and answers lookups by scanning that list. Records and groups keep their values in
 * attribute containers, which the getters read back during a search. Groups only point at records:
 * CollectShortcuts hands these to the store, so a tree should go through it once. The functions at
 * the end keep a separate list of open windows, searched by context id.
 */
#include "application/Shortcut.h"

#include <new>

#include "application/KeyboardManager.h"
#include "application/ProgramGlobals.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

constexpr std::int32_t kGlobalContexts[] = {16, 48, 49, 50, 51, 52};

bool IsGlobalContext(std::int32_t context) {
  for (std::int32_t global : kGlobalContexts) {
    if (global == context) return true;
  }
  return false;
}

// The modifiers must be equal, not merely present: a record for Ctrl+S does not match while Shift
// is held as well.
bool MatchesKeys(const Shortcut& shortcut, std::int32_t keyCode, bool ctrl, bool alt, bool shift) {
  return shortcut.GetKeyCode() == keyCode && shortcut.NeedsCtrl() == ctrl && shortcut.NeedsAlt() == alt &&
         shortcut.NeedsShift() == shift;
}

// The first accepted record in list order wins, so the order in which the tables were collected
// decides between duplicates.
template <typename Accept>
const Shortcut* FindFirst(Accept accept) {
  const ArrayPtr<Shortcut>& list = GetShortcutStore().shortcutList;
  for (std::int32_t i = 0; i < list.GetCount(); ++i) {
    if (list[i] && accept(*list[i])) return list[i];
  }
  return nullptr;
}

}  // namespace

Shortcut* Shortcut::Create(std::int32_t context, std::int32_t commandId, std::int32_t keys, std::int32_t iconId) {
  auto* shortcut = new (std::nothrow) Shortcut;
  if (!shortcut) return nullptr;
  DataContainer& values = shortcut->attributes;
  // The chain stops at the first value that cannot be stored, and the partly filled record is then
  // deleted. With keys 0x10041, the mask leaves key code 0x41 and only the Ctrl flag is true.
  const bool stored = values.SetInt32(kContextId, context) && values.SetInt32(kCommandId, commandId) &&
                      values.SetInt32(kIconId, iconId) && values.SetInt32(kKeyCodeId, keys & 0xFFFF) &&
                      values.SetBool(kCtrlId, (keys & kCtrl) != 0) && values.SetBool(kAltId, (keys & kAlt) != 0) &&
                      values.SetBool(kShiftId, (keys & kShift) != 0);
  if (!stored) {
    delete shortcut;
    return nullptr;
  }
  return shortcut;
}

String Shortcut::GetText() const {
  const std::int32_t keyCode = GetKeyCode();
  if (keyCode == 0) return String();
  String text;
  if (NeedsCtrl()) text = text + u"Ctrl+";
  if (NeedsAlt()) text = text + u"Alt+";
  if (NeedsShift()) text = text + u"Shift+";
  return text + GetKeyName(keyCode);
}

ShortcutGroup* ShortcutGroup::Create(std::int32_t context, std::int32_t groupId) {
  auto* group = new (std::nothrow) ShortcutGroup;
  if (!group) return nullptr;
  if (!group->attributes.SetInt32(kContextId, context) || !group->attributes.SetInt32(kGroupId, groupId)) {
    delete group;
    return nullptr;
  }
  return group;
}

ShortcutGroup::~ShortcutGroup() {
  // Deleting a sub-group runs this destructor for its own entries, so the whole tree below goes
  // too. In a record's entry subGroup is null and the delete does nothing.
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) delete entries[i]->subGroup;
}

bool ShortcutGroup::AddRecord(Shortcut* record) { return record && Append(ShortcutEntry{record, nullptr}); }

bool ShortcutGroup::AddSubGroup(ShortcutGroup* group) { return group && Append(ShortcutEntry{nullptr, group}); }

bool ShortcutGroup::Append(ShortcutEntry entry) {
  auto* stored = new (std::nothrow) ShortcutEntry(entry);
  if (!stored) return false;
  if (entries.Add(stored)) return true;
  // Frees only the entry; the record or group it points at stays with the caller.
  delete stored;
  return false;
}

void CollectShortcuts(ShortcutGroup* group, bool addGroup) {
  if (!group) return;
  DataContainerStore& store = GetShortcutStore();
  if (addGroup) store.shortcutGroups.Add(group);
  const ArrayPtr<ShortcutEntry>& entries = group->GetEntries();
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    ShortcutEntry& entry = *entries[i];
    if (entry.subGroup) {
      // Passed as false because the parent's destructor already deletes the sub-group; listing it
      // among the top groups would delete it twice.
      CollectShortcuts(entry.subGroup, false);
    } else if (entry.record && !store.shortcutList.Add(entry.record)) {
      delete entry.record;
      entry.record = nullptr;
    }
  }
}

const Shortcut* FindShortcut(std::int32_t context, std::int32_t keyCode, bool ctrl, bool alt, bool shift) {
  if (keyCode == 0) return nullptr;
  // Two passes let a context's own record beat a global one wherever they stand in the list: keys
  // bound in both 20 and 16 give the record of 20 when context is 20.
  if (context != -1) {
    const Shortcut* exact = FindFirst([&](const Shortcut& shortcut) {
      return shortcut.GetContext() == context && MatchesKeys(shortcut, keyCode, ctrl, alt, shift);
    });
    if (exact) return exact;
  }
  return FindFirst([&](const Shortcut& shortcut) {
    return IsGlobalContext(shortcut.GetContext()) && MatchesKeys(shortcut, keyCode, ctrl, alt, shift);
  });
}

const Shortcut* FindShortcutByCommand(std::int32_t commandId) {
  return FindFirst([commandId](const Shortcut& shortcut) { return shortcut.GetCommand() == commandId; });
}

String GetShortcutTextForCommand(std::int32_t commandId) {
  const Shortcut* shortcut = FindShortcutByCommand(commandId);
  return shortcut ? shortcut->GetText() : String();
}

void RegisterOpenWindow(Window* window) { GetOpenWindows().Add(window); }

bool UnregisterOpenWindow(Window* window) { return GetOpenWindows().Remove(window); }

void ClearOpenWindows() {
  // The head is fetched afresh in each round, so no node pointer is held across a removal.
  ListPtr<Window>& windows = GetOpenWindows();
  while (windows.GetHead()) windows.Remove(windows.GetHead()->item);
}

Window* FindOpenWindowByContext(std::int32_t context) {
  for (ListPtr<Window>::Node* node = GetOpenWindows().GetHead(); node; node = node->next) {
    if (node->item->GetWindowId() == context) return node->item;
  }
  return nullptr;
}

}  // namespace QEL
