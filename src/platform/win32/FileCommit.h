#pragma once
// Forcing a stream's written data onto the disk, as the Windows runtime's _commit does, so
// that a file about to replace another is complete even after a power loss.
#include <cstdio>

int _fileno(FILE* file);
// 0 on success, -1 with errno set otherwise.
int _commit(int descriptor);
