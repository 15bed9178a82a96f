// Files as the C runtime's buffered streams: the engines read archives and
// write temporary files through them. Every stream is in binary mode (a
// text-mode stream would change line ends on Windows), and positions are
// 64 bits wide on every system: the standard fseek and ftell take a long,
// which is 32 bits on some, and archives may be larger than 4 GiB.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace kestrel::platform {

// Closes a stream when its owner goes. A failed close is not reported here;
// whoever must know (a written file) calls CloseFile instead.
struct FileCloser {
  void operator()(std::FILE* file) const;
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// An existing file opened for binary reading, or null.
std::FILE* OpenFileForReading(const char* path);

// Closes the stream; false when buffered data could not be written.
bool CloseFile(std::FILE* file);

// Removes the file at path (as the C runtime's remove); false when nothing
// was removed.
bool RemoveFile(const char* path);

// origin is SEEK_SET, SEEK_CUR or SEEK_END. False when the stream cannot be
// positioned there (an offset the system cannot represent included).
bool SeekFile(std::FILE* file, int64_t offset, int origin);

// The stream's position, or -1 when it cannot be told.
int64_t TellFile(std::FILE* file);

// The size of the regular file behind an open stream, or -1 for anything
// else. Asking the open file spares the system a second look-up of its path.
int64_t RegularFileSize(std::FILE* file);

// Reads and drops up to count bytes; returns how many were read (fewer at
// the file's end or on an error). For a short move forward on a reading
// stream this costs less than a seek, which drops the stream's buffer.
int64_t DiscardBytes(std::FILE* file, int64_t count);

}  // namespace kestrel::platform
