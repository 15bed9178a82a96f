/*
 * A file is identified by stat's device and inode numbers; stat follows links, so a link and its
 * target compare equal.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace kestrel::platform {

bool GetFileIdentity(const char* path, FileIdentity* identity) {
  struct stat info {};
  if (stat(path, &info) != 0) return false;
  identity->device = static_cast<uint64_t>(info.st_dev);
  identity->file = static_cast<uint64_t>(info.st_ino);
  return true;
}

}  // namespace kestrel::platform
