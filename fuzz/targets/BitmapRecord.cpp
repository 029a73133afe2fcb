/*
 * Feeds the fuzz input to Bitmap's stream reader as one record.
 */
#include "fuzz/FuzzInput.h"
#include "library/image/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::ReadRecord<QEL::Bitmap>(data, size);
  return 0;
}
