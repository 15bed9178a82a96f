// Streams the reader's open current entry into a new file.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <vector>

namespace kestrel::zip {

// Large enough that zlib inflates in long runs: with small output chunks it
// copies nearly every byte into its window a second time.
constexpr size_t kCopyBufferSize = 256 * 1024;
using CopyBuffer = std::vector<char>;

// Creates path as a new file (never through what already holds the
// name), writes the open entry's data into it through buffer, closes
// the entry and checks it. Returns a ZIP status; on any failure no file
// remains at path.
int WriteOpenEntry(unzFile reader, const char* path, uint64_t recorded_size, CopyBuffer& buffer);

}  // namespace kestrel::zip
