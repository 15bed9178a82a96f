/*
 * Opens, positions and closes runtime file descriptors for binary reading, with 64-bit offsets.
 */
#include "platform/descriptor.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace kestrel::platform {

int OpenDescriptorForReading(const char* path) {
  const int descriptor = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return descriptor >= 0 ? descriptor : kNoDescriptor;
}

bool SeekDescriptor(int descriptor, int64_t offset) {
  // A negative offset fails here, before the runtime is asked.
  return offset >= 0 && _lseeki64(descriptor, offset, SEEK_SET) >= 0;
}

void CloseDescriptor(int descriptor) { _close(descriptor); }

}  // namespace kestrel::platform
