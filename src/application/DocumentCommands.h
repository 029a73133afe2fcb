#pragma once
// The File menu's operations on the core object in the program's services: new, open,
// open example, merge, save, save all, close and close all, and the top level of the scene
// file (the object records, then the document's attributes, packed under "vntf").
#include <cstdint>

#include "library/core/File.h"
#include "library/core/String.h"

namespace QEL {

class Document;
class Library;
class WindowMerge;

constexpr std::int32_t kSceneMagic = PackedMagic("vntf");

// A new document at the end of the list, not current; null when it cannot be made.
Document* CreateDocument();
// With its defaults, tools, undo depth, root, default material, numbered views and default
// camera. Null when the defaults fail; the empty document then stays in the list.
Document* NewDocument(bool makeCurrent);
// An empty path asks. A path already open switches to that document. A file that cannot be
// read, or whose records are damaged, answers false and changes nothing.
bool OpenDocument(String path);
// An entry of the resources package holding a scene payload; false when it is absent or
// its records are damaged.
bool OpenExampleScene(String name);
// An empty path asks. True when the merge window was cancelled or the file is the current
// document's own; false, with nothing merged and the history kept, when the file or its
// records cannot be read. A merge that took place cannot be undone.
bool MergeDocument(String path);
// Asks for a name when saveAs is set or the document has none; false when cancelled or
// when writing failed (the error is shown, the document keeps its name, path and flag).
bool SaveDocument(Document* document, bool saveAs);
bool SaveAllDocuments();
// With ask set, a modified document asks whether to save (Yes / No / Cancel); false, with the
// document open and still modified, on Cancel or when the user said Yes and the save did not
// succeed (it failed, or its dialog was cancelled).
bool CloseDocument(Document* document, bool ask);
// Every document is asked once; false when any stayed open.
bool CloseAllDocuments();
// Before the program ends: every modified document asks as CloseDocument does, and nothing is
// closed. False as soon as one answer keeps the program running (Cancel, or a save that did not
// succeed); the documents not saved stay modified. True when each was saved or given up: the
// shut-down that follows closes them all without asking.
bool AskToSaveBeforeExit();
// The document at that position of the list; null out of range.
Document* GetDocument(std::int32_t index);
String GetCommandLinePath();
// Mode 1 opens, any other saves. The chosen path, with the bare file name in fileName;
// empty when cancelled, fileName untouched.
String ShowFileDialog(std::int32_t mode, String folder, String filter, String extension, String title,
                      String& fileName);

// Runs the merge window modally and answers its result (2: closed by the user). The
// toolkit's modal loop answers through the window itself; tests put a user in its place.
using MergeWindowRunner = std::int32_t (*)(WindowMerge& window);
void SetMergeWindowRunner(MergeWindowRunner runner);

}  // namespace QEL
