#pragma once
// What the core object needs of the concrete document, the class table and the General
// page, in the shape the document's own classes take over: a document with its object
// store, history and attributes, its name and modified flag, and the page that says
// whether the welcome window opens.
#include <cstdint>

#include "library/core/String.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"

namespace QEL {

class DocumentStandIn : public Document {
 public:
  static constexpr std::int32_t kClassId = 0x100;

  DocumentStandIn();
  ~DocumentStandIn() override;

  String GetClassName() const override { return u"Document"; }
  std::int32_t GetClassId() const override { return kClassId; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }

  String GetName() const { return name; }
  void SetName(const String& text) { name = text; }
  bool IsModified() const { return modified; }
  void SetModified(bool value) { modified = value; }
  // The view layout, document attribute 0x1390; 0 when missing.
  std::int32_t GetLayout() const;
  // Answers whether the timeline is playing.
  bool StepPlayback() { return false; }

 private:
  ClassLibrary library;
  ManagerHistory history;
  DataContainer attributes;
  String name = u"New Document";
  bool modified = false;
};

// Every class of the class table with its attribute template.
bool RegisterClassTable();
// The General page and its template "Preferences General".
bool RegisterGeneralTemplate();
WindowHost* CreateGeneralPage();
// Attribute 0x1400 of the General page; false when missing or of another kind.
bool ShowsWelcomeAtStart(const WindowHost* general);
// The creation mode of the General page; 0 when missing.
std::int32_t GetCreationMode(const WindowHost* general);

// A new document with its defaults.
Document* CreateNewDocument();
String GetDocumentName(Document* document);
bool IsDocumentModified(Document* document);
std::int32_t GetDocumentLayout(Document* document);
bool StepDocumentPlayback(Document* document);

}  // namespace QEL
