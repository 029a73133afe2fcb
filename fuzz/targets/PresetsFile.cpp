/*
 * Loads the input by path as a presets file into a new store, after the data kinds are registered.
 */
#include "fuzz/DataKinds.h"
#include "fuzz/FuzzInput.h"
#include "library/data/Preset.h"
#include "library/data/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::RegisterDataKinds();
  QEL::fuzz::InputFile file(data, size, "Vantor.presets");
  QEL::PresetStore store;
  QEL::LoadPresetsFile(store, file.GetPath());
  return 0;
}
