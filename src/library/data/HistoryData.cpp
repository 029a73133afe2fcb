/*
 * Holds and applies one reversing step on the current document. A record names its object by id,
 * since the object may be gone or recreated by the time it runs, and it owns the saved tree while
 * merely pointing at the live one. Apply picks a branch by the kind and passes the inverse command
 * on or fills it, capturing the present state before overwriting it. Creating or replacing an
 * object hands the saved tree over to the new object.
 */
#include "library/data/HistoryData.h"

#include <new>

#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/core/ProgramServices.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"

namespace QEL {

HistoryData::HistoryData(String dataLabel, DataContainer* live, DataContainer* saved, std::int32_t id,
                         std::int32_t dataClassId, std::int32_t dataKind)
    : kind(dataKind),
      label(static_cast<String&&>(dataLabel)),
      objectId(id),
      classId(dataClassId),
      liveTree(live),
      savedTree(saved) {}

HistoryData::~HistoryData() { delete savedTree; }

HistoryData* HistoryData::DocumentValues(String label, DataContainer* attributes, const Array<int>& ids) {
  // An empty id list is refused here because Apply reports ids[0] to the document.
  if (!attributes || ids.GetCount() == 0) return nullptr;
  auto* saved = new (std::nothrow) DataContainer(attributes->GetName(), attributes->GetClassId());
  if (!saved) return nullptr;
  for (std::int32_t i = 0; i < ids.GetCount(); ++i) {
    // An id with no value now is left out of the saved tree, and Apply then leaves that id
    // untouched.
    if (const Data* value = attributes->FindAny(ids[i])) saved->SetData(ids[i], *value);
  }
  auto* record = new (std::nothrow) HistoryData(static_cast<String&&>(label), attributes, saved, 0, 0, kDocumentValues);
  if (!record) {
    delete saved;
    return nullptr;
  }
  for (std::int32_t i = 0; i < ids.GetCount(); ++i) record->ids.Add(ids[i]);
  // A shorter list means that an id could not be stored. Deleting the record frees the saved tree
  // too.
  if (record->ids.GetCount() != ids.GetCount()) {
    delete record;
    return nullptr;
  }
  return record;
}

void HistoryData::Apply(HistoryCommand* inverse) {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return;
  if (kind & kDocumentValues) {
    // The live tree is the document's own; a record of another document does nothing here.
    if (!savedTree || liveTree != document->GetAttributes()) return;
    // The present values must be recorded before the loop overwrites them; AddData ignores the
    // null of a failed allocation.
    if (inverse) inverse->AddData(DocumentValues(label, liveTree, ids));
    for (std::int32_t i = 0; i < ids.GetCount(); ++i) {
      if (const Data* value = savedTree->FindAny(ids[i])) liveTree->SetData(ids[i], *value);
    }
    document->OnAttributesChanged(ids[0]);
    return;
  }
  BaseClass* object = library->FindObject(objectId);
  // The kinds are bits tested in turn. A snapshot is 0, matches none of them and ends in the last
  // branch.
  if (kind & kCreate) {
    if (!savedTree) return;
    BaseClass* created = CreateObjectOfClass(document, savedTree, classId);
    if (!created) return;
    // The new object has the tree now; clearing the pointer keeps the destructor from deleting it.
    // Applying this record a second time stops at the null test above.
    savedTree = nullptr;
    library->AddObject(created, inverse);
  } else if (kind & kDelete) {
    if (object) library->RemoveObject(object, inverse);
  } else if (kind & kReplace) {
    if (!object || !savedTree) return;
    BaseClass* created = CreateObjectOfClass(document, savedTree, classId);
    if (!created) return;
    savedTree = nullptr;
    library->ReplaceObject(object, created, inverse);
  } else if (kind & kSelection) {
    // The current selection goes into the inverse first, since the next call replaces it.
    library->RecordSelectionChange(listIndex, inverse);
    library->RestoreSelection(listIndex, ids);
  } else {
    if (!object) return;
    if (liveTree && savedTree) {
      if (inverse) {
        // The clone must be taken before RestoreFrom below overwrites the live tree, or the
        // inverse would hold the restored values.
        DataContainer* copy = liveTree->Clone();
        if (copy) {
          HistoryData* reverse = new (std::nothrow) HistoryData(label, liveTree, copy, objectId, classId, kind);
          if (reverse) {
            inverse->AddData(reverse);
          } else {
            delete copy;
          }
        }
      }
      // Open panels are bound to the live values: they stay valid when restored in place,
      // and are dropped before a restore of another shape replaces them.
      if (!liveTree->HasSameShape(*savedTree)) object->SendPanelLost();
      liveTree->RestoreFrom(*savedTree);
      library->OnObjectRenamed(object);
    }
    // Runs for an object without a pair of trees as well, once any restore is complete.
    object->OnAttributesRestored(kind);
  }
}

}  // namespace QEL
