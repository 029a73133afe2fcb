#pragma once
// The body of the program's main thread: the framework's initialisation, the
// application's and its message loop, inside a guarded scope whose filter is the crash
// handler.
namespace QEL {

// The message loop's exit code; the application's exit code when its initialisation
// failed; -1 when the framework's own initialisation failed.
int MainThreadEntry(int argc, char** argv);

}  // namespace QEL
