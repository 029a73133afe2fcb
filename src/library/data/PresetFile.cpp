/*
 * Turns the preset store into a packed file by way of a memory stream, and back again, with both
 * public functions built on the same two helpers.
 */
#include "library/data/PresetFile.h"

#include "library/core/MemoryStream.h"
#include "library/data/Preset.h"

namespace QEL {

namespace {

bool WriteStore(const PresetStore& store, const String& path) {
  MemoryStream stream;
  return store.Write(stream) && WritePackedFile(path, &stream, kPresetsMagic);
}

bool ReadStore(PresetStore& store, const String& path) {
  MemoryStream* stream = ReadPackedFile(path, kPresetsMagic);
  if (!stream) return false;
  const bool ok = store.Read(*stream);
  stream->Destroy();
  return ok;
}

}  // namespace

PresetFileResult LoadPresetsFile(PresetStore& store, const String& path) {
  if (FileExists(path)) return ReadStore(store, path) ? PresetFileResult::kLoaded : PresetFileResult::kUnreadable;
  // WriteStore is called directly because SavePresetsFile refuses a store that has not been loaded
  // yet.
  if (WriteStore(store, path) && ReadStore(store, path)) return PresetFileResult::kCreated;
  return PresetFileResult::kFailed;
}

bool SavePresetsFile(const PresetStore& store, const String& path) {
  return store.IsLoaded() && WriteStore(store, path);
}

}  // namespace QEL
