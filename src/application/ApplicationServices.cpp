/*
 * Icon loading reports failure; building the default shortcut tables only records their count.
 */
#include "application/ApplicationServices.h"

namespace QEL {

bool IconTable::Load(const String&) { return false; }

bool ShortcutTables::BuildDefaults() {
  built = kTableCount;
  return true;
}

}  // namespace QEL
