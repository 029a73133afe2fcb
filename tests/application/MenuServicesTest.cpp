#include <gtest/gtest.h>

#include "../library/core/TestServices.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/LibraryWindowServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"

namespace QEL {
namespace {

DocumentScene* NamedDocument(const char16_t* name) {
  auto* document = new DocumentScene(DocumentScene::kUser);
  EXPECT_TRUE(document->InitDefaults());
  document->GetAttributes()->SetString(DocumentScene::kNameId, name);
  return document;
}

// What menus read of the core object: open-document names by index, the changed mark of
// the current document, its auto-key mode, and the pop-up-menu flag.
TEST(MenuServices, DocumentNamesTheChangedMarkAndThePopupFlag) {
  TestServices program;
  program.templates = new TemplateRegistry;
  ASSERT_TRUE(DocumentScene::RegisterTemplate());
  {
    Library library;
    LibraryWindowServices services{library};
    String name = u"kept";
    EXPECT_FALSE(services.GetOpenDocumentName(0, name));
    EXPECT_EQ(services.MarkCurrentDocumentChanged(), -1);
    EXPECT_FALSE(services.IsAutoKeyOn());
    EXPECT_FALSE(services.GetObjectName(0x1000, name));
    EXPECT_EQ(name, String(u"kept"));

    DocumentScene* first = NamedDocument(u"First");
    library.documents.Add(first);
    library.documents.Add(NamedDocument(u"Second"));
    struct Row {
      std::int32_t index;
      bool found;
      const char16_t* name;
    };
    const Row rows[] = {{0, true, u"First"}, {1, true, u"Second"}, {2, false, u"kept"}, {-1, false, u"kept"}};
    for (const Row& row : rows) {
      name = u"kept";
      EXPECT_EQ(services.GetOpenDocumentName(row.index, name), row.found) << row.index;
      EXPECT_EQ(name, String(row.name)) << row.index;
    }

    library.currentDocument = first;
    first->SetModified(false);
    EXPECT_EQ(services.MarkCurrentDocumentChanged(), 1);
    EXPECT_TRUE(first->IsModified());
    EXPECT_EQ(services.MarkCurrentDocumentChanged(), 0);
    // Choosing a file to import or export changes nothing in the document by itself.
    for (std::int32_t id : {0x10A0, 0x10A1, 0x10B0, 0x10B1, 0x10B2, 0x10B3}) EXPECT_FALSE(services.CommandChangesDocument(id)) << std::hex << id;
    for (std::int32_t id : {0x1000, 0x1100, 0x1020}) EXPECT_TRUE(services.CommandChangesDocument(id)) << std::hex << id;

    services.SetInputBlocked(true);
    EXPECT_TRUE(library.inputBlocked);
    services.SetInputBlocked(false);
    EXPECT_FALSE(library.inputBlocked);
    // No shortcut for the command: no icon and no text.
    EXPECT_EQ(services.GetCommandIcon(0x7FFF0001), -1);
    EXPECT_EQ(services.GetCommandShortcutText(-1).GetLength(), 0);
    library.currentDocument = nullptr;
  }
  DeleteTemplateRegistry(program.templates);
}

}  // namespace
}  // namespace QEL
