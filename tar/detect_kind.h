// Picking the stream for a file, and deciding from the first uncompressed
// bytes which container it holds. File names play no part.
#pragma once

#include <memory>
#include <vector>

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

// The same, keeping what the detection opened and read: the stream stands
// behind the bytes put in head, so that a walk can go on from there without
// opening the file again. stream is left empty when its first read failed.
int DetectKind(const char* path, std::unique_ptr<CPackedStream>* stream, std::vector<char>* head);

}  // namespace kestrel::tar
