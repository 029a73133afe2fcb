#pragma once
// The preference pages besides the General page, and the render settings page. The
// colour-scheme, font, grid, path and 3-D mouse pages and the render settings arrive here
// with empty templates, which their own work fills.
#include <cstdint>

#include "application/PreferencesPage.h"

namespace QEL {

class PreferencesColorScheme : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8100;
  PreferencesColorScheme() : PreferencesPage(kClassId, u"PreferencesColorScheme") {}
  static bool RegisterTemplate();
  // The scheme's default colours.
  void FillDefaults() {}
};

class PreferencesFont : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8200;
  PreferencesFont() : PreferencesPage(kClassId, u"PreferencesFont") {}
  static bool RegisterTemplate();
  // The sixteen interface fonts at their defaults.
  void FillDefaults() {}
};

class PreferencesGrid : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8300;
  PreferencesGrid() : PreferencesPage(kClassId, u"PreferencesGrid") {}
  static bool RegisterTemplate();
};

class PreferencesPath : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8400;
  PreferencesPath() : PreferencesPage(kClassId, u"PreferencesPath") {}
  static bool RegisterTemplate();
};

class PreferencesSpaceMouse : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8600;
  PreferencesSpaceMouse() : PreferencesPage(kClassId, u"PreferencesSpaceMouse") {}
  static bool RegisterTemplate();
};

// The page through which the current document's render settings are edited.
class RenderProperties {
 public:
  static constexpr std::int32_t kClassId = 0x200;
  static bool RegisterTemplate();
};

// Registers an empty template under the name and class id; false when it is not stored.
bool RegisterEmptyTemplate(const char16_t* name, std::int32_t classId);

}  // namespace QEL
