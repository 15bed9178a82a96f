#include "platform/exclusive_open.h"

#include <windows.h>

namespace kestrel::platform {

// Sharing nothing: the open fails while anyone else has the file open. A
// read-only file or a directory is refused by its attributes first, since a
// privileged process may be granted write access to them all the same.
bool CanOpenExclusively(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

}  // namespace kestrel::platform
