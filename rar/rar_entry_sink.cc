/*
 * Writes one entry's decoded bytes into a newly created file: Create closes and removes any
 * previous file first, Write counts bytes up to the ceiling, and Keep or Discard ends the file.
 */
#include "rar/rar_entry_sink.h"

#include <new>

#include "platform/create_new_file.h"
#include "platform/file_stream.h"

namespace kestrel::rar {
namespace {
constexpr size_t kBufferSize = 64 * 1024;
}  // namespace

bool EntrySink::Create(const char* path, uint64_t ceiling) {
  Discard();
  file_ = platform::CreateNewFile(path);
  if (file_ == nullptr) return false;
  // When the allocation fails, the stream keeps its own buffering.
  if (!buffer_) buffer_.reset(new (std::nothrow) char[kBufferSize]);
  if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  path_ = path;
  written_ = 0;
  ceiling_ = ceiling;
  failed_ = false;
  return true;
}

bool EntrySink::Write(const unsigned char* data, size_t size) {
  if (file_ == nullptr || failed_) return false;
  // Written never passes ceiling, so this cannot wrap. With ceiling 100, written 90 and size 30,
  // 10 bytes go out and true is returned.
  if (size > ceiling_ - written_) size = static_cast<size_t>(ceiling_ - written_);
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
    failed_ = true;
    return false;
  }
  written_ += size;
  return true;
}

bool EntrySink::Keep() {
  if (file_ == nullptr) return false;
  const bool closed = platform::CloseFile(file_);
  file_ = nullptr;
  path_ = nullptr;
  return closed && !failed_;
}

void EntrySink::Discard() {
  if (file_ == nullptr) return;
  platform::CloseFile(file_);
  file_ = nullptr;
  platform::RemoveFile(path_);
  path_ = nullptr;
}

}  // namespace kestrel::rar
