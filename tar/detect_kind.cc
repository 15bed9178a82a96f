#include "tar/detect_kind.h"

#include <cstring>

#include "platform/file_stream.h"

#include "tar/bzip2_stream.h"
#include "tar/compress_stream.h"
#include "tar/cpio_header.h"
#include "tar/gzip_stream.h"
#include "tar/kind.h"
#include "tar/lzma_stream.h"
#include "tar/plain_stream.h"
#include "tar/rpm_payload.h"
#include "tar/tar_header.h"
#include "tar/xz_stream.h"
#include "tar/zstd_stream.h"

namespace kestrel::tar {
namespace {

constexpr size_t kSniffSize = 100;
constexpr unsigned char kRpmLead[] = {0xED, 0xAB, 0xEE, 0xDB};
constexpr size_t kArProbeSize = 68;
constexpr size_t kArFirstEndMarker = 66;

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
    case KIND_XZ: case KIND_LZMA: case KIND_ZSTD: return kLaterTarKindBase + stream_kind;
    default: return KIND_TAR;
  }
}

// The compression of the bytes at head[0..kSniffSize), which is zero
// filled behind the file's end; KIND_RAW when none is recognised.
int CompressionAt(const unsigned char* head) {
  if (head[0] == 0x1F) {
    if (head[1] == 0x8B) return KIND_GZIP;
    if (head[1] == 0x9D) return KIND_COMPRESS;
    return KIND_RAW;
  }
  // The fourth byte, the block-size digit, is not looked at.
  if (std::memcmp(head, "BZh", 3) == 0 && std::memcmp(head + 4, "1AY&SY", 6) == 0) return KIND_BZIP2;
  if (std::memcmp(head, kXzMagic, sizeof kXzMagic) == 0) return KIND_XZ;
  if (StartsZstdFrame(head)) return KIND_ZSTD;
  if (LooksLikeLzmaHeader(head)) return KIND_LZMA;
  return KIND_RAW;
}

// An RPM package's payload compression, from the payload's own first
// bytes. A payload of no kind read here (or a package whose headers do not
// read) is handed to the gzip stream, which refuses it.
int RpmPayloadCompression(const char* path) {
  const int64_t offset = RpmPayloadOffset(path);
  platform::FileHandle file(platform::OpenFileForReading(path));
  unsigned char head[kSniffSize] = {};
  if (offset <= 0 || !file || !platform::SeekFile(file.get(), offset, SEEK_SET)) return KIND_GZIP;
  std::fread(head, 1, kSniffSize, file.get());
  switch (const int kind = CompressionAt(head)) {
    case KIND_BZIP2: case KIND_XZ: case KIND_LZMA: case KIND_ZSTD: return kind;
    default: return KIND_GZIP;
  }
}

// The stream for an archive kind's compression; null for no such kind.
std::unique_ptr<CPackedStream> NewPackedStream(int kind) {
  switch (CompressionOf(kind)) {
    case KIND_RAW: return std::make_unique<CPlainStream>();
    case KIND_GZIP: return std::make_unique<CGzipStream>();
    case KIND_COMPRESS: return std::make_unique<CCompressStream>();
    case KIND_BZIP2: return std::make_unique<CBzip2Stream>();
    case KIND_XZ: return std::make_unique<CXzStream>();
    case KIND_LZMA: return std::make_unique<CLzmaStream>();
    case KIND_ZSTD: return std::make_unique<CZstdStream>();
    default: return nullptr;
  }
}

// The compression of the file plain reads, from its first bytes, which
// plain then delivers again.
int SniffCompression(CPlainStream& plain, const char* path) {
  unsigned char head[kSniffSize] = {};
  const int got = plain.Read(head, kSniffSize);
  if (got < 0) return -1;
  plain.Unread(head, static_cast<size_t>(got));
  if (head[0] != 0x1F && std::memcmp(head, kRpmLead, sizeof kRpmLead) == 0) return RpmPayloadCompression(path);
  return CompressionAt(head);
}

}  // namespace

int SniffCompression(const char* path) {
  CPlainStream plain;
  if (!plain.Open(path, "rb")) return -1;
  return SniffCompression(plain, path);
}

std::unique_ptr<CPackedStream> OpenPackedStream(const char* path, const char* mode, int kind) {
  if (std::strchr(mode, 'r') != nullptr && kind == KIND_AUTO) {
    // One open serves the sniff and, for an uncompressed file, the reading.
    auto plain = std::make_unique<CPlainStream>();
    if (!plain->Open(path, mode)) return nullptr;
    kind = SniffCompression(*plain, path);
    if (kind == KIND_RAW) return plain;
    // A small compressed file was read whole by the sniff: its stream
    // decodes those bytes rather than opening the file again.
    std::vector<unsigned char> contents;
    if (plain->TakeWholeFile(&contents, kFileBufferSize)) {
      plain.reset();
      std::unique_ptr<CPackedStream> stream = NewPackedStream(kind);
      if (!stream || !stream->OpenWithContents(path, std::move(contents))) return nullptr;
      return stream;
    }
  }
  // A kind left to detect with a mode that writes reads as a plain file.
  std::unique_ptr<CPackedStream> stream = NewPackedStream(kind == KIND_AUTO ? KIND_RAW : kind);
  if (!stream || !stream->Open(path, mode)) return nullptr;
  return stream;
}

int DetectKind(const char* path, std::unique_ptr<CPackedStream>* stream, std::vector<char>* head) {
  *stream = OpenPackedStream(path, "rb", KIND_AUTO);
  if (!*stream) return -1;
  const int stream_kind = (*stream)->Kind();
  head->resize(kTarBlockSize);
  // A failed read counts as no bytes: the file is then taken for a lone
  // compressed member, whose extraction reports the damage.
  const int got = (*stream)->Read(head->data(), static_cast<int>(head->size()));
  const size_t length = got > 0 ? static_cast<size_t>(got) : 0;
  head->resize(length);
  if (got < 0) stream->reset();
  const auto* bytes = reinterpret_cast<const unsigned char*>(head->data());
  if (length >= kTarBlockSize && TarChecksumMatches(bytes)) return TarKindFor(stream_kind);
  if (StartsCpioArchive(bytes, length)) return kCpioKindBase + stream_kind;
  if (IsAr(bytes, length)) return kArKindBase + stream_kind;
  return stream_kind;
}

int DetectKind(const char* path) {
  std::unique_ptr<CPackedStream> stream;
  std::vector<char> head;
  return DetectKind(path, &stream, &head);
}

}  // namespace kestrel::tar
