#pragma once
// The document file commands as the core object's start-up and shut-down and the command
// handler use them. Reading, writing and asking before closing come with the document
// commands themselves.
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

// The file commands as the command handler calls them, on the core object in the
// program's services. Paths are asked for when empty. Until the file commands read, write
// and ask before closing, opening, merging and saving fail and closing does not ask.
Document* NewDocument(bool makeCurrent);
bool OpenDocument(String path);
bool MergeDocument(String path);
bool SaveDocument(Document* document, bool saveAs);
bool SaveAllDocuments();
bool CloseDocument(Document* document, bool ask);
bool CloseAllDocuments();
// Mode 1 opens, any other saves. The chosen path, with the bare file name in fileName;
// empty when cancelled, fileName untouched.
String ShowFileDialog(std::int32_t mode, String folder, String filter, String extension, String title,
                      String& fileName);

}  // namespace QEL
