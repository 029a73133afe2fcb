#pragma once
// The program-wide registry of link kinds, filled at start-up and emptied at shut-down.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class AttributeTemplate;
class DataContainer;
class Link;

struct LinkFactoryInfo {
  using Factory = Link* (*)();
  using TemplateCallback = bool (*)();

  // A new link of this kind: with attributes it takes them, without them it is initialised
  // for the owner; null when initialising fails.
  Link* Create(DataContainer* attributes, std::int32_t ownerId) const;

  std::int32_t classId = 0;
  String name;
  Factory factory = nullptr;
  TemplateCallback templateCallback = nullptr;
};

bool RegisterLinkTemplate();
const AttributeTemplate* GetLinkTemplate();
// Takes ownership.
void RegisterLinkFactory(LinkFactoryInfo* info);
const LinkFactoryInfo* FindLinkFactory(std::int32_t classId);
void ClearLinkFactories();
Link* CreateLink(DataContainer* attributes, std::int32_t ownerId, std::int32_t classId);
// The template first, then the eight kinds in their fixed order; false when the template
// cannot be registered (no kind is registered then).
bool RegisterLinkKinds();

}  // namespace QEL
