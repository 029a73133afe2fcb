#include "application/PreferencesPage.h"

#include <new>

#include "library/core/Array.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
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

void PreferencesPage::RestoreTemplateDefaults() {
  const AttributeTemplate* pageTemplate = GetTemplate();
  if (!pageTemplate || !attributes) return;
  Array<AttributeDescriptor*> descriptors;
  pageTemplate->GetDescriptors().Collect(descriptors);
  for (std::int32_t i = 0; i < descriptors.GetCount(); ++i) {
    Data* fallback = descriptors[i]->GetDefault();
    if (!fallback) continue;
    const Data* stored = attributes->Find(descriptors[i]->GetId());
    if (!stored || stored->GetKind() != fallback->GetKind()) attributes->SetData(descriptors[i]->GetId(), *fallback);
    delete fallback;
  }
}

void PreferencesPage::AddNumericRows(Dialog& dialog, Control* parent, std::initializer_list<std::int32_t> ids) {
  for (std::int32_t id : ids) dialog.AddEdit(parent, id, Dialog::kEditNumeric, 0, true, false);
}

Dialog* PreferencesPage::CreatePanel(Window* window) const {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (dialog) dialog->SetData(attributes, GetTemplate(), classId);
  return dialog;
}

}  // namespace QEL
