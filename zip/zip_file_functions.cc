/*
 * Builds the zlib_filefunc64_def callbacks that minizip uses to reach the archive file, backed by
 * the platform layer's streams. Each callback casts minizip's opaque stream handle back to the
 * std::FILE* that Open returned. Reads go straight to fread, and Write always reports zero bytes.
 */
#include "zip/zip_file_functions.h"

#include <cstdio>

#include "platform/file_stream.h"

namespace kestrel::zip {
namespace {

std::FILE* StreamOf(voidpf stream) { return static_cast<std::FILE*>(stream); }

// The reader opens existing archives for reading and nothing else.
voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
  // Any mode whose read/write bits ask for more than reading is refused with null.
  if (filename == nullptr || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  return platform::OpenFileForReading(static_cast<const char*>(filename));
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size) {
  return static_cast<uLong>(std::fread(buffer, 1, size, StreamOf(stream)));
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) {
  return static_cast<ZPOS64_T>(platform::TellFile(StreamOf(stream)));
}

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
    case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
    case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
    // An unknown origin fails with -1 instead of being treated as a seek from the start.
    default: return -1;
  }
  return platform::SeekFile(StreamOf(stream), static_cast<int64_t>(offset), whence) ? 0 : -1;
}

// Failure values follow stdio: EOF when the close fails, and ferror's nonzero value for a stream
// error.
int ZCALLBACK Close(voidpf, voidpf stream) { return platform::CloseFile(StreamOf(stream)) ? 0 : EOF; }

int ZCALLBACK TestError(voidpf, voidpf stream) { return std::ferror(StreamOf(stream)); }

}  // namespace

// The final slot, the opaque pointer passed back as each callback's first argument, stays null
// because no callback uses it.
void MakeZipFileFunctions(zlib_filefunc64_def* functions) {
  *functions = zlib_filefunc64_def{Open, Read, Write, Tell, Seek, Close, TestError, nullptr};
}

}  // namespace kestrel::zip
