// The cabinet decompressor's door to files, memory and messages, given to
// the library in place of its default layer. It works as the default does
// (buffered standard files, the C heap, messages on the standard error
// stream) with two differences: the files' buffers are large, since the
// library reads and writes in pieces of a few KiB, and an output file is
// always created new. The
// temporary directory may be shared, so a name that is already taken (a
// file, a directory, a link planted there) is never opened or followed; the
// library then reports MSPACK_ERR_OPEN for that extraction.
//
// A file no larger than a read buffer is read whole when it is opened for
// reading, and kept: the library opens a cabinet once to read it and again
// for every folder it extracts, and our record reader opens it too. Small
// cabinets are the most common, and every opening would otherwise cost the
// system calls of an open, a read and a close, and a seek back (a new read)
// wherever the library steps back.
//
// A cabinet found behind a stub (a self-extractor's program) is shown to
// the library as a file of its own: every opening of the embedded path for
// reading sees the file from the embedded offset on, so the library reads
// it, and reopens it while extracting, as it reads a cabinet at offset 0.
#pragma once

#include <mspack.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel::cab {

constexpr size_t kMaxWriteBufferSize = 64 * 1024;

struct WholeFile {
  std::string path;  // as the library named it
  std::vector<unsigned char> bytes;
};

struct CabFileSystem : mspack_system {
  const char* embedded_path = nullptr;  // null: every file is read whole
  int64_t embedded_offset = 0;
  // The library writes one output file at a time: its buffer is kept for
  // the next, so that an extraction allocates nothing (a fresh 64 KiB block
  // per file grows and shrinks the heap, page by page).
  std::unique_ptr<char[]> write_buffer;
  bool write_buffer_lent = false;
  // No larger than the largest file to be written, once that is known.
  size_t write_buffer_size = kMaxWriteBufferSize;
  // The small file read whole last; its readers share it.
  std::shared_ptr<const WholeFile> whole_file;
};

// The write buffer for files of at most largest_file bytes.
size_t WriteBufferSizeFor(uint64_t largest_file);

// Fills system with the layer's operations. False when this build and the
// library disagree on the width of file offsets, so the library must not be
// used.
bool MakeCabFileSystem(CabFileSystem* system);

}  // namespace kestrel::cab
