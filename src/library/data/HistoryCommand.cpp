/*
 * Keeps the records of one undoable change and plays them back from the newest to the oldest. Each
 * record, when applied, adds its own reversal to the inverse command, which can then be executed
 * in the same way to go back again. The command owns the records handed to it. After playback the
 * current document's library is re-sorted and updated, and the user interface is told to rebuild.
 */
#include "library/data/HistoryCommand.h"

#include <new>

#include "library/core/Array.h"
#include "library/core/Messages.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/core/ProgramServices.h"
#include "library/data/DocumentInterface.h"

namespace QEL {

// Records are appended, so the newest is the tail; the accessors count from it.

HistoryCommand::HistoryCommand(String commandLabel) : label(static_cast<String&&>(commandLabel)) {}

HistoryCommand::~HistoryCommand() = default;

String HistoryCommand::GetClassName() const { return u"HistoryCommand"; }

bool HistoryCommand::AddSnapshot(BaseClass* object, String label) {
  DataContainer* live = object ? object->GetAttributeTree() : nullptr;
  // The record keeps the live tree by pointer and owns the clone. Until the record exists the
  // clone belongs to this method, hence the delete when allocation fails.
  DataContainer* saved = live ? live->Clone() : nullptr;
  if (!saved) return false;
  auto* record = new (std::nothrow) HistoryData(static_cast<String&&>(label), live, saved, object->GetObjectId(),
                                                object->GetClassId(), HistoryData::kSnapshot);
  if (!record) {
    delete saved;
    return false;
  }
  AddData(record);
  return true;
}

void HistoryCommand::AddData(HistoryData* data) {
  if (!data) return;
  // Comparing the counts shows whether the list took the record, which belongs to the command from
  // this call on.
  const std::int32_t before = records.GetCount();
  records.Add(data);
  // Without a list node the record cannot be kept.
  if (records.GetCount() == before) delete data;
}

void HistoryCommand::Execute(HistoryCommand* inverse) {
  Services().OnHistoryStep();
  if (inverse) inverse->SetLabel(label);
  Array<HistoryData*> newestFirst;
  if (newestFirst.Reserve(records.GetCount() > 0 ? records.GetCount() : 1)) {
    for (auto* node = records.GetHead(); node; node = node->next) newestFirst.Add(node->item);
    // Records added as A, B, C apply as C, B, A. The inverse collects their reversals in that
    // order, so executing it runs A first and C last, as in the original edit.
    for (std::int32_t i = newestFirst.GetCount() - 1; i >= 0; --i) newestFirst[i]->Apply(inverse);
  }
  if (Document* document = Services().GetCurrentDocument()) {
    if (ClassLibrary* library = document->GetClassLibrary()) {
      library->SetOrderDirty();
      library->Update();
    }
  }
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  SendMessage(MESSAGE_UI_REBUILD, 0);
}

std::int32_t HistoryCommand::GetMemorySize() const {
  std::int64_t total = 0;
  for (auto* node = records.GetHead(); node; node = node->next) {
    if (node->item->savedTree) total += node->item->savedTree->GetMemorySize();
  }
  // The sum is kept in 64 bits and capped, so large trees cannot wrap it to a negative size.
  return total > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(total);
}

HistoryData* HistoryCommand::GetData(std::int32_t i) const {
  // With three records, i = 0 gives index 2, the tail; i = 2 gives 0, the head; i = 3 gives -1 and
  // so null.
  std::int32_t index = records.GetCount() - 1 - i;
  if (i < 0 || index < 0) return nullptr;
  auto* node = records.GetHead();
  while (index-- > 0) node = node->next;
  return node->item;
}

}  // namespace QEL
