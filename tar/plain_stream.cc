#include "tar/plain_stream.h"

#include "tar/kind.h"

namespace kestrel::tar {
bool CPlainStream::Open(const char* path, const char* mode) {
  Close();
  path_ = path;
  if (!file_.Open(path, mode)) return false;
  return true;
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
  return fseeko(file_.get(), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

void CPlainStream::Close() {
  file_.Close();
}

int CPlainStream::Kind() const { return KIND_RAW; }

}  // namespace kestrel::tar
