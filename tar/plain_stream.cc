#include "tar/plain_stream.h"

#include "tar/kind.h"

namespace kestrel::tar {
namespace {
// Headers come in 512-byte reads; a larger buffer saves system calls.
constexpr size_t kFileBufferSize = 64 * 1024;
}

bool CPlainStream::Open(const char* path, const char* mode) {
  Close();
  path_ = path;
  file_ = std::fopen(path, mode);
  if (file_ == nullptr) return false;
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferSize);
  return true;
}

int CPlainStream::Read(void* buffer, int length) {
  if (file_ == nullptr || length < 0) return -1;
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), file_);
  if (got == 0 && std::ferror(file_)) return -1;
  return static_cast<int>(got);
}

int CPlainStream::Write(const void* buffer, int length) {
  if (file_ == nullptr || length < 0) return -1;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(length), file_));
}

int CPlainStream::Seek(int64_t offset, int whence) {
  if (file_ == nullptr) return -1;
  return fseeko(file_, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

void CPlainStream::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

int CPlainStream::Kind() const { return KIND_RAW; }

}  // namespace kestrel::tar
