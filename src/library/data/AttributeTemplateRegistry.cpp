/*
 * Keeps templates findable by class id in the registry held by the program services, and handles
 * their ownership. Registering passes a template to the registry; finding one only lends it.
 */
#include "library/data/AttributeTemplateRegistry.h"

#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"

namespace QEL {

void DeleteTemplateRegistry(TemplateRegistry* registry) {
  if (!registry) return;
  DeleteAllTemplates(*registry);
  delete registry;
}

// After false the pointer must not be used again: a template that was refused has already been
// deleted.
bool RegisterTemplate(AttributeTemplate* attributeTemplate) {
  if (!attributeTemplate) return false;
  TemplateRegistry* registry = Services().GetTemplateRegistry();
  // The registry owns what it is given: a template it does not keep would be lost.
  if (!registry || !registry->Insert(attributeTemplate->GetClassId(), attributeTemplate)) {
    delete attributeTemplate;
    return false;
  }
  return true;
}

AttributeTemplate* FindTemplate(std::int32_t classId) {
  TemplateRegistry* registry = Services().GetTemplateRegistry();
  return registry ? registry->Find(classId) : nullptr;
}

void DeleteAllTemplates(TemplateRegistry& map) {
  Array<AttributeTemplate*>* values = map.GetValues();
  if (values) {
    for (std::int32_t i = 0; i < values->GetCount(); ++i) {
      // The class id is read from the template, so the entry is removed before the template is
      // deleted.
      map.Remove((*values)[i]->GetClassId());
      delete (*values)[i];
    }
  }
  delete values;
}

}  // namespace QEL
