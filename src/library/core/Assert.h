#pragma once
// "Should not happen": states only a programming error reaches. They are reported on the
// debugger output and break only into an attached debugger; the code then goes on.

namespace QEL {

class String;

void ShouldNotHappen();
void DebugOutput(const String& text, bool breakFlag);
double Absolute(double x);

}  // namespace QEL
