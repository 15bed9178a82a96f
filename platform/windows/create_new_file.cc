#include "platform/create_new_file.h"

#include <fcntl.h>
#include <windows.h>

#include "platform/windows/stream_from_handle.h"

namespace kestrel::platform {

// CREATE_NEW fails on any name already taken: a file, a directory, a link.
// Others may read and write the file while it is written, as with fopen.
std::FILE* CreateNewFile(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return StreamFromHandle(handle, _O_WRONLY, "wb");
}

}  // namespace kestrel::platform
