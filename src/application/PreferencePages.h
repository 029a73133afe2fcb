#pragma once
// The preference pages the core object holds for the whole run (the 0x8000 class family)
// and the render settings page. Each page is a host of its own attribute container, made
// from its template at start-up; the colour-scheme, font, grid, path and 3-D mouse pages
// and the render settings arrive here with empty templates, which their own work fills.
#include <cstdint>

#include "library/core/String.h"
#include "library/data/WindowHost.h"

namespace QEL {

class DataContainer;

class PreferencesPage : public WindowHost {
 public:
  PreferencesPage(const char16_t* className, std::int32_t classId);
  ~PreferencesPage() override;

  String GetClassName() const override { return className; }
  std::int32_t GetClassId() const override { return classId; }
  std::int32_t GetClassIdMask() const override { return 0xFF00; }

  DataContainer* GetAttributes() const { return attributes; }
  // A new container from the page's registered template; false without one.
  bool CreateAttributes();

 private:
  const char16_t* className;
  std::int32_t classId;
  DataContainer* attributes = nullptr;
};

class PreferencesColorScheme : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8100;
  PreferencesColorScheme() : PreferencesPage(u"PreferencesColorScheme", kClassId) {}
  static bool RegisterTemplate();
  // The scheme's default colours.
  void FillDefaults() {}
};

class PreferencesFont : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8200;
  PreferencesFont() : PreferencesPage(u"PreferencesFont", kClassId) {}
  static bool RegisterTemplate();
  // The sixteen interface fonts at their defaults.
  void FillDefaults() {}
};

class PreferencesGrid : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8300;
  PreferencesGrid() : PreferencesPage(u"PreferencesGrid", kClassId) {}
  static bool RegisterTemplate();
};

class PreferencesPath : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8400;
  PreferencesPath() : PreferencesPage(u"PreferencesPath", kClassId) {}
  static bool RegisterTemplate();
};

class PreferencesSpaceMouse : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8600;
  PreferencesSpaceMouse() : PreferencesPage(u"PreferencesSpaceMouse", kClassId) {}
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
