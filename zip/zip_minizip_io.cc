#include "zip/zip_minizip_io.h"

#include <cstdint>
#include <new>

namespace kestrel::zip {
namespace {

// What minizip holds as its open file: each stream keeps its own position
// in the shared file.
struct Stream {
  ZipArchiveFile* file;
  uint64_t position;
};

ZipArchiveFile& FileOf(voidpf opaque) { return *static_cast<ZipArchiveFile*>(opaque); }
Stream& StreamOf(voidpf stream) { return *static_cast<Stream*>(stream); }

voidpf ZCALLBACK OpenStream(voidpf opaque, const void* /*filename*/, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  return new (std::nothrow) Stream{&FileOf(opaque), 0};
}

uLong ZCALLBACK ReadStream(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
  Stream& s = StreamOf(stream);
  const size_t got = s.file->ReadAbsolute(s.position, buffer, size);
  s.position += got;
  return static_cast<uLong>(got);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf /*opaque*/, voidpf stream) { return StreamOf(stream).position; }

// As a stdio file would: any position at or after the file's first byte
// may be set, reads past the end then find nothing.
long ZCALLBACK SeekStream(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  Stream& s = StreamOf(stream);
  const auto distance = static_cast<int64_t>(offset);
  int64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = static_cast<int64_t>(s.position); break;
    case ZLIB_FILEFUNC_SEEK_END: base = static_cast<int64_t>(s.file->length()); break;
    default: return -1;
  }
  if ((distance > 0 && base > INT64_MAX - distance) || base + distance < 0) return -1;
  s.position = static_cast<uint64_t>(base + distance);
  return 0;
}

int ZCALLBACK CloseStream(voidpf /*opaque*/, voidpf stream) {
  delete static_cast<Stream*>(stream);
  return 0;
}

int ZCALLBACK StreamError(voidpf /*opaque*/, voidpf stream) { return StreamOf(stream).file->failed() ? 1 : 0; }

}  // namespace

zlib_filefunc64_def MinizipFunctionsOver(ZipArchiveFile& file) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenStream;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = StreamError;
  functions.opaque = &file;
  return functions;
}

}  // namespace kestrel::zip
