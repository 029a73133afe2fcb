#include "fuzz/FuzzInput.h"
#include "library/core/DateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  QEL::DateTime value;
  value.Read(stream);
  return 0;
}
