#include "library/core/CoreMemoryStore.h"

#include "library/core/QuickSort.h"

namespace QEL {

namespace {

CoreMemoryStore programStore;

}  // namespace

CoreMemoryStore& CoreMemoryStore::GetInstance() { return programStore; }

bool CoreMemoryStore::Insert(std::int32_t id, CoreMemoryRecord* record) { return records.Insert(id, record); }

void CoreMemoryStore::ReleaseAll() {
  Array<std::int32_t> ids;
  for (std::int32_t i = 0; i < records.GetSize(); ++i) {
    const HashMap<CoreMemoryRecord>::Slot& slot = records.GetSlot(i);
    // Without the full list of ids a record could be deleted and stay listed.
    if (slot.state == HashMap<CoreMemoryRecord>::InUse && !ids.Add(slot.key)) return;
  }
  Array<CoreMemoryRecord*>* values = records.GetValues();
  if (!values) return;
  // A null record sorts after every record.
  QuickSort(values->GetItems(), values->GetCount(), [](const CoreMemoryRecord* a, const CoreMemoryRecord* b) {
    if (!a) return false;
    if (!b) return true;
    return a->GetSortKey() < b->GetSortKey();
  });
  for (std::int32_t i = 0; i < values->GetCount(); ++i) delete (*values)[i];
  delete values;
  for (std::int32_t i = 0; i < ids.GetCount(); ++i) records.Remove(ids[i]);
}

}  // namespace QEL
