/*
 * Reads the input by path as a packed file with the magic "vntf" and destroys any stream returned.
 */
#include "fuzz/FuzzInput.h"
#include "library/core/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::InputFile file(data, size, "packed.vnt");
  if (QEL::MemoryStream* stream = QEL::ReadPackedFile(file.GetPath(), QEL::PackedMagic("vntf"))) stream->Destroy();
  return 0;
}
