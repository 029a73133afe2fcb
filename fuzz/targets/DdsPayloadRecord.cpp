#include "fuzz/FuzzInput.h"
#include "library/image/BitmapDDS.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  QEL::BitmapDDS payload;
  payload.Read(stream);
  return 0;
}
