#include "library/gui/ControlWorldMap.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL {

bool ControlWorldMap::RegisterAttributeTemplate() {
  auto* map = new (std::nothrow) AttributeTemplate(u"World Map", kClassId);
  if (!map) return false;
  map->AddAnimatedInt(u"Latitude Degrees", 0x1010, 0, 0, 90);
  map->AddAnimatedInt(u"Latitude Minutes", 0x1020, 0, 0, 59);
  map->AddAnimatedInt(u"Latitude Seconds", 0x1030, 0, 0, 59);
  map->AddAnimatedInt(u"Latitude Hemisphere", 0x1070, 0, 0, 1);
  map->AddAnimatedInt(u"Longitude Degrees", 0x1110, 0, 0, 180);
  map->AddAnimatedInt(u"Longitude Minutes", 0x1120, 0, 0, 59);
  map->AddAnimatedInt(u"Longitude Seconds", 0x1130, 0, 0, 59);
  map->AddAnimatedInt(u"Longitude Hemisphere", 0x1170, 0, 0, 1);
  map->AddAnimatedInt(u"Time Zone", 0x1210, -8, -12, 12);
  return RegisterTemplate(map);
}

}  // namespace QEL
