#pragma once
// The presets file: the preset store as a packed data file "Vantor.presets" with tag "vntp"
// in the per-user application-data folder.
#include <cstdint>

#include "library/core/File.h"
#include "library/core/String.h"

namespace QEL {

class PresetStore;

constexpr const char16_t* kPresetsFileName = u"Vantor.presets";
constexpr std::int32_t kPresetsMagic = PackedMagic("vntp");

enum class PresetFileResult {
  kLoaded,
  // No file was there: an empty store was saved and read back.
  kCreated,
  // A file is there but cannot be read (damaged, truncated or of a newer version); it is
  // left untouched and the store stays not loaded.
  kUnreadable,
  // Neither read nor created.
  kFailed,
};

PresetFileResult LoadPresetsFile(PresetStore& store, const String& path);
// Refused while the store is not loaded, so that a file that could not be read is never
// replaced by an empty or partial store.
bool SavePresetsFile(const PresetStore& store, const String& path);

}  // namespace QEL
