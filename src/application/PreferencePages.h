#pragma once
// The preference pages besides the General page, and the render settings page. The
// colour-scheme, font, grid, path and 3-D mouse pages and the render settings arrive here
// with empty templates, which their own work fills.
#include <cstdint>

#include "application/PreferencesPage.h"

namespace QEL {

class PreferencesSpaceMouse : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8600;
  PreferencesSpaceMouse() : PreferencesPage(kClassId, u"PreferencesSpaceMouse") {}
  static bool RegisterTemplate();
};

// Registers an empty template under the name and class id; false when it is not stored.
bool RegisterEmptyTemplate(const char16_t* name, std::int32_t classId);

}  // namespace QEL
