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

void HistoryData::Apply(HistoryCommand* inverse) {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return;
  BaseClass* object = library->FindObject(objectId);
  if (kind & kCreate) {
    if (!savedTree) return;
    BaseClass* created = CreateObjectOfClass(document, savedTree, classId);
    if (!created) return;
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
    library->RecordSelectionChange(listIndex, inverse);
    library->RestoreSelection(listIndex, ids);
  } else {
    if (!object) return;
    if (liveTree && savedTree) {
      if (inverse) {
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
    }
    object->OnAttributesRestored(kind);
  }
}

}  // namespace QEL
