/*
 * Feeds the input to the record reader of DataContainer, with the data kinds registered first.
 */
#include "fuzz/DataKinds.h"
#include "fuzz/FuzzInput.h"
#include "library/data/DataContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::RegisterDataKinds();
  QEL::fuzz::ReadRecord<QEL::DataContainer>(data, size, QEL::String(), -1);
  return 0;
}
