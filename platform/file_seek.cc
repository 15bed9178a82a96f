/*
 * 64-bit stream positioning through fseeko and ftello, and the size of the regular file behind a
 * stream via fstat on its descriptor.
 */
#include <sys/stat.h>
#include <sys/types.h>

#include <limits>

#include "platform/file_stream.h"

namespace kestrel::platform {

bool SeekFile(std::FILE* file, int64_t offset, int origin) {
  // An offset outside off_t's range is refused rather than truncated.
  if (offset > std::numeric_limits<off_t>::max() || offset < std::numeric_limits<off_t>::min()) return false;
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

int64_t TellFile(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

int64_t RegularFileSize(std::FILE* file) {
  struct stat status;
  // Devices, pipes and directories give -1.
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<int64_t>(status.st_size);
}

}  // namespace kestrel::platform
