/*
 * Classifies what stands at a path using stat, which follows links, and gives the size only for a
 * file.
 */
#include "platform/file_examine.h"

#include <sys/stat.h>

#include <cerrno>

namespace kestrel::platform {

PathInfo ExaminePath(const char* path) {
  struct stat status {};
  PathInfo info;
  if (stat(path, &status) != 0) {
    // A missing name or a non-directory prefix counts as absent; other errors, such as no
    // permission, count as not examinable.
    info.kind = (errno == ENOENT || errno == ENOTDIR) ? PathKind::kAbsent : PathKind::kNotExaminable;
    return info;
  }
  if (S_ISDIR(status.st_mode)) {
    info.kind = PathKind::kDirectory;
    return info;
  }
  // Anything but a directory counts as a file, devices and FIFOs included.
  info.kind = PathKind::kFile;
  info.size = static_cast<uint64_t>(status.st_size);
  return info;
}

}  // namespace kestrel::platform
