#pragma once
// The program-wide registry of attribute templates by class id: the core object's
// template slot, created at start-up before any class registers and deleted at shut-down;
// it owns the templates.
#include <cstdint>

#include "library/core/HashMap.h"

namespace QEL {

class AttributeTemplate;

using TemplateRegistry = HashMap<AttributeTemplate>;

// Deletes every template and the registry; nothing for null.
void DeleteTemplateRegistry(TemplateRegistry* registry);

// Stores the template under its class id; the first template of an id stays and a later
// one is deleted. False when it was not stored.
bool RegisterTemplate(AttributeTemplate* attributeTemplate);
AttributeTemplate* FindTemplate(std::int32_t classId);
// Deletes every template of the map and empties it.
void DeleteAllTemplates(TemplateRegistry& registry);

}  // namespace QEL
