// The program's entry: the main thread's guarded body.
#include "application/MainThread.h"

int main(int argc, char** argv) { return QEL::MainThreadEntry(argc, argv); }
