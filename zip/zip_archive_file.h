// Our own read-only access to a ZIP archive, for the entries whose place
// minizip does not read right (ZIP64 sizes and offsets). Offsets recorded
// in a ZIP count from where the archive starts, which lies behind any
// prefix the file carries (a self-extractor's stub); this class finds that
// start from the end records, as minizip does, and reads at recorded
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kestrel::zip {

class ZipArchiveFile {
 public:
  ZipArchiveFile() = default;
  ~ZipArchiveFile();
  ZipArchiveFile(const ZipArchiveFile&) = delete;
  ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

  // Opens the file for reading; nothing is read yet. False when it cannot
  // be opened.
  bool Open(const char* path);

  // Makes the file ready for reads at recorded offsets: at the first call
  // only, measures it and finds the archive's start. Every call returns the
  // first call's ZIP status: ZIP_STATUS_OK, ZIP_STATUS_IO_ERROR when the
  // file cannot be read, ZIP_STATUS_BAD_ZIP when its end records do not
  // place the archive.
  int PrepareOnce();

  // Reads count bytes at a recorded offset. False when they are not all
  // in the file.
  bool ReadAt(uint64_t offset, void* out, size_t count);

  // Positions Read at a recorded offset; false when it lies past the end.
  bool SeekTo(uint64_t offset);
  // Up to count bytes from there on: fewer only at the end of the file or
  // on a read failure.
  size_t Read(void* out, size_t count);

 private:
  int Prepare();
  bool ReadAbsolute(uint64_t position, void* out, size_t count);
  bool FindArchiveStart();

  static constexpr int kNotPrepared = 1;
  int prepare_status_ = kNotPrepared;
  std::FILE* file_ = nullptr;
  uint64_t length_ = 0;
  uint64_t start_ = 0;  // where recorded offset 0 lies in the file
};

}  // namespace kestrel::zip
