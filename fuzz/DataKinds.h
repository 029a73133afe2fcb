#pragma once
// The attribute templates, link kinds, custom-data kinds and document classes the program
// registers at start-up (the geometry kinds left out), registered once for the fuzz targets
// that read records.
#include "library/data/CustomDataKinds.h"
#include "tests/library/data/StoreTestFixture.h"

namespace QEL::fuzz {

inline void RegisterDataKinds() {
  static const bool registered = [] {
    test::RegisterStandIns();
    return RegisterCustomDataKinds(nullptr);
  }();
  (void)registered;
}

}  // namespace QEL::fuzz
