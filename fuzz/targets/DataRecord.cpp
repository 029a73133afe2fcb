/*
 * Reads the input as one Data record once the data kinds are registered.
 */
#include "fuzz/DataKinds.h"
#include "fuzz/FuzzInput.h"
#include "library/data/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::RegisterDataKinds();
  QEL::fuzz::ReadRecord<QEL::Data>(data, size);
  return 0;
}
