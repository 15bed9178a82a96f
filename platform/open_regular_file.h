// Opening a file for reading only when it is a regular file. A path that an
// archive names rather than the host (a following volume) may stand for a
// FIFO, whose open would wait for a writer, or for a device or directory.
#pragma once

#include <cstdio>

namespace kestrel::platform {

// The file opened for binary reading, or null when it cannot be opened or
// is not a regular file. Never waits for another process.
std::FILE* OpenRegularFile(const char* path);

}  // namespace kestrel::platform
