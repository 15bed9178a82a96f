/*
 * Opens, closes and removes stdio files, and skips bytes by reading them into a stack buffer.
 */
#include "platform/file_stream.h"

#include <algorithm>

namespace kestrel::platform {

void FileCloser::operator()(std::FILE* file) const { std::fclose(file); }

std::FILE* OpenFileForReading(const char* path) { return std::fopen(path, "rb"); }

bool CloseFile(std::FILE* file) { return std::fclose(file) == 0; }

bool RemoveFile(const char* path) { return std::remove(path) == 0; }

int64_t DiscardBytes(std::FILE* file, int64_t count) {
  constexpr size_t kChunk = 4096;
  char discard[kChunk];
  int64_t done = 0;
  // A count of zero or less reads nothing and returns 0. A short read means end of file or an
  // error and ends the loop. Example: a count of 10000 reads 4096, then 4096, then 1808.
  while (done < count) {
    const size_t step = static_cast<size_t>(std::min<int64_t>(count - done, kChunk));
    const size_t got = std::fread(discard, 1, step, file);
    done += static_cast<int64_t>(got);
    if (got < step) break;
  }
  return done;
}

}  // namespace kestrel::platform
