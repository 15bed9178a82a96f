// The runtime's own 64-bit positioning; its fseek and ftell take a 32-bit
// long.
#include <stdio.h>

#include "platform/file_stream.h"

namespace kestrel::platform {

bool SeekFile(std::FILE* file, int64_t offset, int origin) { return _fseeki64(file, offset, origin) == 0; }

int64_t TellFile(std::FILE* file) { return _ftelli64(file); }

}  // namespace kestrel::platform
