/*
 * Reads the input as one DateTime record, without registering data kinds.
 */
#include "fuzz/FuzzInput.h"
#include "library/core/DateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::ReadRecord<QEL::DateTime>(data, size);
  return 0;
}
