#include "platform/exclusive_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel::platform {

bool CanOpenExclusively(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // Windows refuses write access to a read-only file, even to its owner.
  if ((status.st_mode & S_IWUSR) == 0) return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A write lease is granted only while nobody else has the file open.
  bool exclusive = true;
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN || errno == EBUSY) {
    exclusive = false;
  }
  close(fd);
  return exclusive;
}

}  // namespace kestrel::platform
