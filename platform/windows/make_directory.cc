#include "platform/make_directory.h"

#include <windows.h>

#include "platform/path_separator.h"

namespace kestrel::platform {

// Windows paths separate directories with either slash.
bool IsDirectorySeparator(char c) { return IsPathSeparator(c); }

const char* LastDirectorySeparator(const char* path, size_t length) { return LastPathSeparator(path, length); }

void MakeDirectory(const char* path) {
  if (path[0] == '\0') return;
  CreateDirectoryA(path, nullptr);
}

}  // namespace kestrel::platform
