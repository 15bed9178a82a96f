/*
 * Thin POSIX wrappers around open, lseek and close; a descriptor from OpenDescriptorForReading is
 * positioned with SeekDescriptor and released with CloseDescriptor.
 */
#include "platform/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>

namespace kestrel::platform {

int OpenDescriptorForReading(const char* path) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  return descriptor >= 0 ? descriptor : kNoDescriptor;
}

bool SeekDescriptor(int descriptor, int64_t offset) {
  // A negative offset, or one wider than off_t, is refused before lseek sees it.
  if (offset < 0 || offset > std::numeric_limits<off_t>::max()) return false;
  return ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

void CloseDescriptor(int descriptor) { ::close(descriptor); }

}  // namespace kestrel::platform
