#include "zip/zip_archive_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/file_stream.h"
#include "zip/zip_record_fields.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

// Holds a whole small archive, and several of minizip's 16 KiB reads.
constexpr size_t kWindowSize = 64 * 1024;

}  // namespace

ZipArchiveFile::~ZipArchiveFile() {
  if (file_ != nullptr) platform::CloseFile(file_);
}

bool ZipArchiveFile::Open(const char* path) {
  file_ = platform::OpenFileForReading(path);
  if (file_ == nullptr) return false;
  // The window is the buffer: the C library's own would copy every byte
  // once more.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  const int64_t length = platform::RegularFileSize(file_);
  if (length < 0) return false;
  length_ = static_cast<uint64_t>(length);
  file_position_ = 0;
  return true;
}

size_t ZipArchiveFile::ReadFile(uint64_t position, void* out, size_t count) {
  if (file_ == nullptr) return 0;
  if (file_position_ != static_cast<int64_t>(position)) {
    file_position_ = -1;
    if (!platform::SeekFile(file_, static_cast<int64_t>(position), SEEK_SET)) {
      failed_ = true;
      return 0;
    }
  }
  const size_t got = std::fread(out, 1, count, file_);
  if (got < count && std::ferror(file_)) {
    failed_ = true;
    std::clearerr(file_);
    file_position_ = -1;
    return got;
  }
  file_position_ = static_cast<int64_t>(position + got);
  return got;
}

bool ZipArchiveFile::FillWindow(uint64_t position) {
  if (!window_) {
    window_.reset(new (std::nothrow) uint8_t[kWindowSize]);
    if (!window_) return false;
  }
  // A window that would run past the end ends there instead: minizip reads
  // the end records first and then steps back, and a small archive is
  // then read whole at once. Asking for no more than the file holds spares
  // the read that finds its end.
  window_position_ = length_ - position < kWindowSize ? length_ - std::min<uint64_t>(length_, kWindowSize) : position;
  window_length_ = ReadFile(window_position_, window_.get(),
                            static_cast<size_t>(std::min<uint64_t>(kWindowSize, length_ - window_position_)));
  return position - window_position_ < window_length_;
}

size_t ZipArchiveFile::ReadAbsolute(uint64_t position, void* out, size_t count) {
  auto* bytes = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count && position < length_) {
    if (window_ && position >= window_position_ && position - window_position_ < window_length_) {
      const size_t at = static_cast<size_t>(position - window_position_);
      const size_t taken = std::min(count - done, window_length_ - at);
      std::memcpy(bytes + done, window_.get() + at, taken);
      done += taken;
      position += taken;
    } else if (count - done >= kWindowSize) {
      const size_t got = ReadFile(position, bytes + done, count - done);
      done += got;
      break;
    } else if (!FillWindow(position)) {
      if (!window_) {
        const size_t got = ReadFile(position, bytes + done, count - done);
        done += got;
      }
      break;
    }
  }
  return done;
}

int ZipArchiveFile::PrepareOnce() {
  if (prepare_status_ == kNotPrepared) {
    if (file_ == nullptr) {
      prepare_status_ = ZIP_STATUS_IO_ERROR;
    } else {
      prepare_status_ = FindArchiveStart() ? ZIP_STATUS_OK : ZIP_STATUS_BAD_ZIP;
    }
  }
  return prepare_status_;
}

bool ZipArchiveFile::ReadAllAbsolute(uint64_t position, void* out, size_t count) {
  if (position > length_ || count > length_ - position) return false;
  return ReadAbsolute(position, out, count) == count;
}

bool ZipArchiveFile::ReadAt(uint64_t offset, void* out, size_t count) {
  return offset <= length_ - start_ && ReadAllAbsolute(start_ + offset, out, count);
}

bool ZipArchiveFile::SeekTo(uint64_t offset) {
  if (offset > length_ - start_) return false;
  next_read_ = start_ + offset;
  return true;
}

size_t ZipArchiveFile::Read(void* out, size_t count) {
  const size_t got = ReadAbsolute(next_read_, out, count);
  next_read_ += got;
  return got;
}

// The end record is the last one in the file's final 64 KiB and 22 bytes
// (it may be followed by a comment). A ZIP64 locator right before it names
// the ZIP64 end record. The central directory ends where the end record
// that describes it begins, so whatever lies before the recorded offsets
// is a prefix.
bool ZipArchiveFile::FindArchiveStart() {
  const size_t tail_length = static_cast<size_t>(std::min<uint64_t>(length_, kEndRecordSize + kMaxCommentLength));
  if (tail_length < kEndRecordSize) return false;
  const uint64_t tail_position = length_ - tail_length;
  std::vector<uint8_t> tail(tail_length);
  if (!ReadAllAbsolute(tail_position, tail.data(), tail_length)) return false;
  size_t at = tail_length - kEndRecordSize;
  while (Field32(&tail[at]) != kEndRecordSignature) {
    if (at == 0) return false;
    --at;
  }

  uint64_t end_record = tail_position + at;
  uint64_t directory_size = Field32(&tail[at + kEndDirectorySizeAt]);
  uint64_t directory_offset = Field32(&tail[at + kEndDirectoryOffsetAt]);
  uint8_t locator[kZip64LocatorSize];
  if (end_record >= kZip64LocatorSize && ReadAllAbsolute(end_record - kZip64LocatorSize, locator, sizeof locator) &&
      Field32(locator) == kZip64LocatorSignature) {
    uint8_t record[kZip64EndRecordSize];
    end_record = Field64(locator + kZip64LocatorEndRecordAt);
    if (!ReadAllAbsolute(end_record, record, sizeof record) || Field32(record) != kZip64EndRecordSignature) {
      return false;
    }
    directory_size = Field64(record + kZip64EndDirectorySizeAt);
    directory_offset = Field64(record + kZip64EndDirectoryOffsetAt);
  }
  if (directory_offset > end_record || directory_size > end_record - directory_offset) return false;
  start_ = end_record - directory_offset - directory_size;
  return true;
}

}  // namespace kestrel::zip
