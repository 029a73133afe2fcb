#pragma once
// The document file commands as the core object's start-up and shut-down use them, and
// the playback and change broadcasts of the idle loop. The file dialogs, reading, asking
// before closing and the broadcasts' messages come with the document commands themselves.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class Document;
class Library;

// A new current document with its defaults, its root, the numbering of its first four
// views and its default camera; false when it cannot be made (it stays in the list when
// its defaults failed).
bool NewDocumentShell(Library& library);
// False when the file cannot be opened.
bool OpenDocumentFile(Library& library, const String& path);

namespace CommandHandler {

// Change kinds: 0 document replaced, 1 structure, 2 time, 3 selection, 4 tool or mode,
// 5 view only.
void BroadcastChange(std::int32_t kind);

}  // namespace CommandHandler

}  // namespace QEL
