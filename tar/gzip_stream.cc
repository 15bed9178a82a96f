#include "tar/gzip_stream.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/descriptor.h"
#include "platform/file_examine.h"
#include "platform/file_stream.h"
#include "tar/file_handle.h"
#include "tar/kind.h"
#include "tar/rpm_payload.h"

namespace kestrel::tar {
namespace {

constexpr int kMagic1 = 0x1F;
constexpr int kMagic2 = 0x8B;
constexpr int kFlagExtra = 0x04;
constexpr int kFlagName = 0x08;
constexpr int kFlagComment = 0x10;
// The header CRC or a reserved bit: such a header is not parsed further.
constexpr int kFlagsNotParsed = 0xE2;
constexpr unsigned kMaxExtraLength = 10000;
constexpr int kTrailerSizeBytes = 4;

// Little-endian number of count bytes; a byte read at the end of the file
// counts as all bits set.
uint32_t ReadLittleEndian(std::FILE* file, int count, bool* at_end) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    int c = std::fgetc(file);
    if (c == EOF) {
      *at_end = true;
      c = 0xFF;
    }
    value |= static_cast<uint32_t>(c) << (8 * i);
  }
  return value;
}

// Bytes up to a zero byte or the end of the file.
std::string ReadZeroTerminated(std::FILE* file, bool* at_end) {
  std::string text;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) {
      *at_end = true;
      return text;
    }
    if (c == 0) return text;
    text.push_back(static_cast<char>(c));
  }
}

}  // namespace

bool CGzipStream::Open(const char* path, const char* mode) {
  Close();
  path_ = path;
  if (std::strchr(mode, 'r') == nullptr) return false;
  int64_t offset = RpmPayloadOffset(path);
  if (offset == -1) offset = 0;

  const int descriptor = platform::OpenDescriptorForReading(path);
  if (descriptor == platform::kNoDescriptor) return false;
  if (!platform::SeekDescriptor(descriptor, offset)) {
    platform::CloseDescriptor(descriptor);
    return false;
  }
  handle_ = gzdopen(descriptor, mode);
  if (handle_ == nullptr) {
    platform::CloseDescriptor(descriptor);
    return false;
  }
  position_ = 0;
  // zlib's buffers, sized by the packed file: a small one is opened often.
  gzbuffer(handle_, static_cast<unsigned>(FileBufferSizeFor(platform::ExaminePath(path).size)));
  if (!ParseHeader(offset)) {
    Close();
    return false;
  }
  return true;
}

bool CGzipStream::ParseHeader(int64_t offset) {
  platform::FileHandle file(platform::OpenFileForReading(path_.c_str()));
  if (!file || !platform::SeekFile(file.get(), offset, SEEK_SET)) return false;
  std::FILE* in = file.get();
  if (std::fgetc(in) != kMagic1 || std::fgetc(in) != kMagic2) return false;
  method_ = std::fgetc(in);
  if (method_ == EOF) return false;
  flags_ = std::fgetc(in);
  if (flags_ == EOF) return false;
  if (flags_ & kFlagsNotParsed) return true;

  bool at_end = false;
  header_time_ = ReadLittleEndian(in, 4, &at_end);
  member_time_ = static_cast<int32_t>(header_time_) < 0 ? 0 : static_cast<int32_t>(header_time_);
  extra_flags_ = std::fgetc(in);
  os_ = std::fgetc(in);
  if (extra_flags_ == EOF || os_ == EOF) at_end = true;
  if (!at_end && (flags_ & kFlagExtra)) {
    const uint32_t extra_length = ReadLittleEndian(in, 2, &at_end);
    if (!at_end && extra_length > 0 && extra_length < kMaxExtraLength) {
      for (uint32_t i = 0; i < extra_length && !at_end; ++i) at_end = std::fgetc(in) == EOF;
    }
  }
  if (!at_end && (flags_ & kFlagName)) {
    stored_name_ = ReadZeroTerminated(in, &at_end);
    member_name_ = stored_name_;
  }
  if (!at_end && (flags_ & kFlagComment)) stored_comment_ = ReadZeroTerminated(in, &at_end);

  uint32_t trailer_size = 0xFFFFFFFFu;
  if (!at_end && platform::SeekFile(in, -kTrailerSizeBytes, SEEK_END)) {
    trailer_size = ReadLittleEndian(in, kTrailerSizeBytes, &at_end);
  }
  member_size_ = trailer_size;
  return true;
}

int CGzipStream::Read(void* buffer, int length) {
  if (handle_ == nullptr || length < 0) return -1;
  const int got = gzread(handle_, buffer, static_cast<unsigned>(length));
  if (got > 0) position_ += got;
  if (got < 0 || got == length) return got;
  // zlib delivers the bytes before a cut as if the data had ended; only its
  // error state tells a stream that stopped early. Like a data error, the
  // cut fails the whole read.
  int error = Z_OK;
  gzerror(handle_, &error);
  return error == Z_OK ? got : -1;
}

int CGzipStream::Write(const void*, int) { return -1; }

// zlib counts positions in a z_off_t, which is 32 bits wide on some
// systems; a move to a position beyond its range reads and discards
// instead, so that no position is ever cut.
int CGzipStream::Seek(int64_t offset, int whence) {
  if (handle_ == nullptr || whence != SEEK_CUR || offset < 0) return -1;
  if (offset > std::numeric_limits<z_off_t>::max() - position_) return CPackedStream::Seek(offset, whence);
  if (gzseek(handle_, static_cast<z_off_t>(offset), SEEK_CUR) == -1) return -1;
  position_ += offset;
  return 0;
}

void CGzipStream::Close() {
  if (handle_ != nullptr) gzclose(handle_);
  handle_ = nullptr;
}

int CGzipStream::Kind() const { return KIND_GZIP; }

}  // namespace kestrel::tar
