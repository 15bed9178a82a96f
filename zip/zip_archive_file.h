// The one open of a ZIP archive: minizip reads it through the file
// functions of zip_minizip_io.h, and our own reader reads it for the
// entries whose place minizip does not read right (ZIP64 sizes and
// offsets). Reads are served from a window of the file held in memory, so
// that the many small reads and seeks of a walk cost no system call while
// they stay inside it: a small archive is read once.
//
// Offsets recorded in a ZIP count from where the archive starts, which
// lies behind any prefix the file carries (a self-extractor's stub); this
// class finds that start from the end records, as minizip does, and reads
// at recorded offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace kestrel::zip {

class ZipArchiveFile {
 public:
  ZipArchiveFile() = default;
  ~ZipArchiveFile();
  ZipArchiveFile(const ZipArchiveFile&) = delete;
  ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

  // Opens the file for reading and measures it; nothing is read yet. False
  // when it cannot be opened or measured.
  bool Open(const char* path);
  uint64_t length() const { return length_; }
  // A read of the file failed (as opposed to ending).
  bool failed() const { return failed_; }

  // Up to count bytes at a position counted from the file's first byte:
  // fewer only at the end of the file or on a read failure.
  size_t ReadAbsolute(uint64_t position, void* out, size_t count);

  // Makes the file ready for reads at recorded offsets: at the first call
  // only, finds the archive's start. Every call returns the first call's
  // ZIP status: ZIP_STATUS_OK, ZIP_STATUS_IO_ERROR when the file cannot be
  // read, ZIP_STATUS_BAD_ZIP when its end records do not place the archive.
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
  bool ReadAllAbsolute(uint64_t position, void* out, size_t count);
  // Reads straight from the file into out, past the window.
  size_t ReadFile(uint64_t position, void* out, size_t count);
  bool FillWindow(uint64_t position);
  bool FindArchiveStart();

  static constexpr int kNotPrepared = 1;
  int prepare_status_ = kNotPrepared;
  std::FILE* file_ = nullptr;
  uint64_t length_ = 0;
  uint64_t start_ = 0;            // where recorded offset 0 lies in the file
  uint64_t next_read_ = 0;        // where Read goes on
  int64_t file_position_ = -1;    // where the system's file stands; -1 unknown
  bool failed_ = false;
  std::unique_ptr<uint8_t[]> window_;  // made at the first read, never cleared
  uint64_t window_position_ = 0;
  size_t window_length_ = 0;
};

}  // namespace kestrel::zip
