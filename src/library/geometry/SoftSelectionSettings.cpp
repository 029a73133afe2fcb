/*
 * Keeps one shared settings container together with the template it is created from. Build must
 * succeed before Get and GetTemplate return anything but null, and the pointers they hand out last
 * only until Release or the next Build.
 */
#include "library/geometry/SoftSelectionSettings.h"

#include <memory>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"

namespace QEL {

namespace {

struct Shared {
  std::unique_ptr<AttributeTemplate> settingsTemplate;
  std::unique_ptr<DataContainer> settings;
};

Shared& State() {
  static Shared state;
  return state;
}

}  // namespace

bool SoftSelectionSettings::Build() {
  // The old pair goes first, so a failed Build leaves nothing rather than the previous settings.
  Release();
  std::unique_ptr<AttributeTemplate> settingsTemplate(new (std::nothrow) AttributeTemplate(u"Undefined", -1));
  if (!settingsTemplate) return false;
  settingsTemplate->AddBool(kEnabledId, false);
  settingsTemplate->AddBool(kShowWeightsId, true);
  settingsTemplate->AddInt(kDistanceId, 0, 0, 1);
  settingsTemplate->AddInt(kFalloffId, 2, 0, 4);
  settingsTemplate->AddFloat(kRadiusId, 1.0, 0.001, 10000.0, 0.01, 0.01);
  std::unique_ptr<DataContainer> settings(settingsTemplate->CreateContainer());
  if (!settings) return false;
  // Stored only once both exist, so neither is present alone.
  State().settingsTemplate = std::move(settingsTemplate);
  State().settings = std::move(settings);
  return true;
}

void SoftSelectionSettings::Release() {
  // The container goes before its template, the order in which the members of Shared are also
  // destroyed.
  State().settings.reset();
  State().settingsTemplate.reset();
}

DataContainer* SoftSelectionSettings::Get() { return State().settings.get(); }

const AttributeTemplate* SoftSelectionSettings::GetTemplate() { return State().settingsTemplate.get(); }

}  // namespace QEL
