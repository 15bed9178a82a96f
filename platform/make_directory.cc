#include "platform/make_directory.h"

#include <sys/stat.h>

namespace kestrel::platform {
namespace {
constexpr mode_t kDefaultDirectoryMode = 0777;  // narrowed by the umask
}

void MakeDirectory(const char* path) {
  if (path[0] == '\0') return;
  ::mkdir(path, kDefaultDirectoryMode);
}

}  // namespace kestrel::platform
