#include "application/ApplicationServices.h"

namespace QEL {

bool IconTable::Load(const String&) { return false; }

bool ReadConfigurationFile(const String&) { return false; }

bool WriteConfigurationFile(const String&) { return false; }

bool ReadPresetsFile(const String&) { return false; }

bool ShortcutTables::BuildDefaults() {
  built = kTableCount;
  return true;
}

}  // namespace QEL
