// Buffered files for the streams and the extraction. System calls are dear
// and archives are read and written in long runs, so every file gets a
// large buffer of its own (the C library ignores a size given without one).
#pragma once

#include <cstdio>
#include <memory>
#include <new>

#include "platform/create_new_file.h"
#include "platform/file_stream.h"

namespace kestrel::tar {

constexpr size_t kFileBufferSize = 256 * 1024;

// A file with a buffer that outlives it: declare the buffer first, so it is
// released after the file is closed.
class BufferedFile {
 public:
  bool OpenForReading(const char* path) {
    Close();
    return Adopt(platform::OpenFileForReading(path));
  }
  // A new file for writing; false when anything already holds the name.
  bool CreateNew(const char* path) {
    Close();
    return Adopt(platform::CreateNewFile(path));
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
  bool Adopt(std::FILE* file) {
    file_ = file;
    if (file_ == nullptr) return false;
    if (!buffer_) buffer_.reset(new (std::nothrow) char[kFileBufferSize]);
    if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, kFileBufferSize);
    return true;
  }

  std::unique_ptr<char[]> buffer_;
  std::FILE* file_ = nullptr;
};

}  // namespace kestrel::tar
