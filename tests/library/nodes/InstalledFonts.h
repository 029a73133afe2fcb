#pragma once
// The installed fonts as the program's font library, read once per test program and kept
// to its end, attached to the test program's services.
#include "../data/TestProgramServices.h"
#include "library/image/fonts/FontLibrary.h"

namespace QEL::test {

inline FontLibrary& InstalledFonts() {
  static FontLibrary* const fonts = new FontLibrary;
  TestProgram().fonts = fonts;
  return *fonts;
}

}  // namespace QEL::test
