/*
 * Loads the input by path as a string file into a fresh table.
 */
#include "fuzz/FuzzInput.h"
#include "library/core/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::InputFile file(data, size, "Vantor.strings");
  QEL::StringTable table;
  table.Load(file.GetPath());
  return 0;
}
