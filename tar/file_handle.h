// Buffered files for the streams and the extraction. System calls are dear
// and archives are read and written in long runs, so every file gets a
// large buffer of its own (the C library ignores a size given without one).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/create_new_file.h"
#include "platform/file_stream.h"

namespace kestrel::tar {

constexpr size_t kFileBufferSize = 256 * 1024;

// A buffer for a file of bytes bytes: no larger than the file, since small
// archives are many and a large buffer costs its allocation on every open.
inline size_t FileBufferSizeFor(uint64_t bytes) {
  constexpr uint64_t kLeastFileBufferSize = 4096;
  return static_cast<size_t>(std::clamp<uint64_t>(bytes, kLeastFileBufferSize, kFileBufferSize));
}

// A file with a buffer that outlives it: declare the buffer first, so it is
// released after the file is closed.
class BufferedFile {
 public:
  // A buffer of at most the file's own size.
  bool OpenForReading(const char* path) {
    Close();
    std::FILE* file = platform::OpenFileForReading(path);
    size_ = file != nullptr ? static_cast<uint64_t>(std::max<int64_t>(platform::RegularFileSize(file), 0)) : 0;
    return Adopt(file, FileBufferSizeFor(size_));
  }
  // The size the file had when it was opened for reading.
  uint64_t size() const { return size_; }
  // A new file for writing, of about expected_size bytes; false when
  // anything already holds the name.
  bool CreateNew(const char* path, uint64_t expected_size = kFileBufferSize) {
    Close();
    return Adopt(platform::CreateNewFile(path), FileBufferSizeFor(expected_size));
  }
  // The same without a buffer, for a writer whose pieces are large already.
  bool CreateNewUnbuffered(const char* path) {
    Close();
    file_ = platform::CreateNewFile(path);
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
    return file_ != nullptr;
  }
  // False when buffered data could not be written.
  bool Close() {
    if (file_ == nullptr) return true;
    std::FILE* file = file_;
    file_ = nullptr;
    return platform::CloseFile(file);
  }
  ~BufferedFile() { Close(); }
  std::FILE* get() const { return file_; }

 private:
  bool Adopt(std::FILE* file, size_t buffer_size) {
    file_ = file;
    if (file_ == nullptr) return false;
    if (buffer_size_ < buffer_size) {
      buffer_.reset(new (std::nothrow) char[buffer_size]);
      buffer_size_ = buffer_ ? buffer_size : 0;
    }
    if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, buffer_size_);
    return true;
  }

  std::unique_ptr<char[]> buffer_;
  size_t buffer_size_ = 0;
  uint64_t size_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace kestrel::tar
