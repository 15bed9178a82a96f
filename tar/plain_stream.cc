#include "tar/plain_stream.h"

#include <cstring>

#include "platform/file_stream.h"
#include "tar/kind.h"

namespace kestrel::tar {
bool CPlainStream::Open(const char* path, const char* mode) {
  Close();
  path_ = path;
  // Archives are read only.
  if (std::strchr(mode, 'r') == nullptr) return false;
  return file_.OpenForReading(path);
}

int CPlainStream::Read(void* buffer, int length) {
  if (file_.get() == nullptr || length < 0) return -1;
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), file_.get());
  if (got == 0 && std::ferror(file_.get())) return -1;
  return static_cast<int>(got);
}

int CPlainStream::Write(const void* buffer, int length) {
  if (file_.get() == nullptr || length < 0) return -1;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(length), file_.get()));
}

int CPlainStream::Seek(int64_t offset, int whence) {
  if (file_.get() == nullptr) return -1;
  return platform::SeekFile(file_.get(), offset, whence) ? 0 : -1;
}

void CPlainStream::Close() {
  file_.Close();
}

int CPlainStream::Kind() const { return KIND_RAW; }

}  // namespace kestrel::tar
