/*
 * Wraps a system file handle in a runtime descriptor, then a buffered stream.
 */
#include "platform/windows/stream_from_handle.h"

#include <fcntl.h>
#include <io.h>

namespace kestrel::platform {

std::FILE* StreamFromHandle(HANDLE handle, int descriptor_flags, const char* mode) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), descriptor_flags | _O_BINARY);
  // On either failure the handle is closed, so the caller owns nothing when null comes back.
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, mode);
  if (file == nullptr) _close(fd);  // closes the handle too
  return file;
}

}  // namespace kestrel::platform
