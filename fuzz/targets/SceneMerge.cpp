/*
 * Merges the input into a document that already has a root object, with the object options on and
 * grouping under a node. The current document points at the local one meanwhile and is cleared
 * before that is destroyed.
 */
#include "fuzz/DataKinds.h"
#include "fuzz/FuzzInput.h"
#include "tests/library/data/StoreTestFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::RegisterDataKinds();
  QEL::test::StoreDocument document;
  QEL::TestProgram().currentDocument = &document;
  QEL::test::AddNew(document, QEL::test::kRootClass);
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  QEL::MergeOptions options;
  options.optionBits = QEL::MergeOptions::kNodes | QEL::MergeOptions::kCameras | QEL::MergeOptions::kLights |
                       QEL::MergeOptions::kTextures | QEL::MergeOptions::kMaterials |
                       QEL::MergeOptions::kGroupUnderNode;
  document.GetClassLibrary()->Merge(stream, options);
  QEL::TestProgram().currentDocument = nullptr;
  return 0;
}
