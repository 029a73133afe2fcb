#include "platform/win32/FileCommit.h"

#include <unistd.h>

int _fileno(FILE* file) { return file ? fileno(file) : -1; }

int _commit(int descriptor) { return descriptor >= 0 && fsync(descriptor) == 0 ? 0 : -1; }
