#include "platform/exclusive_open.h"

#include <windows.h>

namespace kestrel::platform {

// Sharing nothing: the open fails while anyone else has the file open, and
// write access fails on a read-only file or a directory.
bool CanOpenExclusively(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

}  // namespace kestrel::platform
