#include "application/DocumentCommands.h"

#include "application/DocumentStandIn.h"
#include "application/Library.h"

namespace QEL {

bool NewDocumentShell(Library& library) {
  Document* document = CreateNewDocument();
  if (!document) return false;
  library.AddDocument(document);
  return true;
}

bool OpenDocumentFile(Library&, const String&) { return false; }

void ApplyTimeRangeChange(Library&) {}

namespace CommandHandler {

void BroadcastChange(std::int32_t) {}

}  // namespace CommandHandler

}  // namespace QEL
