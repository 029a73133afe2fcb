#pragma once
// The per-user settings files in the application-data folder: "Vantor.config" with the six
// preference pages, one attribute-container record each in a fixed order, and
// "Vantor.presets" with the preset store. A file that is there but cannot be read is kept
// as it is: the pages run with what they hold and nothing overwrites it during the run.
#include <cstdint>

#include "library/core/File.h"
#include "library/core/String.h"

namespace QEL {

constexpr const char16_t* kConfigFileName = u"Vantor.config";
constexpr std::int32_t kConfigMagic = PackedMagic("vntc");

// False, with the error shown, when a page cannot be written or the file cannot be
// created; false without a message while a file that could not be read is being kept.
bool SaveConfigFile();
// A missing file is written from the pages and read back. Each record replaces its page's
// container; an attribute that the record lacks keeps the page's value (at start-up its
// default). False when the file could not be read or one of its records was damaged.
bool LoadConfigFile();
// Whether saving the configuration is refused because the file on disk was unreadable.
bool IsConfigFileKept();

bool SaveProgramPresets();
bool LoadProgramPresets();

}  // namespace QEL
