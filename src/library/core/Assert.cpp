#include "library/core/Assert.h"

#include <cmath>

#include "library/core/String.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {
// Only an attached debugger is stopped: a release build must not end where the code goes on.
void BreakIfDebugged() {
  if (IsDebuggerPresent()) DebugBreak();
}
}  // namespace

void ShouldNotHappen() {
  OutputDebugStringW(u"Should not happen");
  OutputDebugStringW(u"\n");
  BreakIfDebugged();
}

void DebugOutput(const String& text, bool breakFlag) {
  OutputDebugStringW(text.GetText());
  if (breakFlag) BreakIfDebugged();
}

double Absolute(double x) { return std::fabs(x); }

}  // namespace QEL
