#include "application/PreferencePages.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL {

bool RegisterEmptyTemplate(const char16_t* name, std::int32_t classId) {
  return RegisterTemplate(new (std::nothrow) AttributeTemplate(name, classId));
}


}  // namespace QEL
