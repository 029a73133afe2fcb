#include "library/data/AttributeTemplateRegistry.h"

#include <new>

#include "library/data/AttributeTemplate.h"

namespace QEL {

namespace {

TemplateRegistry* registry = nullptr;

}  // namespace

TemplateRegistry* GetTemplateRegistry() { return registry; }

bool CreateTemplateRegistry() {
  if (!registry) registry = new (std::nothrow) TemplateRegistry;
  return registry != nullptr;
}

void DeleteTemplateRegistry() {
  if (!registry) return;
  DeleteAllTemplates(*registry);
  delete registry;
  registry = nullptr;
}

bool RegisterTemplate(AttributeTemplate* attributeTemplate) {
  if (!attributeTemplate) return false;
  // The registry owns what it is given: a template it does not keep would be lost.
  if (!registry || !registry->Insert(attributeTemplate->GetClassId(), attributeTemplate)) {
    delete attributeTemplate;
    return false;
  }
  return true;
}

AttributeTemplate* FindTemplate(std::int32_t classId) { return registry ? registry->Find(classId) : nullptr; }

void DeleteAllTemplates(TemplateRegistry& map) {
  Array<AttributeTemplate*>* values = map.GetValues();
  if (values) {
    for (std::int32_t i = 0; i < values->GetCount(); ++i) {
      map.Remove((*values)[i]->GetClassId());
      delete (*values)[i];
    }
  }
  delete values;
}

}  // namespace QEL
