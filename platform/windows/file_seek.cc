// The runtime's own 64-bit positioning; its fseek and ftell take a 32-bit
// long.
#include <stdio.h>
#include <sys/stat.h>

#include "platform/file_stream.h"

namespace kestrel::platform {

bool SeekFile(std::FILE* file, int64_t offset, int origin) { return _fseeki64(file, offset, origin) == 0; }

int64_t TellFile(std::FILE* file) { return _ftelli64(file); }

int64_t RegularFileSize(std::FILE* file) {
  struct _stati64 status;
  if (_fstati64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return status.st_size;
}

}  // namespace kestrel::platform
