// The temporary file of one entry. The library only decodes; every byte it
// delivers is written here, so no file is ever created under a name or with
// attributes taken from the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace kestrel::rar {

class EntrySink {
 public:
  EntrySink() = default;
  ~EntrySink() { Discard(); }
  EntrySink(const EntrySink&) = delete;
  EntrySink& operator=(const EntrySink&) = delete;

  static constexpr uint64_t kNoCeiling = UINT64_MAX;

  // A new empty file at path; false when anything already holds the name
  // (a file, a directory, a link), which is left as it stands. Bytes
  // written beyond ceiling are not the entry's: they are dropped uncounted.
  bool Create(const char* path, uint64_t ceiling = kNoCeiling);
  // False once any write has failed; later data is dropped.
  bool Write(const unsigned char* data, size_t size);
  // Closes the file and keeps it; false when the data did not reach it.
  bool Keep();
  // Closes the file, if open, and removes it.
  void Discard();

  uint64_t written() const { return written_; }
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  // The files' buffer, kept from one entry to the next: a stream would
  // otherwise ask the system about each new file and allocate its own.
  std::unique_ptr<char[]> buffer_;
  const char* path_ = nullptr;
  uint64_t written_ = 0;
  uint64_t ceiling_ = kNoCeiling;
  bool failed_ = false;
};

}  // namespace kestrel::rar
