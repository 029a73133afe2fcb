/*
 * Builds a small document around its own object store, history and attributes, and answers
 * questions about it through free functions that take a plain Document pointer. Those functions
 * cast without a check, so the pointer must be null or a DocumentStandIn; null gives an empty
 * string, false or 0.
 */
#include "application/DocumentStandIn.h"

#include <new>

#include "application/PreferencePages.h"

namespace QEL {

namespace {

constexpr std::int32_t kGeneralClassId = 0x8000;
constexpr std::int32_t kLayoutId = 0x1390;

class GeneralPageStandIn : public PreferencesPage {
 public:
  GeneralPageStandIn() : PreferencesPage(u"PreferencesGeneral", kGeneralClassId) {}
};

DocumentStandIn* AsStandIn(Document* document) { return static_cast<DocumentStandIn*>(document); }

}  // namespace

// The library is the first member declared, so it receives a pointer to a document whose history
// and attributes are not yet constructed.
DocumentStandIn::DocumentStandIn() : library(this), attributes(u"Document", kClassId) {}

DocumentStandIn::~DocumentStandIn() = default;

std::int32_t DocumentStandIn::GetLayout() const { return attributes.GetInt32(kLayoutId); }

bool RegisterClassTable() { return true; }

bool RegisterGeneralTemplate() { return RegisterEmptyTemplate(u"Preferences General", kGeneralClassId); }

WindowHost* CreateGeneralPage() {
  auto* page = new (std::nothrow) GeneralPageStandIn;
  // A separate step after construction, taken only when the allocation succeeded.
  if (page) page->CreateAttributes();
  return page;
}

bool ShowsWelcomeAtStart(const WindowHost*) { return false; }

std::int32_t GetCreationMode(const WindowHost*) { return 0; }

Document* CreateNewDocument() { return new (std::nothrow) DocumentStandIn; }

String GetDocumentName(Document* document) { return document ? AsStandIn(document)->GetName() : String(); }

bool IsDocumentModified(Document* document) { return document && AsStandIn(document)->IsModified(); }

std::int32_t GetDocumentLayout(Document* document) { return document ? AsStandIn(document)->GetLayout() : 0; }

bool StepDocumentPlayback(Document* document) { return document && AsStandIn(document)->StepPlayback(); }

}  // namespace QEL
