#include "application/PreferencePages.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL {

bool RegisterEmptyTemplate(const char16_t* name, std::int32_t classId) {
  return RegisterTemplate(new (std::nothrow) AttributeTemplate(name, classId));
}

bool PreferencesSpaceMouse::RegisterTemplate() {
  return RegisterEmptyTemplate(u"Preferences Space Mouse", kClassId);
}

}  // namespace QEL
