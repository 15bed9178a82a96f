/*
 * Only the read-only attribute has an effect: it clears every write-permission bit and leaves the
 * other bits alone.
 */
#include "platform/dos_attributes.h"

#include <sys/stat.h>

namespace kestrel::platform {

bool ApplyDosAttributes(const char* path, unsigned attributes) {
  if ((attributes & kDosAttributeReadOnly) == 0) return true;
  struct stat status {};
  if (stat(path, &status) != 0) return false;
  const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  return chmod(path, status.st_mode & 07777 & ~writable) == 0;
}

}  // namespace kestrel::platform
