#include "zip/zip_archive_file.h"

#include <algorithm>
#include <vector>

#include "platform/file_stream.h"
#include "zip/zip_record_fields.h"
#include "zip/zip_status.h"

namespace kestrel::zip {

ZipArchiveFile::~ZipArchiveFile() {
  if (file_ != nullptr) platform::CloseFile(file_);
}

bool ZipArchiveFile::Open(const char* path) {
  file_ = platform::OpenFileForReading(path);
  return file_ != nullptr;
}

int ZipArchiveFile::PrepareOnce() {
  if (prepare_status_ == kNotPrepared) prepare_status_ = Prepare();
  return prepare_status_;
}

int ZipArchiveFile::Prepare() {
  if (file_ == nullptr || !platform::SeekFile(file_, 0, SEEK_END)) return ZIP_STATUS_IO_ERROR;
  const int64_t length = platform::TellFile(file_);
  if (length < 0) return ZIP_STATUS_IO_ERROR;
  length_ = static_cast<uint64_t>(length);
  return FindArchiveStart() ? ZIP_STATUS_OK : ZIP_STATUS_BAD_ZIP;
}

bool ZipArchiveFile::ReadAbsolute(uint64_t position, void* out, size_t count) {
  if (position > length_ || count > length_ - position) return false;
  return platform::SeekFile(file_, static_cast<int64_t>(position), SEEK_SET) &&
         std::fread(out, 1, count, file_) == count;
}

bool ZipArchiveFile::ReadAt(uint64_t offset, void* out, size_t count) {
  return offset <= length_ - start_ && ReadAbsolute(start_ + offset, out, count);
}

bool ZipArchiveFile::SeekTo(uint64_t offset) {
  return offset <= length_ - start_ && platform::SeekFile(file_, static_cast<int64_t>(start_ + offset), SEEK_SET);
}

size_t ZipArchiveFile::Read(void* out, size_t count) { return std::fread(out, 1, count, file_); }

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
  if (!ReadAbsolute(tail_position, tail.data(), tail_length)) return false;
  size_t at = tail_length - kEndRecordSize;
  while (Field32(&tail[at]) != kEndRecordSignature) {
    if (at == 0) return false;
    --at;
  }

  uint64_t end_record = tail_position + at;
  uint64_t directory_size = Field32(&tail[at + kEndDirectorySizeAt]);
  uint64_t directory_offset = Field32(&tail[at + kEndDirectoryOffsetAt]);
  uint8_t locator[kZip64LocatorSize];
  if (end_record >= kZip64LocatorSize && ReadAbsolute(end_record - kZip64LocatorSize, locator, sizeof locator) &&
      Field32(locator) == kZip64LocatorSignature) {
    uint8_t record[kZip64EndRecordSize];
    end_record = Field64(locator + kZip64LocatorEndRecordAt);
    if (!ReadAbsolute(end_record, record, sizeof record) || Field32(record) != kZip64EndRecordSignature) {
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
