#include "library/data/DocumentInterface.h"

#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"

namespace QEL {

std::int32_t Document::GetRootNodeId() {
  const DataContainer* attributes = GetAttributes();
  return attributes ? attributes->GetInt32(kRootObjectId) : 0;
}

BaseClass* Document::GetRootNode() {
  ClassLibrary* library = GetClassLibrary();
  return library ? library->FindObject(GetRootNodeId()) : nullptr;
}

std::int32_t Document::GetCurrentFrame() {
  const DataContainer* attributes = GetAttributes();
  return attributes ? attributes->GetInt32(kCurrentFrameId) : 0;
}

void Document::FinishSceneEdit() {
  if (ClassLibrary* library = GetClassLibrary()) {
    library->SetOrderDirty();
    library->Update();
  }
  RedrawViews();
}

void Document::RedrawViews() {}

void Document::UpdateSelectionCenter(bool) {}

bool Document::IsPrivate() const { return false; }

ManagerTool* Document::GetToolManager() { return nullptr; }

bool Document::IsHoverHighlightActive() { return false; }

}  // namespace QEL
