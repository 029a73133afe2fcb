#include "application/ApplicationServices.h"

namespace QEL {

bool ReadConfigurationFile(const String&) { return false; }

bool WriteConfigurationFile(const String&) { return false; }

bool ReadPresetsFile(const String&) { return false; }

}  // namespace QEL
