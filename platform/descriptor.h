// Low-level file descriptors of the C runtime, for a library that reads
// through one (zlib's gzdopen). A descriptor is always in binary mode: on
// Windows one opened in text mode would change line ends inside compressed
// data.
#pragma once

#include <cstdint>

namespace kestrel::platform {

constexpr int kNoDescriptor = -1;

// An existing file opened for binary reading, not handed on to programs the
// process starts; kNoDescriptor when it cannot be opened.
int OpenDescriptorForReading(const char* path);

// Moves to offset bytes from the start of the file, at full width; false
// when the descriptor cannot be positioned there.
bool SeekDescriptor(int descriptor, int64_t offset);

void CloseDescriptor(int descriptor);

}  // namespace kestrel::platform
