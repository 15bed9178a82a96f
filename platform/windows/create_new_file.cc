#include "platform/create_new_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kestrel::platform {

// CREATE_NEW fails on any name already taken: a file, a directory, a link.
// Others may read and write the file while it is written, as with fopen.
std::FILE* CreateNewFile(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);  // closes the handle too
  return file;
}

}  // namespace kestrel::platform
