// Picking the stream for a file, and deciding from the first uncompressed
// bytes which container it holds. File names play no part.
#pragma once

#include <memory>

#include "tar/packed_stream.h"

namespace kestrel::tar {

// -1 when the file cannot be opened, else KIND_RAW, KIND_GZIP,
// KIND_COMPRESS, KIND_BZIP2, KIND_XZ, KIND_LZMA or KIND_ZSTD, from the
// file's first bytes; for an RPM package, from its payload's first bytes.
int SniffCompression(const char* path);

// An opened stream for the kind (KIND_AUTO sniffs the compression), or
// nullptr for a kind outside the table or a stream that cannot be opened.
std::unique_ptr<CPackedStream> OpenPackedStream(const char* path, const char* mode, int kind);

// The file's kind code, or -1 when no stream can be opened.
int DetectKind(const char* path);

}  // namespace kestrel::tar
