#pragma once
// The 14 default tables of the command vocabulary, one per window context. Start-up builds
// them once, in the order of BuildDefaultShortcutTables, and they stay unchanged for the
// whole run: their order fixes the order of the records and so every lookup's tie-breaks.
namespace QEL {

// Each builds one table into the program's store; false when it could not be built
// completely, and then none of it is kept.
bool CreateMainShortcuts();
bool CreateCreationShortcuts();
bool CreateToolShortcuts();
bool CreateViewShortcuts();
bool CreateTimelineShortcuts();
bool CreateModelingShortcuts();
bool CreateObjectsShortcuts();
bool CreateAttributesShortcuts();
bool CreateMaterialsShortcuts();
bool CreateTexturesShortcuts();
bool CreateAnimationShortcuts();
bool CreateRenderShortcuts();
bool CreateEditShortcuts();
bool CreateWindowShortcuts();

// All 14 in their order; false when any could not be built.
bool BuildDefaultShortcutTables();
// Deletes every record and every group.
void DeleteShortcutTables();

}  // namespace QEL
