#pragma once
// The services of a data test program: attached for the whole run, with one template
// registry and one preset store that the tests share, as the program's own would be.
#include "../core/TestServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Preset.h"

namespace QEL {

inline TestServices& TestProgram() {
  // Kept to the end of the run with its templates, as the program keeps its own until
  // shut-down.
  static TemplateRegistry* const templates = new TemplateRegistry;
  static PresetStore presets;
  static TestServices services;
  services.templates = templates;
  services.presets = &presets;
  return services;
}

}  // namespace QEL
