#include "library/gui/ControlDateTime.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL {

bool ControlDateTime::RegisterAttributeTemplate() {
  auto* dateTime = new (std::nothrow) AttributeTemplate(u"Date Time", kClassId);
  if (!dateTime) return false;
  dateTime->AddAnimatedInt(u"Date - Month", kMonthId, 0, 0, 11);
  dateTime->AddAnimatedInt(u"Date - Year", kYearId, 2016, 2000, 2100);
  dateTime->AddAnimatedInt(u"Time - Hour", kHourId, 12, 0, 23);
  dateTime->AddAnimatedInt(u"Time - Minutes", kMinutesId, 0, 0, 59);
  dateTime->AddAnimatedInt(u"Time - Seconds", kSecondsId, 0, 0, 59);
  return RegisterTemplate(dateTime);
}

}  // namespace QEL
