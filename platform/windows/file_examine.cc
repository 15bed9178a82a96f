#include "platform/file_examine.h"

#include <windows.h>

#include <cstring>

namespace kestrel::platform {

PathInfo ExaminePath(const char* path) {
  PathInfo info;
  // FindFirstFileA reads '*' and '?' as a pattern, which a file name can
  // never hold: such a path names no single file.
  if (std::strpbrk(path, "*?") != nullptr) {
    info.kind = PathKind::kNotExaminable;
    return info;
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    info.kind = absent ? PathKind::kAbsent : PathKind::kNotExaminable;
    return info;
  }
  FindClose(search);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.kind = PathKind::kDirectory;
    return info;
  }
  info.kind = PathKind::kFile;
  info.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return info;
}

}  // namespace kestrel::platform
