/*
 * Gives each page class its registration entry point, all passing through one helper that hands
 * the registry an attribute template with no attributes, under the page's name and class id.
 */
#include "application/PreferencePages.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL {

// Outside a class the unqualified call reaches the namespace's registry function; inside a page
// class it would find the member.
bool RegisterEmptyTemplate(const char16_t* name, std::int32_t classId) {
  return RegisterTemplate(new (std::nothrow) AttributeTemplate(name, classId));
}

bool PreferencesColorScheme::RegisterTemplate() { return RegisterEmptyTemplate(u"Color Scheme", kClassId); }
bool PreferencesFont::RegisterTemplate() { return RegisterEmptyTemplate(u"Font", kClassId); }
bool PreferencesGrid::RegisterTemplate() { return RegisterEmptyTemplate(u"Preferences Grid", kClassId); }
bool PreferencesPath::RegisterTemplate() { return RegisterEmptyTemplate(u"Paths", kClassId); }
bool PreferencesSpaceMouse::RegisterTemplate() {
  return RegisterEmptyTemplate(u"Preferences Space Mouse", kClassId);
}
bool RenderProperties::RegisterTemplate() { return RegisterEmptyTemplate(u"Render", kClassId); }

}  // namespace QEL
