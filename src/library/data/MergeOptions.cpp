/*
 * Translates object ids during a merge through a sorted table that is searched by bisection.
 * AllocateIdTable must come first, then SetMapping fills in new ids and MapId reads them; without
 * a table, lookups give -1 and mappings are dropped.
 */
#include "library/data/MergeOptions.h"

#include <algorithm>
#include <new>

namespace QEL {

namespace {

MergeOptions::IdMapping* Find(MergeOptions::IdMapping* table, std::int32_t count, std::int32_t oldId) {
  if (!table) return nullptr;
  MergeOptions::IdMapping* end = table + count;
  // Bisection relies on ascending, unique old ids, so nothing may change an oldId after the table
  // is built.
  MergeOptions::IdMapping* at = std::lower_bound(
      table, end, oldId, [](const MergeOptions::IdMapping& entry, std::int32_t id) { return entry.oldId < id; });
  return at != end && at->oldId == oldId ? at : nullptr;
}

}  // namespace

std::int32_t MergeOptions::MapId(std::int32_t oldId) const {
  const IdMapping* entry = Find(idTable, idTableCount, oldId);
  return entry ? entry->newId : -1;
}

void MergeOptions::SetMapping(std::int32_t oldId, std::int32_t newId) {
  if (IdMapping* entry = Find(idTable, idTableCount, oldId)) entry->newId = newId;
}

bool MergeOptions::AllocateIdTable(const std::int32_t* oldIds, std::int32_t count) {
  delete[] idTable;
  idTable = nullptr;
  // The count is reset before the checks, so a refused or failed call leaves an empty table.
  idTableCount = 0;
  if (count < 0 || (count > 0 && !oldIds)) return false;
  // An empty list still gets one element, so the table pointer is not null.
  idTable = new (std::nothrow) IdMapping[count > 0 ? count : 1];
  if (!idTable) return false;
  for (std::int32_t i = 0; i < count; ++i) idTable[i] = IdMapping{oldIds[i], -1};
  std::sort(idTable, idTable + count, [](const IdMapping& a, const IdMapping& b) { return a.oldId < b.oldId; });
  // Ids 7, 3, 7 sort to 3, 7, 7 and shrink to 3, 7 with a count of 2.
  idTableCount = static_cast<std::int32_t>(
      std::unique(idTable, idTable + count, [](const IdMapping& a, const IdMapping& b) { return a.oldId == b.oldId; }) -
      idTable);
  return true;
}

}  // namespace QEL
