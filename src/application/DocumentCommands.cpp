#include "application/DocumentCommands.h"

#include <new>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/ManagerHistory.h"

namespace QEL {

namespace {

constexpr std::int32_t kRootClassId = 0x1F00;
constexpr std::int32_t kDefaultMaterialClassId = 0x3021;
constexpr std::int32_t kViewNumberId = 0x1020;
constexpr std::int32_t kViewIndexId = 0x1000;

// Made through the class registry and added without an undo record; its id, 0 when none.
std::int32_t AddObjectOfClass(DocumentScene& document, std::int32_t classId) {
  BaseClass* object = CreateObjectOfClass(&document, nullptr, classId);
  if (!object) return 0;
  document.GetClassLibrary()->AddObject(object, nullptr);
  return object->GetObjectId();
}

void NumberViews(DocumentScene& document) {
  const std::int32_t numbers[4][2] = {{1, 0}, {2, 1}, {3, 2}, {1, 3}};
  for (std::int32_t i = 0; i < 4 && i < document.GetViewCount(); ++i) {
    CustomDataView* view = document.GetView(i);
    if (!view || !view->GetAttributes()) continue;
    view->GetAttributes()->SetInt32(kViewNumberId, numbers[i][0]);
    view->GetAttributes()->SetInt32(kViewIndexId, numbers[i][1]);
  }
}

}  // namespace

bool NewDocumentShell(Library& library) {
  auto* document = new (std::nothrow) DocumentScene(DocumentScene::kUser);
  if (!document) return false;
  library.documents.Add(document);
  if (!document->InitDefaults()) return false;
  if (library.general && library.general->GetAttributes()) {
    document->GetHistory()->SetDepthLimit(library.general->GetAttributes()->GetInt32(PreferencesGeneral::kUndoDepthId));
  }
  DataContainer* attributes = document->GetAttributes();
  attributes->SetInt32(DocumentScene::kRootNodeId, AddObjectOfClass(*document, kRootClassId));
  const std::int32_t material = AddObjectOfClass(*document, kDefaultMaterialClassId);
  if (material) attributes->SetInt32(DocumentScene::kDefaultMaterialId, material);
  NumberViews(*document);
  document->CreateDefaultCamera();
  library.SetCurrentDocument(document);
  return true;
}

bool OpenDocumentFile(Library&, const String&) { return false; }

namespace CommandHandler {

void BroadcastChange(std::int32_t) {}

}  // namespace CommandHandler

}  // namespace QEL
