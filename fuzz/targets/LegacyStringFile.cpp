/*
 * Imports the input, by path, as a legacy string file into a fresh table.
 */
#include "fuzz/FuzzInput.h"
#include "library/core/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::InputFile file(data, size, "legacy.str");
  QEL::StringTable table;
  QEL::String failureText;
  table.ImportLegacyFile(file.GetPath(), failureText);
  return 0;
}
