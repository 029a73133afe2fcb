#pragma once
// The services of the application layer that the core object creates and releases in its
// start-up and shut-down order: the configuration and presets files. Each arrives here
// in its empty form; the file formats fill it.
#include <cstdint>

#include "library/core/String.h"
#include "platform/win32/ui/User.h"

namespace QEL {

// "Vantor.config" and "Vantor.presets" in the application-data folder (ending with the
// separator). A file that cannot be read is passed over and the defaults stay; each answers
// whether its file was read or written.
constexpr const char16_t* kConfigFileName = u"Vantor.config";
constexpr const char16_t* kPresetsFileName = u"Vantor.presets";

bool ReadConfigurationFile(const String& folder);
bool WriteConfigurationFile(const String& folder);
bool ReadPresetsFile(const String& folder);

}  // namespace QEL
