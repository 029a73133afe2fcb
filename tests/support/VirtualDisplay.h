#pragma once
// An Xvfb server on a free display, started once for the test program that asks for it and
// stopped when the program's tests end. DISPLAY names it from then on.
#include <string>

struct _XDisplay;

class VirtualDisplay {
 public:
  // The test program's own connection to the server; null where Xvfb is missing or does not come up.
  static _XDisplay* Open();
  static const std::string& Name();
  static void Stop();
};
