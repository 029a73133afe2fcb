/*
 * Feeds the fuzz input to MemoryStream's Decompress as one compressed block.
 */
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::MemoryStream block;
  QEL::fuzz::Fill(block, data, size);
  QEL::MemoryStream().Decompress(block);
  return 0;
}
