#pragma once
// The program-wide registry of attribute templates by class id. The core object creates
// it at start-up before any class registers and deletes it at shut-down; it owns the
// templates.
#include <cstdint>

#include "library/core/HashMap.h"

namespace QEL {

class AttributeTemplate;

using TemplateRegistry = HashMap<AttributeTemplate>;

// The registry in use, or null before start-up and after shut-down.
TemplateRegistry* GetTemplateRegistry();
// Creates the registry empty when there is none; false when it cannot be allocated.
bool CreateTemplateRegistry();
// Deletes every template and the registry.
void DeleteTemplateRegistry();

// Stores the template under its class id; the first template of an id stays and a later
// one is deleted. False when it was not stored.
bool RegisterTemplate(AttributeTemplate* attributeTemplate);
AttributeTemplate* FindTemplate(std::int32_t classId);
// Deletes every template of the map and empties it.
void DeleteAllTemplates(TemplateRegistry& registry);

}  // namespace QEL
