#include "tar/gzip_stream.h"

#include <cstdio>

#include "codec/gzip_decoder.h"
#include "platform/file_stream.h"
#include "tar/kind.h"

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

CGzipStream::CGzipStream() : CDecoderStream(".gz", KIND_GZIP) {}

bool CGzipStream::Open(const char* path, const char* mode) {
  if (!CDecoderStream::Open(path, mode)) return false;
  if (ParseHeader()) return true;
  Close();
  return false;
}

std::unique_ptr<codec::StreamDecoder> CGzipStream::MakeDecoder() const { return codec::MakeGzipDecoder(); }

size_t CGzipStream::SignatureLength() const { return 2; }

bool CGzipStream::FollowingStreamStarts(const unsigned char* head) const {
  return head[0] == kMagic1 && head[1] == kMagic2;
}

bool CGzipStream::ParseHeader() {
  platform::FileHandle file(platform::OpenFileForReading(path_.c_str()));
  if (!file || !platform::SeekFile(file.get(), StartOffset(), SEEK_SET)) return false;
  std::FILE* in = file.get();
  if (std::fgetc(in) != kMagic1 || std::fgetc(in) != kMagic2) return false;
  const int method = std::fgetc(in);
  const int flags = std::fgetc(in);
  if (method == EOF || flags == EOF) return false;
  if (flags & kFlagsNotParsed) return true;

  bool at_end = false;
  const uint32_t header_time = ReadLittleEndian(in, 4, &at_end);
  member_time_ = static_cast<int32_t>(header_time) < 0 ? 0 : static_cast<int32_t>(header_time);
  const int extra_flags = std::fgetc(in);
  const int os = std::fgetc(in);
  if (extra_flags == EOF || os == EOF) at_end = true;
  if (!at_end && (flags & kFlagExtra)) {
    const uint32_t extra_length = ReadLittleEndian(in, 2, &at_end);
    if (!at_end && extra_length > 0 && extra_length < kMaxExtraLength) {
      for (uint32_t i = 0; i < extra_length && !at_end; ++i) at_end = std::fgetc(in) == EOF;
    }
  }
  if (!at_end && (flags & kFlagName)) member_name_ = ReadZeroTerminated(in, &at_end);
  if (!at_end && (flags & kFlagComment)) ReadZeroTerminated(in, &at_end);

  uint32_t trailer_size = 0xFFFFFFFFu;
  if (!at_end && platform::SeekFile(in, -kTrailerSizeBytes, SEEK_END)) {
    trailer_size = ReadLittleEndian(in, kTrailerSizeBytes, &at_end);
  }
  member_size_ = trailer_size;
  return true;
}

}  // namespace kestrel::tar
