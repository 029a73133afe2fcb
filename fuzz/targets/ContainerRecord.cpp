#include "fuzz/DataKinds.h"
#include "fuzz/FuzzInput.h"
#include "library/data/DataContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::RegisterDataKinds();
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  QEL::DataContainer container(u"", -1);
  container.Read(stream);
  return 0;
}
