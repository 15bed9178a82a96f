// Moving in a stdio stream at full width: the standard fseek and ftell
// take a long, which is 32 bits on some systems, and archives may be
// larger than 4 GiB.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kestrel::platform {

// origin is SEEK_SET, SEEK_CUR or SEEK_END. False when the stream cannot be
// positioned there (an offset the system cannot represent included).
bool SeekFile(std::FILE* file, int64_t offset, int origin);

// The stream's position, or -1 when it cannot be told.
int64_t TellFile(std::FILE* file);

}  // namespace kestrel::platform
