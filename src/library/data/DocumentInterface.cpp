#include "library/data/DocumentInterface.h"

namespace QEL {

namespace {

Document* currentDocument = nullptr;

}  // namespace

Document* GetCurrentDocument() { return currentDocument; }

void SetCurrentDocument(Document* document) { currentDocument = document; }

}  // namespace QEL
