#include "library/data/MergeOptions.h"

#include <new>

namespace QEL {

std::int32_t MergeOptions::MapId(std::int32_t oldId) const {
  if (!idTable || oldId < 0 || oldId >= idTableCount) return -1;
  return idTable[oldId];
}

void MergeOptions::SetMapping(std::int32_t oldId, std::int32_t newId) {
  if (!idTable || oldId < 0 || oldId >= idTableCount) return;
  idTable[oldId] = newId;
}

bool MergeOptions::AllocateIdTable(std::int32_t count) {
  delete[] idTable;
  idTable = nullptr;
  idTableCount = 0;
  if (count < 0) return false;
  idTable = new (std::nothrow) std::int32_t[count > 0 ? count : 1];
  if (!idTable) return false;
  for (std::int32_t i = 0; i < count; ++i) idTable[i] = -1;
  idTableCount = count;
  return true;
}

}  // namespace QEL
