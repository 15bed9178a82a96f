#include "tar/gzip_stream.h"

#include <cstdio>
#include <string>

#include "codec/gzip_decoder.h"
#include "platform/file_stream.h"
#include "tar/file_handle.h"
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
constexpr size_t kTrailerSizeBytes = 4;

// The bytes of a gzip header: from the decoder's first input, or from the
// file itself. Next gives EOF past the end.
class WindowBytes {
 public:
  WindowBytes(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}
  int Next() {
    if (at_ == size_) {
      ran_out_ = true;
      return EOF;
    }
    return bytes_[at_++];
  }
  bool ran_out() const { return ran_out_; }

 private:
  const unsigned char* bytes_;
  size_t size_;
  size_t at_ = 0;
  bool ran_out_ = false;
};

class FileBytes {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {}
  int Next() { return std::fgetc(file_); }

 private:
  std::FILE* file_;
};

// Little-endian number of count bytes; a byte read at the end counts as all
// bits set.
template <typename Bytes>
uint32_t ReadLittleEndian(Bytes& in, int count, bool* at_end) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    int c = in.Next();
    if (c == EOF) {
      *at_end = true;
      c = 0xFF;
    }
    value |= static_cast<uint32_t>(c) << (8 * i);
  }
  return value;
}

// Bytes up to a zero byte or the end.
template <typename Bytes>
std::string ReadZeroTerminated(Bytes& in, bool* at_end) {
  std::string text;
  for (;;) {
    const int c = in.Next();
    if (c == EOF) {
      *at_end = true;
      return text;
    }
    if (c == 0) return text;
    text.push_back(static_cast<char>(c));
  }
}

// What the first member's header says.
struct HeaderFacts {
  bool parsed = false;   // false: the flags stop the parse (header CRC, reserved bits)
  bool at_end = false;   // the bytes ended inside the header
  int32_t time = 0;
  std::string name;
};

// False when the bytes do not start a gzip member.
template <typename Bytes>
bool ParseFirstHeader(Bytes& in, HeaderFacts* facts) {
  if (in.Next() != kMagic1 || in.Next() != kMagic2) return false;
  const int method = in.Next();
  const int flags = in.Next();
  if (method == EOF || flags == EOF) return false;
  if (flags & kFlagsNotParsed) return true;
  facts->parsed = true;
  bool& at_end = facts->at_end;
  const uint32_t header_time = ReadLittleEndian(in, 4, &at_end);
  facts->time = static_cast<int32_t>(header_time) < 0 ? 0 : static_cast<int32_t>(header_time);
  const int extra_flags = in.Next();
  const int os = in.Next();
  if (extra_flags == EOF || os == EOF) at_end = true;
  if (!at_end && (flags & kFlagExtra)) {
    const uint32_t extra_length = ReadLittleEndian(in, 2, &at_end);
    if (!at_end && extra_length > 0 && extra_length < kMaxExtraLength) {
      for (uint32_t i = 0; i < extra_length && !at_end; ++i) at_end = in.Next() == EOF;
    }
  }
  if (!at_end && (flags & kFlagName)) facts->name = ReadZeroTerminated(in, &at_end);
  if (!at_end && (flags & kFlagComment)) ReadZeroTerminated(in, &at_end);
  return true;
}

uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

CGzipStream::CGzipStream() : CDecoderStream(".gz", KIND_GZIP) {}

bool CGzipStream::Open(const char* path, const char* mode) {
  if (!CDecoderStream::Open(path, mode)) return false;
  if (ParseHeader()) return true;
  Close();
  return false;
}

bool CGzipStream::OpenWithContents(const char* path, std::vector<unsigned char>&& contents) {
  if (!CDecoderStream::OpenWithContents(path, std::move(contents))) return false;
  if (ParseHeader()) return true;
  Close();
  return false;
}

std::unique_ptr<codec::StreamDecoder> CGzipStream::MakeDecoder() const { return codec::MakeGzipDecoder(); }

size_t CGzipStream::SignatureLength() const { return 2; }

bool CGzipStream::FollowingStreamStarts(const unsigned char* head) const {
  return head[0] == kMagic1 && head[1] == kMagic2;
}

// From the decoder's first input, which holds the whole header unless the
// header is longer than that input (or the file); only then is the file
// opened once more for it.
bool CGzipStream::ParseHeader() {
  size_t available = 0;
  bool whole_file = false;
  const unsigned char* head = Peek(&available, &whole_file);
  WindowBytes window(head, available);
  HeaderFacts facts;
  bool gzip = ParseFirstHeader(window, &facts);
  if (window.ran_out() && !whole_file) {
    platform::FileHandle file(platform::OpenFileForReading(path_.c_str()));
    if (!file || !platform::SeekFile(file.get(), StartOffset(), SEEK_SET)) return false;
    FileBytes from_file(file.get());
    facts = HeaderFacts();
    gzip = ParseFirstHeader(from_file, &facts);
  }
  if (!gzip) return false;
  if (!facts.parsed) return true;
  member_time_ = facts.time;
  if (!facts.name.empty()) member_name_ = facts.name;

  // The file's last four bytes: the last member's size.
  uint32_t trailer_size = 0xFFFFFFFFu;
  unsigned char tail[kTrailerSizeBytes];
  if (!facts.at_end) {
    if (whole_file && available >= kTrailerSizeBytes) {
      trailer_size = LittleEndian32(head + available - kTrailerSizeBytes);
    } else if (!whole_file && ReadFileTail(tail, kTrailerSizeBytes)) {
      trailer_size = LittleEndian32(tail);
    }
  }
  member_size_ = trailer_size;
  return true;
}

}  // namespace kestrel::tar
