#include "platform/open_regular_file.h"

#include <fcntl.h>
#include <windows.h>

#include "platform/windows/stream_from_handle.h"

namespace kestrel::platform {

// A name such as "CON.a01" or "\\.\pipe\x" opens a device or a pipe, not a
// file on a disk: only a disk file that is no directory is taken. Others
// may read and write the file meanwhile, as with fopen.
std::FILE* OpenRegularFile(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return nullptr;
  }
  return StreamFromHandle(handle, _O_RDONLY, "rb");
}

}  // namespace kestrel::platform
