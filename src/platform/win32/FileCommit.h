#pragma once
// The one way the program replaces a file: so that a file about to replace another is
// complete, and the replacement itself is kept, even after a power loss.
#include <cstddef>
#include <string>

// Syncs the folder holding path, so that a rename or a new entry in it reaches the disk. True
// also where the file system cannot sync folders.
bool SyncFolderOf(const std::string& path);

// Writes the bytes to temporary (beside target, on the same file system), forces them onto the
// disk, renames temporary over target and syncs the folder. False with errno set when any step
// fails; the temporary is gone then and the target is as it was, unless only the folder's sync
// failed after the rename.
bool ReplaceFileDurably(const std::string& target, const std::string& temporary, const void* bytes,
                        std::size_t count);
