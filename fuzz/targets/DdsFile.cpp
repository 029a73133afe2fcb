/*
 * Decodes the input as a DDS image and deletes whatever bitmap comes back.
 */
#include "fuzz/FuzzInput.h"
#include "library/image/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  delete QEL::Bitmap::LoadDds(stream);
  return 0;
}
