#pragma once
// Templates of pages whose values are not single descriptors (the colour scheme's keys, the
// path list) start empty and are filled by their pages.
#include <cstdint>

#include "application/PreferencesPage.h"

namespace QEL {

// Registers an empty template under the name and class id; false when it is not stored.
bool RegisterEmptyTemplate(const char16_t* name, std::int32_t classId);

}  // namespace QEL
