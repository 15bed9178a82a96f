// The runtime library's directory creation, as on POSIX systems.
#include "platform/make_directory.h"

#include <direct.h>

namespace kestrel::platform {

void MakeDirectory(const char* path) {
  if (path[0] == '\0') return;
  _mkdir(path);
}

}  // namespace kestrel::platform
