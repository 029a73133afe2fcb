#include "application/PreferencesPage.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"

namespace QEL {

PreferencesPage::PreferencesPage(std::int32_t classId, String className)
    : classId(classId), className(static_cast<String&&>(className)) {}

PreferencesPage::~PreferencesPage() {
  delete attributes;
  attributes = nullptr;
}

void PreferencesPage::SetAttributes(DataContainer* container) {
  if (container == attributes) return;
  delete attributes;
  attributes = container;
}

AttributeTemplate* PreferencesPage::GetTemplate() const { return FindTemplate(classId); }

bool PreferencesPage::CreateAttributesFromTemplate() {
  const AttributeTemplate* pageTemplate = GetTemplate();
  DataContainer* container = pageTemplate ? pageTemplate->CreateContainer() : nullptr;
  if (!container) return false;
  SetAttributes(container);
  return true;
}

Dialog* PreferencesPage::CreatePanel(Window* window) const {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (dialog) dialog->SetData(attributes, GetTemplate(), classId);
  return dialog;
}

}  // namespace QEL
