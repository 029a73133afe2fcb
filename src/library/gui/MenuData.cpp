#include "library/gui/MenuData.h"

#include <new>

namespace QEL {

MenuData* MenuData::CreateRoot() { return new (std::nothrow) MenuData; }

bool MenuData::AddItemById(std::int32_t stringClassId, std::int32_t commandId) {
  return items.Add(Item{commandId, stringClassId});
}

bool MenuData::AddSeparator() { return items.Add(Item{}); }

}  // namespace QEL
