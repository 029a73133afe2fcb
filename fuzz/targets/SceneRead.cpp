/*
 * Reads the input into a new document's class library and, on success, adds a node to the result.
 * The document is current only during this.
 */
#include "fuzz/DataKinds.h"
#include "fuzz/FuzzInput.h"
#include "tests/library/data/StoreTestFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::RegisterDataKinds();
  QEL::test::StoreDocument document;
  QEL::TestProgram().currentDocument = &document;
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  if (document.GetClassLibrary()->Read(stream)) QEL::test::AddNew(document, QEL::test::kNodeClass);
  QEL::TestProgram().currentDocument = nullptr;
  return 0;
}
