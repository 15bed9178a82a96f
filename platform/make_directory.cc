#include "platform/make_directory.h"

#include <sys/stat.h>

namespace kestrel::platform {

namespace {
constexpr mode_t kDefaultDirectoryMode = 0777;  // narrowed by the umask
}

bool IsDirectorySeparator(char c) { return c == '/'; }

const char* LastDirectorySeparator(const char* path, size_t length) {
  for (size_t i = length; i > 0; --i) {
    if (IsDirectorySeparator(path[i - 1])) return path + i - 1;
  }
  return nullptr;
}

void MakeDirectory(const char* path) {
  if (path[0] == '\0') return;
  ::mkdir(path, kDefaultDirectoryMode);
}

}  // namespace kestrel::platform
