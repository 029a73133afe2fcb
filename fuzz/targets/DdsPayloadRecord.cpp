/*
 * Reads the input as the record of a BitmapDDS.
 */
#include "fuzz/FuzzInput.h"
#include "library/image/BitmapDDS.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::ReadRecord<QEL::BitmapDDS>(data, size);
  return 0;
}
