#include "platform/create_new_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrel::platform {
namespace {
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as fopen does
}

std::FILE* CreateNewFile(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace kestrel::platform
