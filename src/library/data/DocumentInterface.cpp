/*
 * Default behaviour of a document, built on two things a subclass supplies: an attribute container
 * and an object store. Id getters read an Int32 from the container, and object getters pass such
 * an id to the store's lookup, so a document lacking either part answers 0 or null. Three loops
 * run a per-object hook over the whole store. The remaining members are neutral defaults that do
 * nothing or answer null or false.
 */
#include "library/data/DocumentInterface.h"

#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"

namespace QEL {

std::int32_t Document::GetRootNodeId() {
  const DataContainer* attributes = GetAttributes();
  return attributes ? attributes->GetInt32(kRootObjectId) : 0;
}

CustomDataView* Document::GetView(std::int32_t index) const {
  // Reading the array changes nothing; the attributes getter is not const for the subclasses.
  const DataContainer* attributes = const_cast<Document*>(this)->GetAttributes();
  // A negative index is refused before the array is touched. The kind is tested before the custom
  // data is read, and the cast turns custom data of another class into null.
  const Data* item = attributes && index >= 0 ? attributes->GetArrayItem(kViewsId, index) : nullptr;
  if (!item || item->GetKind() != DataKindCustom) return nullptr;
  return dynamic_cast<CustomDataView*>(item->GetCustomData());
}

std::int32_t Document::GetActiveEnvironmentId() const {
  const DataContainer* attributes = const_cast<Document*>(this)->GetAttributes();
  return attributes ? attributes->GetInt32(kActiveEnvironmentId) : 0;
}

BaseClass* Document::GetActiveEnvironment() const {
  ClassLibrary* library = const_cast<Document*>(this)->GetClassLibrary();
  return library ? library->FindObject(GetActiveEnvironmentId()) : nullptr;
}

BaseClass* Document::GetDefaultMaterial() const {
  const DataContainer* attributes = const_cast<Document*>(this)->GetAttributes();
  ClassLibrary* library = const_cast<Document*>(this)->GetClassLibrary();
  return attributes && library ? library->FindObject(attributes->GetInt32(kDefaultMaterialId)) : nullptr;
}

BaseClass* Document::GetRootNode() {
  ClassLibrary* library = GetClassLibrary();
  // The id comes from the virtual getter, so a subclass that overrides GetRootNodeId also changes
  // the node found here.
  return library ? library->FindObject(GetRootNodeId()) : nullptr;
}

std::int32_t Document::GetCurrentFrame() {
  const DataContainer* attributes = GetAttributes();
  return attributes ? attributes->GetInt32(kCurrentFrameId) : 0;
}

void Document::FinishSceneEdit() {
  if (ClassLibrary* library = GetClassLibrary()) {
    // The order is marked dirty before the update so that the update works with the new order;
    // RedrawViews follows even without a library.
    library->SetOrderDirty();
    library->Update();
  }
  RedrawViews();
}

void Document::RedrawViews() {}

bool Document::UpdateSelectionCenter(bool) { return false; }

bool Document::IsPrivate() const { return false; }

void Document::CacheClassValues() {
  ClassLibrary* library = GetClassLibrary();
  if (!library) return;
  // The count is read again on each pass, so a hook that adds or removes objects moves the end of
  // the loop.
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) library->GetObject(i)->CacheValues();
}

void Document::PrepareClassData() {
  ClassLibrary* library = GetClassLibrary();
  if (!library) return;
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) library->GetObject(i)->PrepareData();
}

void Document::ReleaseClassValues() {
  ClassLibrary* library = GetClassLibrary();
  if (!library) return;
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) library->GetObject(i)->ReleaseValues();
}

// Null means that no copy was made, so callers must test the result.
Document* Document::CreateCopy(std::int32_t, bool) const { return nullptr; }

Document* Document::CreateEmpty(std::int32_t) const { return nullptr; }

ManagerTool* Document::GetToolManager() { return nullptr; }

bool Document::IsHoverHighlightActive() { return false; }

void Document::AnnounceSelectionChange() {}
void Document::CopySelectedObjects() {}

}  // namespace QEL
