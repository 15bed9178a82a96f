#include "tar/detect_kind.h"

#include <cstring>

#include "platform/file_stream.h"

#include "tar/bzip2_stream.h"
#include "tar/compress_stream.h"
#include "tar/gzip_stream.h"
#include "tar/kind.h"
#include "tar/plain_stream.h"
#include "tar/tar_header.h"

namespace kestrel::tar {
namespace {

constexpr size_t kSniffSize = 100;
constexpr unsigned char kRpmLead[] = {0xED, 0xAB, 0xEE, 0xDB};
constexpr size_t kCpioHeaderSize = 110;
constexpr size_t kArProbeSize = 68;
constexpr size_t kArFirstEndMarker = 66;

bool IsCpio(const unsigned char* head, size_t length) {
  return length >= kCpioHeaderSize &&
         (std::memcmp(head, "070701", 6) == 0 || std::memcmp(head, "070702", 6) == 0);
}

bool IsAr(const unsigned char* head, size_t length) {
  return length >= kArProbeSize &&
         (std::memcmp(head, "!<arch>\n", 8) == 0 || std::memcmp(head, "!<bout>\n", 8) == 0) &&
         head[kArFirstEndMarker] == 0x60 && head[kArFirstEndMarker + 1] == 0x0A;
}

int TarKindFor(int stream_kind) {
  switch (stream_kind) {
    case KIND_GZIP: return KIND_TAR_GZIP;
    case KIND_COMPRESS: return KIND_TAR_COMPRESS;
    case KIND_BZIP2: return KIND_TAR_BZIP2;
    default: return KIND_TAR;
  }
}

}  // namespace

int SniffCompression(const char* path) {
  platform::FileHandle file(platform::OpenFileForReading(path));
  if (!file) return -1;
  unsigned char head[kSniffSize] = {};
  std::fread(head, 1, kSniffSize, file.get());
  if (head[0] == 0x1F) {
    if (head[1] == 0x8B) return KIND_GZIP;
    if (head[1] == 0x9D) return KIND_COMPRESS;
    return KIND_RAW;
  }
  if (std::memcmp(head, kRpmLead, sizeof kRpmLead) == 0) return KIND_GZIP;
  // The fourth byte, the block-size digit, is not looked at.
  if (std::memcmp(head, "BZh", 3) == 0 && std::memcmp(head + 4, "1AY&SY", 6) == 0) return KIND_BZIP2;
  return KIND_RAW;
}

std::unique_ptr<CPackedStream> OpenPackedStream(const char* path, const char* mode, int kind) {
  if (std::strchr(mode, 'r') != nullptr && kind == KIND_AUTO) kind = SniffCompression(path);
  std::unique_ptr<CPackedStream> stream;
  switch (kind) {
    case KIND_AUTO: case KIND_RAW: case KIND_TAR: case KIND_CPIO: case KIND_AR:
      stream = std::make_unique<CPlainStream>();
      break;
    case KIND_TAR_GZIP: case KIND_GZIP: case KIND_CPIO_GZIP: case KIND_AR_GZIP:
      stream = std::make_unique<CGzipStream>();
      break;
    case KIND_TAR_COMPRESS: case KIND_COMPRESS: case KIND_CPIO_COMPRESS: case KIND_AR_COMPRESS:
      stream = std::make_unique<CCompressStream>();
      break;
    case KIND_TAR_BZIP2: case KIND_BZIP2: case KIND_CPIO_BZIP2: case KIND_AR_BZIP2:
      stream = std::make_unique<CBzip2Stream>();
      break;
    default:
      return nullptr;
  }
  if (!stream->Open(path, mode)) return nullptr;
  return stream;
}

int DetectKind(const char* path) {
  std::unique_ptr<CPackedStream> stream = OpenPackedStream(path, "rb", KIND_AUTO);
  if (!stream) return -1;
  const int stream_kind = stream->Kind();
  unsigned char head[kTarBlockSize];
  // A failed read counts as no bytes: the file is then taken for a lone
  // compressed member, whose extraction reports the damage.
  const int got = stream->Read(head, sizeof head);
  const size_t length = got > 0 ? static_cast<size_t>(got) : 0;
  if (length >= kTarBlockSize && TarChecksumMatches(head)) return TarKindFor(stream_kind);
  if (IsCpio(head, length)) return kCpioKindBase + stream_kind;
  if (IsAr(head, length)) return kArKindBase + stream_kind;
  return stream_kind;
}

}  // namespace kestrel::tar
